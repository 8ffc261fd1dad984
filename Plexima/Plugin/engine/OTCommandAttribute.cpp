#include "engine/OTCommandAttribute.h"

#include <algorithm>

#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTUniClient.h"
#include "engine/OTLfo.h"

namespace {

constexpr int kNumSyncModes = 3;           // free running, one shot, song position
constexpr int kNumRateModes = 3;           // synced, synced with triplets, free
constexpr int kNumRateMultipliers = 4;     // recorded choices 0..3
constexpr float kRateMultiplierStep = 0.33670032f;
constexpr int kNumStartQuantisations = 6;  // immediate .. next bar
constexpr int kNumMixModes = 5;

bool inRange(int value, int count)
{
    return value >= 0 && value < count;
}

} // namespace

void OTCommandAttribute::apply(OTUniClient* plugin, int v) const
{
    if (!plugin)
        return;
    if (id == kVedoraveLock) {
        plugin->options.vedoraveLock.store(v > 0);
        return;
    }
    if (!inRange(slot, OTUniClient::kNumSlots))
        return;
    KnobEngine& engine = plugin->getSlot(slot);
    OTLfo* lfo = nullptr;
    switch (id) {
    case kLfo1Shape: case kLfo1Quantise: case kLfo1Mode: case kLfo1RateMultiplier: case kLfo1RateMode:
        lfo = engine.getLfo1();
        break;
    case kLfo2Shape: case kLfo2Quantise: case kLfo2Mode: case kLfo2RateMultiplier: case kLfo2RateMode:
        lfo = engine.getLfo2();
        break;
    default:
        break;
    }

    switch (id) {
    case kLfo1Shape:
    case kLfo2Shape:
        if (lfo && inRange(v, OTLfo::kNumShapes))
            lfo->shape = v;
        break;
    case kLfo1Quantise:
    case kLfo2Quantise:
        if (lfo && inRange(v, OTLfo::kMaxQuantise + 1))
            lfo->quantise = v;
        break;
    case kLfo1Mode:
    case kLfo2Mode:
        if (lfo && inRange(v, kNumSyncModes))
            lfo->syncMode = v;
        break;
    case kLfo1RateMultiplier:
    case kLfo2RateMultiplier:
        if (lfo && inRange(v, kNumRateMultipliers)) {
            lfo->rateMultiplier = std::min(static_cast<float>(v) * kRateMultiplierStep, 1.0f);
            // The rate itself has not changed, so nothing else recomputes the speed: without
            // this the LFO would show the restored divisor and keep running at the other one.
            lfo->updateRate(lfo->lastRate.get());
        }
        break;
    case kLfo1RateMode:
    case kLfo2RateMode:
        if (lfo && inRange(v, kNumRateModes))
            lfo->setAttribute(0, v);
        break;
    case kEffectAttribute:
        if (OTEffect* effect = engine.getEffect(); effect && subIndex >= 0 &&
                                                   static_cast<unsigned int>(subIndex) < effect->numParams)
            effect->setAttribute(subIndex, v);
        break;
    case kDestinationBehavior:
        if (inRange(subIndex, KnobEngine::kNumDestinations) && inRange(v, KnobEngine::kNumBehaviors))
            engine.destinationBehavior[subIndex] = v;
        break;
    case kLfo1Behavior:
    case kLfo1BehaviorAlt:
        if (inRange(subIndex, 3) && inRange(v, KnobEngine::kNumBehaviors))
            engine.modulatorBehavior[subIndex] = v;
        break;
    case kLfo2Behavior:
    case kLfo2BehaviorAlt:
        if (inRange(subIndex, 3) && inRange(v, KnobEngine::kNumBehaviors))
            engine.modulatorBehavior[6 + subIndex] = v;
        break;
    case kStartQuantisation:
        if (inRange(v, kNumStartQuantisations))
            engine.startQuantisation = v;
        break;
    case kMixMode:
        if (inRange(v, kNumMixModes))
            engine.mixMode = v;
        break;
    default:
        break;
    }
    // As after the page's own change: a curve choice moves a value only where the slot
    // recomputes it, and the history is also stepped without the page.
    engine.updateFromGui();
}

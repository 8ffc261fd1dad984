// KnobEngine's slot record (write, read) and the per-type slot defaults (loadDefault).

#include <string>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "engine/KnobEngine.h"
#include "engine/OTEnvFollower.h"
#include "engine/OTLfo.h"

namespace {

// Closes the attribute list. It stands where the next attribute index would be, so it has to stay
// outside the range of real indices.
constexpr int kAttributesEnd = 6675;
// Written around the modulator sections. The readers step over this word without comparing it, so
// it holds a place in the layout but does not validate a record.
constexpr int kSectionMark = 0x21A824C5;
// Bounds the attribute loops of both readers, so a damaged list without its end word cannot
// swallow the rest of the record. The scan and the real read must share this limit to finish at
// the same word.
constexpr int kMaxAttributePairs = 5;

// Record versions that carry a field.
constexpr int kVersionStartQuantisation = 4301;
constexpr int kVersionGlideBlockFirst = 4302;
constexpr int kVersionGlideBlockLast = 4303;
constexpr int kVersionPresetName = 4303;
constexpr int kVersionStepValues = 4304;
constexpr int kVersionBypass = 4305;
constexpr int kVersionRateMultiplier = 4306;
constexpr int kVersionFxGain = 4307;

// A closed range of versions, unlike the other fields, which stay once introduced: 4301 has no
// glide block, 4302 and 4303 have one, and from 4304 on the record carries plain step values
// instead.
bool hasGlideBlock(int version)
{
    return version == kVersionGlideBlockFirst || version == kVersionGlideBlockLast;
}

// One change of a slot's defaults for an effect type.
struct DefaultChange
{
    enum Kind { kParam, kModAmount, kStartQuantisation, kAttribute, kEnd } kind;
    // Its meaning follows kind: slot parameter, modulation amount or attribute number.
    // kStartQuantisation and kEnd do not use it.
    int index;
    float value; // parameter or amount value; the option index of an attribute
};

using C = DefaultChange;
constexpr C end{C::kEnd, 0, 0.0f};
constexpr C quant2{C::kStartQuantisation, 0, 2.0f};
// Shorthand for the table below. P(9, 0.2f) sets params[kParam4KnobAmt] to 0.2, M(0, 1.0f) sets
// modulation amount 0 to 1, and A(3, 1) selects option 1 of attribute 3. The indices are positions
// in SlotParam, so reordering that enum changes the meaning of the rows.
constexpr C P(int i, float v) { return C{C::kParam, i, v}; }
constexpr C M(int i, float v) { return C{C::kModAmount, i, v}; }
constexpr C A(int attribute, int option) { return C{C::kAttribute, attribute, static_cast<float>(option)}; }

// Per-type defaults, in the order they are applied. Types without a row change nothing.
struct TypeDefaults
{
    int type;
    // A row needs its closing end entry within the 12 places. Places left out are
    // zero-initialised, which reads as kParam, index 0, value 0, so without end the slot's first
    // parameter would be set to 0. The row for type 27 uses all 12 places; a longer one needs a
    // larger array.
    C changes[12];
};

const TypeDefaults kTypeDefaults[] = {
    {1, {quant2, P(7, 0.2f), A(0, 0), A(3, 0), end}},
    {2, {quant2, P(9, 0.2f), A(0, 0), A(1, 0), A(3, 0), end}},
    {3, {A(0, 0), A(1, 0), A(2, 0), end}},
    {4, {P(9, 0.6f), A(0, 1), A(1, 0), A(2, 0), end}},
    {5, {P(0, 0.4f), A(0, 0), A(1, 0), A(2, 0), A(3, 0), end}},
    {7, {P(6, 0.8f), P(7, 0.79f), A(0, 0), A(1, 0), A(2, 0), A(3, 0), end}},
    {8, {P(6, 0.8f), A(0, 0), end}},
    {9, {quant2, P(8, 0.8f), A(0, 0), A(1, 0), end}},
    {11, {P(4, 0.5f), A(0, 0), A(1, 0), A(2, 0), A(3, 0), end}},
    {12, {quant2, P(8, 0.6f), A(0, 0), A(2, 0), A(3, 0), end}},
    {13, {P(4, 0.2f), P(10, 0.8f), A(2, 0), end}},
    {14, {P(11, 0.35f), M(0, 1.0f), A(0, 3), A(1, 0), end}},
    {16, {P(7, 1.0f), quant2, A(0, 0), A(1, 0), end}},
    {17, {quant2, P(9, 0.2f), A(0, 0), A(1, 0), A(2, 0), A(3, 0), end}},
    {18, {P(2, 0.0f), P(8, 0.99f), A(0, 2), end}},
    {19, {P(4, 0.5f), P(7, 0.8f), A(0, 0), A(1, 0), A(2, 0), A(3, 0), end}},
    {20, {P(4, 0.25f), A(0, 0), A(1, 0), A(3, 0), end}},
    {21, {P(4, 0.5f), A(0, 0), A(1, 0), end}},
    {22, {P(9, 0.75f), A(2, 0), A(3, 0), end}},
    {23, {P(6, 0.8f), P(8, 0.8f), A(0, 1), A(1, 0), end}},
    {24, {P(6, 1.0f), A(2, 1), A(0, 0), end}},
    {25, {quant2, P(8, 0.9f), A(0, 1), A(1, 0), A(2, 0), A(3, 0), end}},
    {26, {P(0, 0.5f), P(4, 0.1f), P(10, 0.8f), end}},
    {27, {P(11, 0.35f), P(12, 0.5f), P(13, 0.08f), P(6, 0.12f), M(0, 1.0f), M(1, 1.0f), P(9, 0.4f),
          A(0, 0), A(1, 0), A(2, 0), A(3, 1), end}},
};

// Brings a stored level count into 0..kMaxQuantise: -3 gives 0, and a count above the maximum
// gives the maximum.
int clampQuantise(int levels)
{
    if (levels < 0)
        return 0;
    return levels > OTLfo::kMaxQuantise ? OTLfo::kMaxQuantise : levels;
}

// Maps the 0..1 gain parameter to a factor in two straight pieces that meet at 0.5: 0 gives 0.5,
// 0.25 gives 0.75, 0.5 gives 1.0 and 1 gives 2.0. The middle position is therefore unity gain.
float fxGainFromParameter(float g)
{
    return g < 0.5f ? g + 0.5f : 2.0f * g;
}

// Reads one LFO section's fields into the chunk's position only (layout of a record version).
void skipLfoSection(OTChunk& chunk, int version, bool& truncated)
{
    // Six parameters (three settings and their knob amounts), three behaviour indices, then rate
    // mode, sync mode, quantise and shape: 13 words in all versions.
    for (int i = 0; i < 6 + 3 + 4; ++i)
        chunk.getInt();
    if (version >= kVersionRateMultiplier)
        chunk.getInt();
    if (hasGlideBlock(version))
    {
        chunk.getInt(); // tag
        chunk.getInt(); // version
        const int layers = chunk.getInt();
        const int steps = chunk.getInt();
        chunk.getInt(); // current layer
        chunk.getInt(); // maximum
        // Two words per step of each layer; 2 layers of 16 steps give 64 words. Negative counts
        // become 0 and the product is formed in 64 bits, so two large stored counts cannot wrap
        // round to a small skip.
        const unsigned long long words = static_cast<unsigned long long>(layers > 0 ? layers : 0) *
                                         static_cast<unsigned long long>(steps > 0 ? steps : 0) * 2ull;
        // In memory the block is skipped by moving the position, but only after comparing with
        // what is left. A count that is too large marks the record truncated and parks the
        // position at the end of the buffer.
        if (chunk.kind != OTChunk::kStorageStream)
        {
            const unsigned long long remaining =
                chunk.position < chunk.getBufferWords() ? chunk.getBufferWords() - chunk.position : 0;
            if (words > remaining)
            {
                truncated = true;
                chunk.position = chunk.getBufferWords();
                return;
            }
            chunk.position += static_cast<unsigned int>(words);
        }
        else
        {
            // A stream has to consume the words one by one. The overrun test ends the loop early
            // when a damaged count promises more than the data holds.
            for (unsigned long long i = 0; i < words && !chunk.hasOverrun(); ++i)
                chunk.getInt();
        }
    }
    if (version >= kVersionStepValues)
        for (int i = 0; i < OTLfo::kNumSteps; ++i)
            chunk.getInt();
}

// Walks the rest of a record behind its version and type words without applying it. Returns
// false when the data ends inside it.
bool scanRecordBody(OTChunk& chunk, int version)
{
    bool truncated = false;
    // The first row has 11 floats from version 4305 on, when Bypass joined it, and 10 before. With
    // 5 destination behaviours, 15 modulation amounts and the mix mode, that makes 32 or 31 words.
    const int row3 = version >= kVersionBypass ? 11 : 10;
    for (int i = 0; i < row3 + 5 + 15 + 1; ++i)
        chunk.getInt();
    int pairs = 0;
    int a = chunk.getInt();
    while (a != kAttributesEnd && !chunk.hasOverrun())
    {
        chunk.getInt();
        if (++pairs == kMaxAttributePairs)
            break;
        a = chunk.getInt();
    }
    // From here the order is LFO 1, envelope follower, LFO 2, with a mark before each and one
    // after the last. Any change to the layout in write or readRecordBody has to be repeated here,
    // or the scan ends at the wrong word.
    chunk.getInt(); // section mark
    skipLfoSection(chunk, version, truncated);
    chunk.getInt(); // section mark
    for (int i = 0; i < 6 + 3; ++i)
        chunk.getInt();
    chunk.getInt(); // section mark
    skipLfoSection(chunk, version, truncated);
    chunk.getInt(); // section mark
    if (version >= kVersionStartQuantisation)
        chunk.getInt();
    if (version >= kVersionPresetName)
    {
        std::string name;
        chunk.getString(name);
    }
    if (version >= kVersionFxGain)
        chunk.getInt();
    return !truncated && !chunk.hasOverrun();
}

} // namespace

// Finds the row of the type and applies its changes in order on top of what the slot holds. A type
// without a row leaves everything as it is, so the general defaults must already be in place.
void KnobEngine::applyTypeDefaults(int type)
{
    for (const TypeDefaults& row : kTypeDefaults)
    {
        if (row.type != type)
            continue;
        for (const C& change : row.changes)
        {
            // Tested before the switch because a break inside the switch would leave only the
            // switch and let the loop run on into the unused places.
            if (change.kind == C::kEnd)
                break;
            switch (change.kind)
            {
            case C::kParam:
                params[change.index] = change.value;
                break;
            case C::kModAmount:
                relaxedWrite(modAmounts[change.index], change.value);
                break;
            case C::kStartQuantisation:
                startQuantisation = static_cast<int>(change.value);
                break;
            case C::kAttribute:
                if (effect != nullptr)
                    effect->setAttribute(change.index, static_cast<int>(change.value));
                break;
            default:
                break;
            }
        }
        return;
    }
}

// Works from general to specific: neutral values, then the effect's own parameter values, then the
// changes for its type. Without bound settings it stops after resetting the LFO rate modes and the
// behaviour curves.
void KnobEngine::loadDefault()
{
    if (lfo1 != nullptr)
        lfo1->setAttribute(0, OTLfo::kRateSynced);
    if (lfo2 != nullptr)
        lfo2->setAttribute(0, OTLfo::kRateSynced);
    for (auto& b : destinationBehavior)
        b = 0;
    for (auto& b : modulatorBehavior)
        b = 0;
    if (params == nullptr || modAmounts == nullptr)
        return;

    params[kDryWet] = 1.0f;
    // The ranges leave out kBypass, so loading defaults keeps the slot's Bypass value. A knob
    // amount of 0.5 is neutral, since the factor 2 a - 1 is then 0; the two phases are set to 0
    // separately.
    for (int i = kParam1KnobAmt; i <= kLfoRate; ++i)
        params[i] = 0.5f;
    params[kLfoPhase] = 0.0f;
    for (int i = kLfoAmount; i <= kLfo2Rate; ++i)
        params[i] = 0.5f;
    params[kLfo2Phase] = 0.0f;
    for (int i = kLfo2Amount; i < kNumSlotParams; ++i)
        params[i] = 0.5f;
    if (effect != nullptr && effect->values != nullptr)
    {
        // The slot has four effect parameters, so further engine values are ignored. With fewer
        // than four, the remaining slot parameters keep their old values.
        const unsigned int n = effect->numParams < 4 ? effect->numParams : 4;
        for (unsigned int i = 0; i < n; ++i)
            params[i] = effect->values[i];
    }

    for (int i = 0; i < kNumModAmounts; ++i)
        relaxedWrite(modAmounts[i], 0.0f);
    // Reset before the type changes, because a row with quant2 raises it to 2 again.
    startQuantisation = 0;
    mixMode = 1;

    if (effect != nullptr)
        applyTypeDefaults(effect->type);

    // Comes last because the modulator knob factors are derived from the knob amounts written
    // above.
    updateAllFXKnobAmounts();
}

// Writes the newest layout, so no field depends on a version here. The sequence of words is the
// contract with scanRecordBody and readRecordBody; a new field needs a new version number and a
// version test in both.
void KnobEngine::write(OTChunk& chunk)
{
    if (params == nullptr || modAmounts == nullptr || lfo1 == nullptr || lfo2 == nullptr)
        return; // a slot that was never set up has no record
    chunk.addInt(kRecordVersion);
    chunk.addInt(effect != nullptr ? effect->type : static_cast<int>(FX_SLICEARRANGER));
    for (int i = kParam1; i <= kDryWetKnobAmt; ++i)
        chunk.addFloat(params[i]);
    for (int j = 0; j < kNumDestinations; ++j)
        chunk.addInt(destinationBehavior[j]);
    for (int j = 0; j < kNumDestinations; ++j)
    {
        // The array holds three groups of five, one entry per destination in each, while the
        // record goes destination by destination: destination 2 stores amounts 2, 7 and 12.
        chunk.addFloat(relaxedRead(modAmounts[j]));
        chunk.addFloat(relaxedRead(modAmounts[5 + j]));
        chunk.addFloat(relaxedRead(modAmounts[10 + j]));
    }
    chunk.addInt(mixMode);

    if (effect != nullptr)
    {
        std::vector<std::string> options;
        for (unsigned int a = 0; a < effect->numParams; ++a)
        {
            options.clear();
            // Attributes without options are left out, so each pair carries its own index and the
            // list needs an end word.
            effect->getAttributeOptions(static_cast<int>(a), options);
            if (options.empty())
                continue;
            chunk.addInt(static_cast<int>(a));
            chunk.addInt(effect->getAttribute(static_cast<int>(a)));
        }
    }
    chunk.addInt(kAttributesEnd);

    OTLfo* lfos[2] = {lfo1, lfo2};
    const int lfoParams[2][6] = {{kLfoRate, kLfoPhase, kLfoAmount, kLfoRateKA, kLfoPhaseKA, kLfoAmountKA},
                                 {kLfo2Rate, kLfo2Phase, kLfo2Amount, kLfo2RateKA, kLfo2PhaseKA, kLfo2AmountKA}};
    for (int n = 0; n < 2; ++n)
    {
        chunk.addInt(kSectionMark);
        for (int i : lfoParams[n])
            chunk.addFloat(params[i]);
        // The nine modulator behaviours are ordered LFO 1 (0..2), follower (3..5), LFO 2 (6..8),
        // hence the step of 6 between the two LFOs.
        for (int i = 0; i < 3; ++i)
            chunk.addInt(modulatorBehavior[n * 6 + i]);
        OTLfo* lfo = lfos[n];
        chunk.addInt(lfo->getAttribute(0));
        chunk.addInt(lfo->syncMode);
        chunk.addInt(lfo->quantise);
        chunk.addInt(lfo->shape);
        chunk.addFloat(lfo->rateMultiplier);
        for (int s = 0; s < OTLfo::kNumSteps; ++s)
            chunk.addFloat(lfo->steps[s]);

        // Places the follower section between the two LFO sections, the order the readers expect.
        if (n == 0)
        {
            chunk.addInt(kSectionMark);
            for (int i : {kEfAttack, kEfRelease, kEfAmount, kEfAttackKA, kEfReleaseKA, kEfAmountKA})
                chunk.addFloat(params[i]);
            for (int i = 3; i < 6; ++i)
                chunk.addInt(modulatorBehavior[i]);
        }
    }
    chunk.addInt(kSectionMark);
    chunk.addInt(startQuantisation);
    chunk.addString(owner != nullptr ? owner->getSlotPresetName(slotIndex) : nullptr);
    // Without an owner the stored gain is 0.5, which reads back as a factor of 1.0.
    chunk.addFloat(owner != nullptr ? owner->getFxGainParameter(slotIndex) : 0.5f);
}

int KnobEngine::read(OTChunk& chunk, bool skipGlideBlocks)
{
    if (chunk.hasOverrun())
        return 0;
    const int version = chunk.getInt();
    const int type = chunk.getInt();
    const bool usable = type >= 0 && params != nullptr && modAmounts != nullptr && lfo1 != nullptr &&
                        lfo2 != nullptr;

    // A file stream cannot be rewound: there the record is checked only for its effect type.
    if (chunk.kind == OTChunk::kStorageStream)
    {
        // The sign of the type is tested in usable before the cast, as a negative number would
        // turn into a large unsigned one. When the type is refused, the rest of the record is
        // still consumed so that the next read starts behind it.
        if (!usable || !allocNewFX(static_cast<unsigned int>(type)))
        {
            scanRecordBody(chunk, version);
            return 0;
        }
        return readRecordBody(chunk, version, type, skipGlideBlocks);
    }

    // Walk the record first, so that a record the data ends inside changes nothing.
    const unsigned int body = chunk.position;
    // The scan must come before allocNewFX, which replaces the slot's effect at once. A record cut
    // short is therefore refused with the old effect still in place.
    if (!scanRecordBody(chunk, version))
        return 0;
    // A type without an engine cannot be applied: the slot keeps its effect and settings, and
    // the reader continues after the record.
    if (!usable || !allocNewFX(static_cast<unsigned int>(type)))
        return 0;
    // Goes back to the word after version and type, which are already read; readRecordBody expects
    // to start there.
    chunk.position = body;
    return readRecordBody(chunk, version, type, skipGlideBlocks);
}

// Applies the fields in the order write stores them, with version tests for older layouts. The
// effect must already be of the record's type, since the attributes go straight to it. Derived
// values are worked out only after all modulator settings are in.
int KnobEngine::readRecordBody(OTChunk& chunk, int version, int type, bool skipGlideBlocks)
{

    // A stored value outside 0..1 is clamped; a NaN or infinity keeps the slot's value.
    auto readParam = [&](int i) { relaxedWrite(params[i], storedParameterValue(chunk.getFloat(), relaxedRead(params[i]))); };
    for (int i = kParam1; i <= kDryWet; ++i)
        readParam(i);
    const bool bypassLock = owner != nullptr && owner->getBypassLock();
    if (version >= kVersionBypass)
    {
        // The word is taken from the record even under the bypass lock; otherwise all later fields
        // would shift by one.
        const float bypass = chunk.getFloat();
        if (!bypassLock)
            relaxedWrite(params[kBypass], storedParameterValue(bypass, relaxedRead(params[kBypass])));
    }
    else if (!bypassLock)
    {
        // Records before 4305 have no Bypass value, so the slot is switched to not bypassed unless
        // the lock keeps its setting.
        relaxedWrite(params[kBypass], 0.0f);
    }
    for (int i = kParam1KnobAmt; i <= kDryWetKnobAmt; ++i)
        readParam(i);
    for (int j = 0; j < kNumDestinations; ++j)
        destinationBehavior[j] = chunk.getInt();
    for (int j = 0; j < kNumDestinations; ++j)
    {
        // Undoes the interleaving of write. Amounts pass through finiteOrPrevious and not the 0..1
        // clamp of readParam.
        for (int k : {j, 5 + j, 10 + j})
            relaxedWrite(modAmounts[k], finiteOrPrevious(chunk.getFloat(), relaxedRead(modAmounts[k])));
    }
    mixMode = chunk.getInt();

    int pairs = 0;
    int a = chunk.getInt();
    while (a != kAttributesEnd)
    {
        const int option = chunk.getInt();
        // Stored data can carry any index; an engine only has attributes below its parameter count.
        if (effect != nullptr && a >= 0 && static_cast<unsigned int>(a) < effect->numParams)
            effect->setAttribute(a, option);
        if (++pairs == kMaxAttributePairs)
            break;
        a = chunk.getInt();
    }
    chunk.getInt(); // section mark

    OTLfo* lfos[2] = {lfo1, lfo2};
    const int lfoParams[2][6] = {{kLfoRate, kLfoPhase, kLfoAmount, kLfoRateKA, kLfoPhaseKA, kLfoAmountKA},
                                 {kLfo2Rate, kLfo2Phase, kLfo2Amount, kLfo2RateKA, kLfo2PhaseKA, kLfo2AmountKA}};
    for (int n = 0; n < 2; ++n)
    {
        for (int i : lfoParams[n])
            readParam(i);
        for (int i = 0; i < 3; ++i)
            modulatorBehavior[n * 6 + i] = chunk.getInt();
        OTLfo* lfo = lfos[n];
        lfo->setAttribute(0, chunk.getInt());
        lfo->syncMode = chunk.getInt();
        lfo->quantise = clampQuantise(chunk.getInt());
        lfo->shape = chunk.getInt();
        // Older records leave the multiplier at 0 and do not keep the value the LFO had before.
        lfo->rateMultiplier = version >= kVersionRateMultiplier ? finiteOrPrevious(chunk.getFloat(), 0.0f) : 0.0f;
        if (hasGlideBlock(version))
            lfo->stepPattern.read(chunk, skipGlideBlocks);
        if (version >= kVersionStepValues)
            for (int s = 0; s < OTLfo::kNumSteps; ++s)
                lfo->steps[s] = finiteOrPrevious(chunk.getFloat(), lfo->steps[s]);
        chunk.getInt(); // section mark

        if (n == 0)
        {
            for (int i : {kEfAttack, kEfRelease, kEfAmount, kEfAttackKA, kEfReleaseKA, kEfAmountKA})
                readParam(i);
            for (int i = 3; i < 6; ++i)
                modulatorBehavior[i] = chunk.getInt();
            chunk.getInt(); // section mark
        }
    }
    if (version >= kVersionStartQuantisation)
        startQuantisation = chunk.getInt();

    // Order matters: the curves at the current knob value and the knob factors are both inputs to
    // the modulator settings computed last.
    calcallbehaviors(knob != nullptr ? relaxedRead(*knob) : 0.0f);
    updateAllFXKnobAmounts();
    calcAndSetModulaterInputParameter();
    // An LFO whose rate and mode came back as they were skips the recompute above, and would
    // otherwise keep running at the speed of the divider it had before the record.
    for (OTLfo* lfo : lfos)
        lfo->updateRate(lfo->lastRate.get());

    if (version >= kVersionPresetName)
    {
        std::string name;
        chunk.getString(name);
        if (owner != nullptr)
            owner->setSlotPresetName(slotIndex, name.c_str());
    }
    else if (owner != nullptr)
    {
        // Records before 4303 have no preset name, so the effect type's own name is shown. The
        // type can index the table because allocNewFX has accepted it.
        owner->setSlotPresetName(slotIndex, fxinfo[type].name);
    }

    if (version >= kVersionFxGain)
    {
        // A corrupt gain must not silence or poison the slot's output.
        const float g = storedParameterValue(chunk.getFloat(), 0.5f);
        if (owner != nullptr)
            owner->setFxGainParameter(slotIndex, g);
        effectGain = fxGainFromParameter(g);
    }
    else
    {
        if (owner != nullptr)
            owner->setFxGainParameter(slotIndex, 0.5f);
        // Same result as a stored 0.5, so older records play at unity gain.
        effectGain = 1.0f;
    }

    if (runLevel.get() != 0.0f)
    {
        // A running slot starts its fade-in and its modulators again with the new settings.
        turnOn();
        // A randomize waits for every running slot to end and then replaces the effect anyway:
        // a slot it was fading out keeps fading out, or the randomize never comes.
        if (owner != nullptr && owner->randomizeHoldsSlot())
            turnOff();
    }
    else
    {
        // The amounts were set by calcAndSetModulaterInputParameter above, so they are cleared
        // after it and before calcAll, which works out the destination values of the stopped slot.
        lfo1Amount = 0.0f;
        envAmount = 0.0f;
        lfo2Amount = 0.0f;
    }
    calcAll();
    return 1;
}

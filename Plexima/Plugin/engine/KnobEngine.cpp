#include "engine/KnobEngine.h"

#include <unistd.h>

#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSampleLimits.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"
#include "engine/KnobBehaviors.h"
#include "engine/OTEnvFollower.h"
#include "engine/OTLfo.h"

namespace {

constexpr int kDefaultEffectType = FX_SLICEARRANGER;

// Limits a computed value to 0..1; a value that is not a number becomes 0.
inline float clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Square root through the reciprocal-square-root estimate and one Newton step; 0 for 0.
inline float newtonSqrt(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
#if defined(__SSE__)
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    const float r = 1.0f / std::sqrt(x);
#endif
    const float s = x * r;
    return 0.5f * s * (3.0f - x * r * r);
}

} // namespace

KnobEngine::KnobEngine() : effectFactory(&createFX)
{
    for (int i = 0; i < kMaxBlock; ++i)
    {
        wetLeft[i] = 0.0f;
        wetRight[i] = 0.0f;
    }
    effectGain = 1.0f;
}

KnobEngine::~KnobEngine()
{
    deinit();
}

void KnobEngine::setEffectFactory(EffectFactory factory)
{
    effectFactory = factory != nullptr ? factory : &createFX;
}

void KnobEngine::bindSettings(float* slotParameters, float* modulationAmounts, float* knobValue)
{
    params = slotParameters;
    modAmounts = modulationAmounts;
    knob = knobValue;
}

OTEffect* KnobEngine::makeEffect(int type)
{
    if (sys == nullptr || type < 0 || type >= static_cast<int>(kNumFXTypes))
        return nullptr;
    // An engine sizes its tempo-bound buffers as it is built. Built at the slowest tempo it takes
    // blocks that fit every tempo at once, and as fresh blocks cost nothing until written, the
    // current tempo (told right after) touches only what it uses; nothing needs to grow, and
    // no buffer is copied, when the slowest tempo is prepared.
    const double tempo = sys->tempo;
    sys->setTempo(kSlowestHostTempo);
    OTEffect* made = effectFactory(*sys, static_cast<FXType>(type));
    sys->setTempo(tempo);
    return made;
}

void KnobEngine::init(OTSystemInfo* info, KnobEngineOwner* slotOwner, int index, int fxType)
{
    slotIndex = index;
    sys = info;
    wetRamp.sys = info;
    dryRamp.sys = info;
    owner = slotOwner;

    const int type = fxType < 0 ? kDefaultEffectType : fxType;
    const std::size_t listenersBefore =
        sys != nullptr && sys->bpmChangeManager != nullptr ? sys->bpmChangeManager->clients.size() : 0;
    effect = makeEffect(type);
    if (effect == nullptr && type != kDefaultEffectType)
        effect = makeEffect(kDefaultEffectType);
    if (sys != nullptr)
        presizeForSlowestTempo(*sys, listenersBefore);

    envFollower = new OTEnvFollower(*sys);
    lfo1 = new OTLfo(*sys);
    lfo2 = new OTLfo(*sys);

    loadDefault();
}

void KnobEngine::deinit()
{
    delete effect;
    effect = nullptr;
    delete lfo1;
    lfo1 = nullptr;
    delete lfo2;
    lfo2 = nullptr;
    delete envFollower;
    envFollower = nullptr;
}

void KnobEngine::blockAudio(bool& wasBlocked)
{
    wasBlocked = false;
    if (owner == nullptr)
        return;
    wasBlocked = owner->isAudioBlocked();
    owner->setAudioBlocked(true);
    while (owner->isProcessing())
        usleep(1000);
}

void KnobEngine::releaseAudio(bool wasBlocked)
{
    if (owner != nullptr && !wasBlocked)
        owner->setAudioBlocked(false);
}

void KnobEngine::presizeForSlowestTempo(OTSystemInfo& info, std::size_t firstListener)
{
    // Engines size their tempo-bound buffers when told of a tempo, and their arrays never give
    // capacity back. Telling them once of the slowest tempo the host can bring, here off the
    // audio thread, means no later tempo change grows a buffer inside processing.
    OTBPMChangeManager* list = info.bpmChangeManager;
    if (list == nullptr || firstListener >= list->clients.size())
        return;
    const double tempo = info.tempo;
    for (int pass = 0; pass < 2; ++pass)
    {
        info.setTempo(pass == 0 ? kSlowestHostTempo : tempo);
        for (std::size_t i = firstListener; i < list->clients.size(); ++i)
            list->clients[i]->onBPMChange();
    }
}

bool KnobEngine::allocNewFX(unsigned int fxType, bool unused)
{
    if (effect != nullptr && static_cast<unsigned int>(effect->type) == fxType)
        return true;
    if (fxType >= kNumFXTypes)
        return false;

    bool wasBlocked = false;
    blockAudio(wasBlocked);

    // Engines enter the tempo listener list when built, so the new one is made with audio
    // held off too. A type without an engine leaves the slot as it was.
    const std::size_t listenersBefore =
        sys != nullptr && sys->bpmChangeManager != nullptr ? sys->bpmChangeManager->clients.size() : 0;
    OTEffect* fresh = makeEffect(static_cast<int>(fxType));
    if (fresh == nullptr)
    {
        releaseAudio(wasBlocked);
        return false;
    }
    // The new engine and the engines it owns are the entries its construction appended.
    if (sys != nullptr)
        presizeForSlowestTempo(*sys, listenersBefore);
    delete effect;
    effect = fresh;
    loadDefault();

    updateFromGui();
    if (runLevel.get() != 0.0f)
        effect->prepare();
    flagAllDestinations();

    releaseAudio(wasBlocked);
    return true;
}

float KnobEngine::curve(int behavior) const
{
    if (behavior < 0 || behavior >= kNumBehaviors)
        return 0.0f;
    return behaviorValue[behavior];
}

void KnobEngine::calcAndSetModulaterInputParameter()
{
    if (params == nullptr)
        return;
    float v[kNumModSettings];
    for (int i = 0; i < kNumModSettings; ++i)
        v[i] = clamp01(relaxedRead(params[kLfoRate + i]) + modKnobFactor[i] * curve(modulatorBehavior[i]));

    lfo1Rate = v[0];
    lfo1Phase = v[1];
    lfo1Amount = v[2];
    envAttack = v[3];
    envRelease = v[4];
    envAmount = v[5];
    lfo2Rate = v[6];
    lfo2Phase = v[7];
    lfo2Amount = v[8];

    if (envFollower != nullptr)
    {
        envFollower->setParameter(0, v[3]);
        envFollower->setParameter(1, v[4]);
    }
    if (lfo1 != nullptr)
    {
        lfo1->setParameter(0, v[1]);
        lfo1->setParameter(1, v[0]);
    }
    if (lfo2 != nullptr)
    {
        lfo2->setParameter(0, v[7]);
        lfo2->setParameter(1, v[6]);
    }
}

void KnobEngine::calcFinalParamValue(unsigned int j)
{
    if (j >= static_cast<unsigned int>(kNumDestinations) || params == nullptr || modAmounts == nullptr)
        return;
    const float knobTerm = (2.0f * relaxedRead(params[kParam1KnobAmt + j]) - 1.0f) * curve(destinationBehavior[j]);
    // The envelope term counts twice.
    float sum = relaxedRead(modAmounts[10 + j]) * lfo2Output;
    sum = sum + relaxedRead(modAmounts[5 + j]) * 2.0f * envOutput;
    sum = sum + relaxedRead(modAmounts[j]) * lfo1Output;
    sum = sum + relaxedRead(params[j]);
    sum = sum + knobTerm;
    finalValue[j] = clamp01(sum);
}

void KnobEngine::calcAll()
{
    for (unsigned int j = 0; j < static_cast<unsigned int>(kNumDestinations); ++j)
        calcFinalParamValue(j);
}

void KnobEngine::flagAllDestinations()
{
    for (auto& flag : recompute)
        flag = true;
}

void KnobEngine::updateFromGui()
{
    if (runLevel.get() != 0.0f)
    {
        flagAllDestinations();
        return;
    }
    // A stopped slot is recomputed on the calling thread, and several threads (host automation,
    // the editor, MIDI on the audio thread) may change it at once. Interleaved, a thread that
    // read the settings before another's change could write its older result last, and the
    // LFOs keep a rate they saw once. So one thread computes at a time; a thread that finds
    // another at it counts its change and leaves, and the computing thread goes round again
    // until a pass began after every counted change. Nobody waits.
    recomputeRequests.fetch_add(1);
    // Bounded so that no caller, the audio thread least of all, computes for others without
    // end; any change a pass missed is picked up by the next change or the next switch-on.
    for (int round = 0; round < kMaxRecomputeRounds && !recomputing.exchange(true); ++round)
    {
        // The audio thread is switching the slot on and recomputes it in full itself; the
        // flags bring this change to its first control tick.
        if (switchingOn.load() || runLevel.get() != 0.0f)
        {
            recomputing.store(false);
            flagAllDestinations();
            return;
        }
        const int seen = recomputeRequests.load();
        calcAndSetModulaterInputParameter();
        calcAll();
        recomputing.store(false);
        if (recomputeRequests.load() == seen)
            return;
    }
}

void KnobEngine::modulationAmountChanged(int j)
{
    if (j < 0 || j >= kNumDestinations)
        return;
    if (runLevel.get() != 0.0f)
    {
        recompute[j] = true;
        return;
    }
    updateFromGui();
}

void KnobEngine::updateAllFXKnobAmounts()
{
    if (params == nullptr)
        return;
    for (int i = 0; i < kNumModSettings; ++i)
        modKnobFactor[i] = 2.0f * relaxedRead(params[kLfoRateKA + i]) - 1.0f;
}

void KnobEngine::calcallbehaviors(float v)
{
    const float threshold = owner != nullptr ? owner->getKnobThreshold() : 0.01f;
    float values[kNumBehaviors];
    computeKnobBehaviors(knobPosition(v, threshold), values);
    for (int i = 0; i < kNumBehaviors; ++i)
        behaviorValue[i] = values[i];
}

void KnobEngine::bigKnobValueChanged()
{
    if (knob == nullptr || params == nullptr)
        return;
    calcallbehaviors(relaxedRead(*knob));
    for (int j = 0; j < kNumDestinations; ++j)
        if (relaxedRead(params[kParam1KnobAmt + j]) != 0.5f)
            recompute[j] = true;
}

int KnobEngine::sendCount() const
{
    if (effect == nullptr)
        return 0;
    unsigned int n = 4;
    if (effect->type >= 0 && effect->type < static_cast<int>(kNumFXTypes))
        n = fxinfo[effect->type].numParams;
    if (n > effect->numParams)
        n = effect->numParams;
    if (n > 4)
        n = 4;
    return static_cast<int>(n);
}

void KnobEngine::turnOn()
{
    calcAndSetModulaterInputParameter();

    if (lfo1 != nullptr)
        lfo1Output = lfo1->restart() * lfo1Amount;
    if (lfo2 != nullptr)
        lfo2Output = lfo2->restart() * lfo2Amount;
    if (envFollower != nullptr)
        envFollower->envelope = 0.0;
    envOutput = 0.0f;

    calcAll();
    if (effect != nullptr)
    {
        const int n = sendCount();
        for (int j = 0; j < n; ++j)
            effect->setParameter(static_cast<unsigned int>(j), finalValue[j]);
        effect->prepare();
    }

    const float step = sys != nullptr ? 100.0f * sys->controlFraction : 0.0f;
    fadeLevel = step;
    fadeStep = step;

    samplesToNextTick = 0;
    dryRamp.current = 1.0;
    wetRamp.current = 0.0;
    if (owner != nullptr && owner->getGlobalWetMode())
    {
        dryRamp.current = 0.0;
        dryRamp.target = 0.0;
    }
}

bool KnobEngine::switchOn()
{
    // Set before the look at the other side, as the recomputing thread does in reverse: of
    // two threads arriving together at least one sees the other and steps back.
    switchingOn.store(true);
    if (recomputing.load())
    {
        switchingOn.store(false);
        return false;
    }
    turnOn();
    runLevel = 1.0f;
    switchingOn.store(false);
    return true;
}

void KnobEngine::turnOff()
{
    fadeStep = sys != nullptr ? -100.0f * sys->controlFraction : -1.0f;
}

bool KnobEngine::resumeFadeIn()
{
    if (!(fadeStep.get() < 0.0f) || sys == nullptr)
        return false;
    // The fade goes on over the levels a fade-in from off passes through, from the first at or
    // above the level reached: the wet gain only rises, and it overshoots and settles at 1 as
    // after a switch-on. A level already below 0 (the tick that would end the slot is next)
    // starts over from 0.
    const float step = 100.0f * sys->controlFraction;
    const float below = std::ceil(fadeLevel.get() / step) - 1.0f;
    fadeLevel = below > 0.0f ? below * step : 0.0f;
    fadeStep = step;
    return true;
}

bool KnobEngine::update()
{
    calcAndSetModulaterInputParameter();

    if (lfo1 != nullptr)
        lfo1Output = lfo1->onControlRate() * lfo1Amount;
    if (envFollower != nullptr)
        envOutput = envFollower->onControlRate() * envAmount;
    if (lfo2 != nullptr)
        lfo2Output = lfo2->onControlRate() * lfo2Amount;

    const int sent = sendCount();
    for (int j = 0; j < kNumDestinations; ++j)
    {
        const bool modulated = modAmounts != nullptr &&
                               (relaxedRead(modAmounts[j]) != 0.0f || relaxedRead(modAmounts[5 + j]) != 0.0f ||
                                relaxedRead(modAmounts[10 + j]) != 0.0f);
        if (!modulated && !recompute[j].get())
            continue;
        recompute[j] = false;
        calcFinalParamValue(static_cast<unsigned int>(j));
        if (j < 4 && j < sent)
            effect->setParameter(static_cast<unsigned int>(j), finalValue[j]);
    }

    const float x = finalValue[4];
    if (x < 0.5f)
    {
        mixValue = 2.0f * x * x;
    }
    else
    {
        const float d = 2.0f * (1.0f - x);
        mixValue = 0.5f + 0.5f * (1.0f - d * d);
    }

    const float level = fadeLevel;
    const float step = fadeStep;
    if (level >= 1.0f && step > 0.0f)
    {
        fadeLevel = 1.0f;
        // A fade-out that another thread (a randomize) began since the read stands.
        fadeStep.replaceIf(step, 0.0f);
    }
    else if (level < 0.0f)
    {
        fadeLevel = 0.0f;
        fadeStep = 0.0f;
        runLevel = 0.0f;
        if (effect != nullptr)
            effect->unprepare();
        return false;
    }
    else
    {
        fadeLevel = level + step;
    }
    return true;
}

void KnobEngine::trackEnvelope(const float* left, int count)
{
    if (envFollower != nullptr)
        envFollower->track(left, count);
}

void KnobEngine::setRampTargets(bool globalWet)
{
    if (params != nullptr && relaxedRead(params[kBypass]) > 0.5f)
    {
        dryRamp.target = 1.0;
        wetRamp.target = 0.0;
        return;
    }
    const float m = mixValue;
    const float f = fadeLevel;
    float d;
    switch (mixMode.get())
    {
    case 0:
        d = 1.0f - m;
        wetRamp.target = m * f;
        break;
    case 1:
        d = newtonSqrt(1.0f - m);
        wetRamp.target = newtonSqrt(m) * f;
        break;
    case 2:
        d = 1.0f;
        wetRamp.target = m * f;
        break;
    case 3:
        d = m;
        wetRamp.target = f;
        break;
    case 4:
        d = globalWet ? 0.0f : 1.0f - f;
        wetRamp.target = m * f;
        break;
    default:
        // Any other mode keeps the wet target and the current dry target.
        d = static_cast<float>(dryRamp.target.get());
        break;
    }
    if (!globalWet)
        d = d + (1.0f - f) * (1.0f - d);
    dryRamp.target = d;
}

void KnobEngine::computeRampSteps()
{
    const double period = static_cast<double>(sys->controlPeriod);
    for (Ramp* ramp : {&dryRamp, &wetRamp})
    {
        const double step = (ramp->target.get() - ramp->current.get()) * period;
        const double limit = static_cast<double>(1e-8f);
        if (step > -limit && step < limit)
        {
            ramp->step = 0.0;
            ramp->current = ramp->target.get();
        }
        else
        {
            ramp->step = step;
        }
    }
}

namespace {

// Gain of sample i of a chunk: constant target, or a straight line from the current value.
struct ChunkGain
{
    float start;
    float slope;
};

ChunkGain chunkGain(KnobEngine::Ramp& ramp, int count, float scale)
{
    const double step = ramp.step;
    if (step == 0.0)
        return {static_cast<float>(ramp.target.get()) * scale, 0.0f};
    const double current = ramp.current;
    const float w0 = static_cast<float>(current);
    const double next = current + step * count;
    ramp.current = next;
    const float w1 = static_cast<float>(next);
    return {w0, (w1 - w0) / static_cast<float>(count)};
}

// Reference form: one sample at a time, samples first .. count - 1.
void mixScalar(float* io, const float* wet, int first, int count, ChunkGain dry, ChunkGain wetGain,
               bool dryRamped, bool wetRamped, float effectGain)
{
    for (int i = first; i < count; ++i)
    {
        const float fi = static_cast<float>(i);
        const float gd = dryRamped ? dry.start + fi * dry.slope : dry.start;
        const float gw = wetRamped ? (wetGain.start + fi * wetGain.slope) * effectGain : wetGain.start;
        io[i] = io[i] * gd + wet[i] * gw;
    }
}

// Four samples at a time with the same arithmetic per sample as mixScalar.
void mixVector(float* io, const float* wet, int count, ChunkGain dry, ChunkGain wetGain, bool dryRamped,
               bool wetRamped, float effectGain)
{
#if defined(__SSE__)
    const __m128 lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    const __m128 dStart = _mm_set1_ps(dry.start);
    const __m128 dSlope = _mm_set1_ps(dry.slope);
    const __m128 wStart = _mm_set1_ps(wetGain.start);
    const __m128 wSlope = _mm_set1_ps(wetGain.slope);
    const __m128 eg = _mm_set1_ps(effectGain);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 fi = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lane);
        const __m128 gd = dryRamped ? _mm_add_ps(dStart, _mm_mul_ps(fi, dSlope)) : dStart;
        const __m128 gw = wetRamped ? _mm_mul_ps(_mm_add_ps(wStart, _mm_mul_ps(fi, wSlope)), eg) : wStart;
        const __m128 in = _mm_loadu_ps(io + i);
        const __m128 w = _mm_loadu_ps(wet + i);
        _mm_storeu_ps(io + i, _mm_add_ps(_mm_mul_ps(in, gd), _mm_mul_ps(w, gw)));
    }
    mixScalar(io, wet, i, count, dry, wetGain, dryRamped, wetRamped, effectGain);
#else
    mixScalar(io, wet, 0, count, dry, wetGain, dryRamped, wetRamped, effectGain);
#endif
}

} // namespace

void KnobEngine::mixChunk(float* left, float* right, int count, bool vectorised)
{
    const float gain = effectGain;
    const bool wetRamped = wetRamp.step.get() != 0.0;
    const bool dryRamped = dryRamp.step.get() != 0.0;
    const ChunkGain wet = chunkGain(wetRamp, count, gain);
    const ChunkGain dry = chunkGain(dryRamp, count, 1.0f);
    if (vectorised)
    {
        mixVector(left, wetLeft, count, dry, wet, dryRamped, wetRamped, gain);
        mixVector(right, wetRight, count, dry, wet, dryRamped, wetRamped, gain);
    }
    else
    {
        mixScalar(left, wetLeft, 0, count, dry, wet, dryRamped, wetRamped, gain);
        mixScalar(right, wetRight, 0, count, dry, wet, dryRamped, wetRamped, gain);
    }
}

namespace {

// An engine whose state overflowed (on absurd input, say) puts out NaN or infinity from then on,
// and the plug-in would silence the whole instance's output with it. The chunk's bad samples
// become silence and the engine starts over as at switch-on, through its prepare (which clears
// its lines and allocates nothing), so that the slot plays on.
void restartIfOverflowed(OTEffect& effect, float* left, float* right, int n)
{
    if (!otsample::anyNonFinite(left, n) && !otsample::anyNonFinite(right, n))
        return;
    otsample::silenceNonFinite(left, n);
    otsample::silenceNonFinite(right, n);
    effect.prepare();
}

} // namespace

void KnobEngine::removeFromDynamicOrder()
{
    int* order = owner != nullptr ? owner->getDynamicOrderTable() : nullptr;
    if (order == nullptr)
        return;
    for (int k = 0; k < 8; ++k)
    {
        if (order[k] != slotIndex)
            continue;
        for (int m = k; m < 7; ++m)
            order[m] = order[m + 1];
        order[7] = -1;
        return;
    }
}

int KnobEngine::processPiece(float* left, float* right, int n, bool vectorised)
{
    const bool globalWet = vectorised && owner != nullptr && owner->getGlobalWetMode();
    const int rate = sys->controlRateI > 0 ? sys->controlRateI : 1;
    int rest = n;
    bool ended = false;
    while (true)
    {
        int chunk;
        const int toTick = samplesToNextTick;
        if (toTick != 0)
        {
            chunk = toTick < rest ? toTick : rest;
            trackEnvelope(left, chunk);
        }
        else
        {
            samplesToNextTick = rate;
            chunk = rate < rest ? rate : rest;
            trackEnvelope(left, chunk);
            if (!update())
            {
                ended = true;
                break;
            }
            if (effect != nullptr)
                effect->clock();
            setRampTargets(globalWet);
            computeRampSteps();
        }

        for (int i = 0; i < chunk; ++i)
        {
            wetLeft[i] = left[i];
            wetRight[i] = right[i];
        }
        if (effect != nullptr)
        {
            effect->blockprocessWet(wetLeft, wetRight, chunk);
            restartIfOverflowed(*effect, wetLeft, wetRight, chunk);
        }

        mixChunk(left, right, chunk, vectorised);

        samplesToNextTick -= chunk;
        left += chunk;
        right += chunk;
        rest -= chunk;
        if (rest == 0)
            return -1;
    }

    if (ended && owner != nullptr && owner->getDynamicSignalFlow())
        removeFromDynamicOrder();
    return n - rest;
}

int KnobEngine::processBlock(float* left, float* right, int n, bool vectorised)
{
    if (n < 1 || sys == nullptr)
        return -1;
    for (int offset = 0; offset < n; offset += kMaxBlock)
    {
        const int piece = n - offset < kMaxBlock ? n - offset : kMaxBlock;
        const int done = processPiece(left + offset, right + offset, piece, vectorised);
        if (done >= 0)
            return offset + done;
    }
    return -1;
}

int KnobEngine::blockprocess(float* left, float* right, int n)
{
    return processBlock(left, right, n, true);
}

int KnobEngine::blockprocessNoVec(float* left, float* right, int n)
{
    return processBlock(left, right, n, false);
}

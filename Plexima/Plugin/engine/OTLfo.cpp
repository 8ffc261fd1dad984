/*
 * Generates an LFO's modulation value once per control tick. Changes of rate, tempo and sample
 * rate lead to updateRate, which turns the rate into a phase increment. onControlRate passes that
 * increment to evaluate, which advances the phase, shapes it into a value and quantises it.
 * restart calls evaluate with no advance, so the first value comes from phase 0 plus the phase
 * offset.
 */
#include "engine/OTLfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"

namespace {

constexpr int kTextSize = 32;
const float lfomults[4] = {1.0f, 0.5f, 0.25f, 0.125f};

// Fractional part with floor semantics: never negative.
double wrapUnit(double v)
{
    if (!(v == v))
        return 0.0;
    return v - std::floor(v);
}

const OTSyncList* syncListFor(int rateMode)
{
    return rateMode == 0 ? getSyncListSmall2BeatsTo128StraightWithOff()
                         : getSyncListSmall2BeatsTo128StraightWithTripletWithOff();
}

// Free-rate period in samples (single precision), without the 0.98 factor.
float freePeriod(float r, float sampleRate)
{
    // At r = 0 this is 4 seconds plus 32 samples, 176432 at 44100 Hz; at r = 1 little more than
    // the 32 samples remains, which keeps the period above 0.
    const float a = 1.0f - 0.999f * r;
    return a * a * (4.0f - 3.996f * r) * sampleRate + 32.0f;
}

} // namespace

OTLfo::OTLfo(OTSystemInfo& info)
    : OTEffect(0, 2, info, nullptr),
      randomSegment(-1),
      sineRow(audiotable[eTableSine]),
      sineSlope(audiotablestep[eTableSine]),
      stepPattern(&info, kNumSteps, 1, false)
{
    steps[2] = 0.5f;
    onSRATEChange();
    if (info.bpmChangeManager != nullptr)
        info.bpmChangeManager->addClient(this);
}

OTLfo::~OTLfo()
{
    // Without this the manager would go on calling a destroyed object.
    if (info->bpmChangeManager != nullptr)
        info->bpmChangeManager->removeClient(this);
}

void OTLfo::setParameter(unsigned int index, float value)
{
    if (index == 0)
    {
        phaseOffset = value;
    }
    else if (index == 1)
    {
        // The mode is compared as well as the value, because setAttribute stores a new mode
        // without recomputing the increment; the next call here does that.
        if (value == lastRate.get() && rateMode.get() == lastRateMode.get())
            return;
        lastRate = value;
        lastRateMode = rateMode.get();
        updateRate(value);
    }
}

void OTLfo::setAttribute(int index, int value)
{
    if (index == 0)
        rateMode = value;
}

int OTLfo::getAttribute(int index) const
{
    return index == 0 ? rateMode.get() : 0;
}

void OTLfo::onBPMChange()
{
    updateRate(lastRate);
}

void OTLfo::onSRATEChange()
{
    onBPMChange();
}

void OTLfo::updateRate(float rate)
{
    const int mode = rateMode;
    double period;
    if (mode == kRateSynced || mode == kRateSyncedTriplets)
    {
        const OTSyncListEntry* entry = syncListFor(mode)->entryFor(rate);
        period = entry != nullptr ? info->samplesPerBeatD * entry->beats : 0.0;
    }
    else if (mode == kRateFree)
    {
        period = freePeriod(0.98f * rate, info->sampleRate);
    }
    else
    {
        increment = 0.0;
        return;
    }

    double inc = 0.0;
    // A missing sync entry or one of zero beats leaves the increment at 0 and avoids a division by
    // zero.
    if (period != 0.0)
        inc = 0.5 / period * static_cast<double>(info->controlRate);

    // Maps 0..1 to an index 0..3: a multiplier of 0.673 gives 2.69, so index 2 and a quarter of
    // the speed. The comparison sends NaN and negative values to index 0.
    double m = static_cast<double>(rateMultiplier.get()) * 3.99;
    int index = (m >= 0.0) ? static_cast<int>(m > 3.0 ? 3.0 : m) : 0;
    increment = inc * static_cast<double>(lfomults[index]);
}

float OTLfo::nextRandom()
{
    // Park-Miller generator: a state of 0 would stay 0 forever, and the product needs 64 bits. A
    // state of 1 becomes 16807, returned as about 0.0000078.
    const std::int64_t next = (randomState.get() * 16807) % 2147483647;
    randomState = next;
    return static_cast<float>(next) * 4.656613e-10f;
}

float OTLfo::onControlRate()
{
    return evaluate(increment);
}

float OTLfo::restart()
{
    // Re-arms a one-shot that has run out; resetPhase leaves this flag alone.
    oneShotEnded = false;
    phase = 0.0;
    stepPhase = 0.0;
    previousRandom = 0.0f;
    return evaluate(0.0);
}

void OTLfo::resetPhase()
{
    phase = 0.0;
    stepPhase = 0.0;
}

float OTLfo::evaluate(double advance)
{
    const int sync = syncMode;
    const int form = shape;
    const bool endedBefore = oneShotEnded;

    double p = phase;
    if (!endedBefore)
    {
        p += advance;
        if (p > 1.0)
        {
            p -= 1.0;
            if (p > 1.0)
                p = wrapUnit(p);
            // The phase parks at the cycle's end and the flag stops further advance, so the shape
            // holds its last value. The step sequencer is exempt because its pattern spans sixteen
            // cycles.
            if (sync == kOneShot && form != kStepSequencer)
            {
                oneShotEnded = true;
                p = 1.0;
            }
        }
    }
    const bool ended = oneShotEnded;

    const bool playing = info->transportRunning != 0.0f;
    const double ticks = static_cast<double>(info->songPosition) * info->controlTicksPerBeatD;
    // Song position replaces the accumulated phase, so the LFO follows a jump in the song and
    // rests at 0 while the transport is stopped. With 40 ticks and an advance of 0.03, 1.2 wraps
    // to 0.2.
    if (sync == kSongPosition)
        p = playing ? wrapUnit(ticks * advance) : 0.0;
    if (!(p == p))
        p = 0.0;
    phase = p;

    float offset = phaseOffset;
    if (!(offset >= 0.0f))
        offset = 0.0f;
    if (offset > 1.0f)
        offset = 1.0f;
    float x = static_cast<float>(p) + offset;
    // Exactly 1 is kept, so a finished one-shot saw with no offset holds 1 instead of dropping to
    // 0.
    if (x > 1.0f)
        x -= 1.0f;

    float value = 0.0f;
    switch (form)
    {
    case kSine:
    {
        const float u = 1024.0f * x;
        int i = static_cast<int>(u);
        if (i > 1024)
            i = 1024;
        // Reading starts at entry 768 and the mask wraps the index: i = 256 gives entry 0, and i =
        // 1024 gives 768 again, as i = 0 does.
        const int j = (i + 768) & 1023;
        value = 0.5f + 0.5f * (sineRow[j] + (u - static_cast<float>(i)) * sineSlope[j]);
        break;
    }
    case kTriangle:
    case kTriangleSloped:
    {
        const int h = static_cast<int>(1.999999f * x);
        float t = h == 0 ? 2.0f * x : 2.0f - 2.0f * x;
        value = form == kTriangle ? t : t * t;
        break;
    }
    case kPulse: value = x <= 0.5f ? 1.0f : 0.0f; break;
    case kPulse75: value = x <= 0.75f ? 1.0f : 0.0f; break;
    case kSawUp: value = x; break;
    case kSawUpSlopedUp: value = x * x; break;
    case kSawUpSlopedDown: value = 1.0f - (1.0f - x) * (1.0f - x); break;
    case kSawDown: value = 1.0f - x; break;
    case kSawDownSlopedUp: value = (1.0f - x) * (1.0f - x); break;
    case kSawDownSlopedDown: value = 1.0f - x * x; break;
    case kRandomStep:
    case kRandomGlide:
    {
        const int segment = static_cast<int>(2.0f * x);
        // A new value is drawn when x enters another half of the cycle; the initial -1 matches no
        // segment and forces a draw at first use.
        if (segment != randomSegment.get())
        {
            randomSegment = segment;
            if (form == kRandomGlide)
                previousRandom = randomValue.get();
            randomValue = nextRandom();
        }
        const float r = randomValue;
        if (form == kRandomStep)
        {
            value = 0.5f + 0.5f * r;
        }
        else
        {
            const float prev = previousRandom;
            value = 0.5f + 0.5f * (prev + (r - prev) * x);
        }
        break;
    }
    case kStepSequencer:
    {
        // One LFO cycle moves the pattern by one step, so this phase runs from 0 to 16.
        double sp = stepPhase;
        if (!ended)
            sp += advance;
        // Dividing by 16 before the wrap makes the count turn over at 16: 20 elapsed cycles give
        // 16 * 0.25 = step 4.
        if (sync == kSongPosition)
            sp = playing ? 16.0 * wrapUnit(ticks * 0.0625 * advance) : 0.0;
        if (sp >= 16.0)
            sp -= 16.0;
        if (!(sp >= 0.0 && sp < 16.0))
            sp = 16.0 * wrapUnit(sp / 16.0);
        stepPhase = sp;
        // The offset shifts by whole steps: 0.5 gives 7, so position 10.2 becomes 17.2 and wraps
        // to 1.2.
        float index = static_cast<float>(static_cast<int>(offset * 15.0f)) + static_cast<float>(sp);
        if (index >= 16.0f)
        {
            index -= 16.0f;
            if (sync == kOneShot)
                oneShotEnded = true;
        }
        int step = static_cast<int>(index);
        if (step < 0)
            step = 0;
        if (step > kNumSteps - 1)
            step = kNumSteps - 1;
        value = steps[step];
        break;
    }
    default:
        value = 0.0f;
        break;
    }

    int levels = quantise;
    if (levels > kMaxQuantise)
        levels = kMaxQuantise;
    if (levels > 0)
    {
        // Splits the range into levels + 1 equal bands. With 4 levels, 0.5 gives 2.5, cut to 2,
        // and 2 / 4 = 0.5; a value of 1 gives 5 / 4, which the clamp below brings back to 1.
        value = static_cast<float>(static_cast<int>(static_cast<float>(levels + 1) * value)) /
                static_cast<float>(levels);
        if (value > 1.0f)
            value = 1.0f;
    }
    return value;
}

float OTLfo::stepValue(int step) const
{
    if (step < 0 || step >= kNumSteps)
        return 0.0f;
    return steps[step];
}

const char* OTLfo::getTextForSyncMode(unsigned int mode, float rate)
{
    // The next free-rate call on the same thread overwrites this buffer, so callers must use or
    // copy the text before then.
    thread_local char text[kTextSize];
    if (mode == kRateSynced || mode == kRateSyncedTriplets)
    {
        const OTSyncListEntry* entry = syncListFor(static_cast<int>(mode))->entryFor(rate);
        return entry != nullptr ? entry->name : ".";
    }
    if (mode == kRateFree)
    {
        const float a = 1.0f - 0.999f * rate;
        std::snprintf(text, sizeof(text), "%3.2f hz", 2000.0f / (a * a * (4000.0f - 3996.0f * rate) + 32.0f));
        return text;
    }
    return ".";
}

double OTLfo::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float rate)
{
    if (mode == kRateSynced || mode == kRateSyncedTriplets)
    {
        const OTSyncListEntry* entry = syncListFor(static_cast<int>(mode))->entryFor(rate);
        return entry != nullptr ? info.samplesPerBeatD * entry->beats : 0.0;
    }
    if (mode == kRateFree)
        return freePeriod(rate, info.sampleRate);
    return 0.0;
}

void OTLfo::getParameterValueString(unsigned int index, float value, char* text)
{
    if (index == 0)
    {
        std::snprintf(text, kTextSize, "%3.0f", value * 360.0f);
    }
    else if (index == 1)
    {
        const char* rateText = getTextForSyncMode(static_cast<unsigned int>(rateMode.get()), value);
        std::snprintf(text, kTextSize, "%s", rateText);
    }
    else if (index == 2)
    {
        std::snprintf(text, kTextSize, "%3.2f %%", value * 100.0f);
    }
}

int OTLfo::read(OTChunk& chunk, bool skip)
{
    // Consumes the one word that write adds; its value is ignored.
    chunk.getInt();
    return 1;
}

void OTLfo::write(OTChunk& chunk)
{
    chunk.addInt(1);
}

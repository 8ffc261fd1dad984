#pragma once
// Low-frequency oscillator of a slot: 14 shapes including a 16-step sequence, a tempo-synced
// (straight or with triplets) or free rate, free running, one shot or locked to the song
// position, with optional output quantisation. Evaluated once per control tick; 0..1 out.

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/models/OTGlideTable.h"
#include "engine/OTRelaxed.h"

#include <cstdint>

class OTLfo : public OTEffect, public OTChunkableClass
{
public:
    static constexpr int kNumShapes = 14;
    static constexpr int kNumSteps = 16;
    static constexpr int kMaxQuantise = 127;

    enum Shape
    {
        kSine = 0, kTriangle, kTriangleSloped, kPulse, kPulse75, kSawUp, kSawUpSlopedUp,
        kSawUpSlopedDown, kSawDown, kSawDownSlopedUp, kSawDownSlopedDown, kRandomStep,
        kRandomGlide, kStepSequencer
    };
    enum SyncMode { kFreeRunning = 0, kOneShot = 1, kSongPosition = 2 };
    enum RateMode { kRateSynced = 0, kRateSyncedTriplets = 1, kRateFree = 2 };

    explicit OTLfo(OTSystemInfo& info);
    ~OTLfo() override;

    // Index 0: phase offset 0..1; index 1: rate 0..1 (in the current rate mode).
    void setParameter(unsigned int index, float value) override;
    // Attribute 0: rate mode, taking effect at the next rate set-parameter.
    void setAttribute(int index, int value) override;
    int getAttribute(int index) const override;
    void onBPMChange() override;
    void onSRATEChange() override;
    // Index 0: degrees; index 1: the rate text; index 2: the amount in percent.
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using OTEffect::getParameterValueString;
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    // Phase increment per control tick from rate value r and the current rate mode.
    void updateRate(float rate);
    // The control-rate evaluation: advances the phase and returns the value 0..1.
    float onControlRate();
    // Restarts the cycle (phase, step phase, previous random value 0, one shot re-armed) and
    // evaluates once without advancing; returns that value.
    float restart();
    void startMod(float unused) { restart(); }
    void resetPhase();
    void releaseMod() {}

    // Text of a rate: the note name of the synced modes, "%3.2f hz" in free mode, "." else.
    // The text stays valid until the next call from the same thread.
    static const char* getTextForSyncMode(unsigned int rateMode, float rate);
    // Period of a rate in samples (half a cycle); 0 for unknown modes.
    static double getSamplesForSyncMode(unsigned int rateMode, const OTSystemInfo& info, float rate);

    float stepValue(int step) const;

    OTRelaxed<float> steps[kNumSteps];
    OTRelaxed<int> randomSegment;
    OTRelaxed<double> increment;
    OTRelaxed<int> shape;
    OTRelaxed<std::int64_t> randomState{19169};
    OTRelaxed<float> phaseOffset;
    const float* sineRow;
    const float* sineSlope;
    OTRelaxed<float> rateMultiplier;
    OTRelaxed<double> phase;
    OTRelaxed<float> randomValue;
    OTRelaxed<double> stepPhase;
    OTRelaxed<float> previousRandom;
    OTRelaxed<int> quantise;
    OTRelaxed<int> syncMode;
    OTRelaxed<int> rateMode;
    OTGlideTable stepPattern;
    OTRelaxed<float> lastRate;
    OTRelaxed<int> lastRateMode;
    OTRelaxed<bool> oneShotEnded;

private:
    float evaluate(double advance);
    float nextRandom();
};

#pragma once
// Envelope follower of a slot: follows the level of the slot's left input (every 4th sample)
// with separate attack and release times, so that the level can modulate the slot's values.

#include "OTLib/effects/OTEffect.h"
#include "engine/OTRelaxed.h"

class OTEnvFollower : public OTEffect
{
public:
    explicit OTEnvFollower(OTSystemInfo& info);
    ~OTEnvFollower() override;

    // Index 0 attack, 1 release: value 0..1 for 0..400 ms (400 v^2).
    void setParameter(unsigned int index, float value) override;
    // Index 0, 1: the time; index 2: the amount as a percentage.
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using OTEffect::getParameterValueString;
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    // The envelope, read once per control tick.
    float onControlRate() const { return static_cast<float>(envelope.get()); }
    // Tracks the envelope over the left buffer at offsets 0, 4, 8, ... below n; writes nothing.
    void blockprocess(float* left, float* right, unsigned long n);
    // The same for an int count (the effect interface's form); nothing for n below 1.
    void blockprocess(float* left, float* right, int n) override;
    // Tracks every 4th sample of count samples, starting with the first.
    void track(const float* left, int count);
    void startMod(float unused) { envelope = 0.0; }

    // Coefficient of a time value v: 0.01 ^ (1000 / (t R)) for t = 400 v^2 ms; 0 for t = 0.
    static double coefficientFor(float value, int sampleRate);

    OTRelaxed<double> envelope;
    OTRelaxed<double> attackCoefficient;
    OTRelaxed<double> releaseCoefficient;
};

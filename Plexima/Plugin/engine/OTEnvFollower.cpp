/*
 * Measures the level of the left input without altering the audio. setParameter turns the two
 * times into coefficients, track runs the envelope with them block by block, and onControlRate
 * hands out the latest level. The envelope carries over between blocks until startMod clears it.
 */
#include "engine/OTEnvFollower.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {
constexpr int kFollowerTextSize = 32;
}

OTEnvFollower::OTEnvFollower(OTSystemInfo& info) : OTEffect(0, 2, info, nullptr)
{
    std::strncpy(name, "Envelope Follower", sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    if (numParams >= 2)
    {
        defaults[0] = 0.25f;
        defaults[1] = 0.5f;
    }
    // Also fills the coefficients: 0.25 stands for a 25 ms attack and 0.5 for a 100 ms release.
    setParameter(0, 0.25f);
    setParameter(1, 0.5f);
}

OTEnvFollower::~OTEnvFollower() = default;

// The coefficient is the share of the gap between envelope and input that remains after one update
// in track. For a value of 0.5 at 44100 Hz, t is 100, the exponent about 0.000227 and the result
// about 0.99896.
double OTEnvFollower::coefficientFor(float value, int sampleRate)
{
    const float t = 400.0f * value * value;
    const float r = static_cast<float>(sampleRate);
    // A time of 0 follows the input at once; it also catches a value that is not a number.
    if (!(t > 0.0f) || !(r > 0.0f))
        return 0.0;
    const float exponent = 999.99994f / (t * r);
    return std::pow(static_cast<double>(0.01f), static_cast<double>(exponent));
}

void OTEnvFollower::setParameter(unsigned int index, float value)
{
    if (index > 1)
        return;
    // The audio thread's control tick and the thread that recomputes a stopped slot both set
    // the times.
    if (index < numParams)
        relaxedWrite(values[index], value);
    const double c = coefficientFor(value, info->sampleRateI);
    if (index == 0)
        attackCoefficient = c;
    else
        releaseCoefficient = c;
}

void OTEnvFollower::track(const float* left, int count)
{
    const double a = attackCoefficient;
    const double r = releaseCoefficient;
    // The loop works on a local copy and stores it once, so onControlRate sees the level only as
    // of a block's end.
    double e = envelope;
    for (int i = 0; i < count; i += 4)
    {
        const double x = std::fabs(left[i]);
        // With an envelope of 0, an input of 1 and a = 0.9, the new level is 1 + (0 - 1) * 0.9 =
        // 0.1.
        if (x > e)
            e = x + (e - x) * a;
        else
            e = x + (e - x) * r;
    }
    // A NaN input must not stick in the envelope forever.
    if (!(e == e))
        e = 0.0;
    envelope = e;
}

void OTEnvFollower::blockprocess(float* left, float* right, int n)
{
    if (n > 0)
        blockprocess(left, right, static_cast<unsigned long>(n));
}

void OTEnvFollower::blockprocess(float* left, float* right, unsigned long n)
{
    track(left, static_cast<int>(n));
}

void OTEnvFollower::getParameterValueString(unsigned int index, float value, char* text)
{
    if (index == 2)
    {
        if (value > 0.99999f)
            std::snprintf(text, kFollowerTextSize, "100%%");
        else
            std::snprintf(text, kFollowerTextSize, "%3.1f%%", value * 100.0f);
        return;
    }
    if (index > 1)
        return;
    const float t = 400.0f * value * value;
    if (t < 1000.0f)
        std::snprintf(text, kFollowerTextSize, "%3.0f ms", t);
    else if (t < 10000.0f)
        std::snprintf(text, kFollowerTextSize, "%2.2f s", 0.4f * value * value);
    else
        std::snprintf(text, kFollowerTextSize, "%2.1f s", 0.4f * value * value);
}

int OTEnvFollower::read(OTChunk& chunk, bool skip)
{
    // The word is consumed though its value is unused, so the chunk position stays in step with
    // write.
    chunk.getInt();
    return 1;
}

void OTEnvFollower::write(OTChunk& chunk)
{
    chunk.addInt(21);
}

// plexima-host renders a 440 Hz sine at -10 dBFS through slot 1 as a Vocodizer, fully wet,
// with the knob at 0.5 and 0.9: at 96 and 192 kHz the output over the second half second is
// finite and as loud as at 44.1 kHz, where a high rate used to leave a third of the level or
// silence.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "host/HostProgramTest.h"

namespace {

class HostVocodizerRates : public hosttest::HostProgramTest {
protected:
    // The interleaved output of a one-second render at the rate with the knob at the value.
    std::vector<float> render(int rate, double knob)
    {
        const size_t frames = static_cast<size_t>(rate);
        std::vector<float> sine(2 * frames);
        for (size_t i = 0; i < frames; ++i)
            sine[2 * i] = sine[2 * i + 1] =
                0.316f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
        host::AudioWriter writer;
        std::string error;
        EXPECT_TRUE(writer.open(path("in.wav"), rate, 2, SF_FORMAT_FLOAT, frames, error)) << error;
        EXPECT_TRUE(writer.write(sine.data(), frames));
        EXPECT_TRUE(writer.finish(error)) << error;
        const hosttest::Outcome outcome = run({"render", path("in.wav"), path("out.wav"), "--effect", "1=Vocodizer",
                                               "--set", "0=" + std::to_string(knob), "--set", "16=1"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return stereoSamples("out.wav");
    }
};

// RMS of one channel (0 left, 1 right) of interleaved frames over the second half; 0 when a
// sample is not finite.
double secondHalfLevel(const std::vector<float>& frames, size_t channel)
{
    const size_t count = frames.size() / 2;
    double sum = 0.0;
    for (size_t i = count / 2; i < count; ++i) {
        const double y = frames[2 * i + channel];
        if (!std::isfinite(y))
            return 0.0;
        sum += y * y;
    }
    return std::sqrt(sum / static_cast<double>(count - count / 2));
}

TEST_F(HostVocodizerRates, ASineKeepsItsLevelAtHighRates)
{
    // Above 48 kHz the vocoder's bands keep their 48 kHz frequencies: the level measured 0.92 to
    // 0.93 times 44.1 kHz's, as at 48 kHz itself.
    for (double knob : {0.5, 0.9}) {
        const std::vector<float> reference = render(44100, knob);
        for (int rate : {96000, 192000}) {
            SCOPED_TRACE(::testing::Message() << "knob " << knob << " at " << rate << " Hz");
            const std::vector<float> out = render(rate, knob);
            ASSERT_EQ(out.size(), 2 * static_cast<size_t>(rate));
            for (size_t channel : {0u, 1u}) {
                const double level = secondHalfLevel(reference, channel);
                EXPECT_GT(level, 0.2);
                EXPECT_NEAR(secondHalfLevel(out, channel) / level, 1.0, 0.15) << "channel " << channel;
            }
        }
    }
}

}  // namespace

// plexima-host renders noise through a filter and, after it, a slot that records (the
// Slicearranger, a bar of 2 s at 120 BPM as it starts): a filter edit after the recording
// changes no sample until the slot records again; the state saved after the edit renders
// another sound, and that state with the filter set back as it was renders the session's samples.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "host/HostProgramTest.h"

namespace {

constexpr int kRecordingRate = 44100;
constexpr int kRecordingFrames = kRecordingRate * 5;

class HostRecordingSlot : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        // White noise from a fixed generator, both channels the same, at a quarter of full scale.
        std::vector<float> frames(2 * static_cast<size_t>(kRecordingFrames));
        uint32_t state = 12345u;
        for (size_t i = 0; i < frames.size(); i += 2) {
            state = state * 1664525u + 1013904223u;
            frames[i] = frames[i + 1] = 0.25f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        }
        host::AudioWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path("noise.wav"), kRecordingRate, 2, SF_FORMAT_FLOAT,
                                static_cast<size_t>(kRecordingFrames), error))
            << error;
        ASSERT_TRUE(writer.write(frames.data(), static_cast<size_t>(kRecordingFrames)));
        ASSERT_TRUE(writer.finish(error)) << error;
    }

    // The samples of a render of the noise with the options given.
    std::vector<float> render(const std::vector<std::string>& options) const
    {
        std::vector<std::string> args = {"render", path("noise.wav"), path("out.wav")};
        args.insert(args.end(), options.begin(), options.end());
        const hosttest::Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return stereoSamples("out.wav");
    }
};

TEST_F(HostRecordingSlot, AnEditUpstreamIsHeardOnlyOnceTheSlotRecordsAgain)
{
    const std::vector<std::string> setting = {"--effect", "1=Filter", "--effect", "2=Slicearranger",
                                              "--set",    "0=0.3",    "--set",    "1=0.5"};
    auto with = [&setting](std::vector<std::string> more) {
        more.insert(more.begin(), setting.begin(), setting.end());
        return more;
    };
    const std::vector<float> untouched = render(setting);
    ASSERT_EQ(untouched.size(), 2 * static_cast<size_t>(kRecordingFrames));
    // The filter's knob turned at 3 s, a second after the bar was recorded: not a sample changes.
    const std::vector<float> session = render(with({"--set", "0=0.9@3", "--save-state", path("s.state")}));
    EXPECT_EQ(session, untouched);
    // The state keeps the turned knob, and its slot records what that filter gives.
    EXPECT_NE(render({"--state", path("s.state")}), session);
    // With the knob set back as it was when the slot recorded, the state plays the session.
    EXPECT_EQ(render({"--state", path("s.state"), "--set", "0=0.3"}), session);
    // Taken to 0 at 3.5 s and back up at 4 s, the slot records again: the edit is heard from then
    // (past the slot's fade-in, which lets the filter through in both).
    const std::vector<float> recordedAgain = render(with({"--set", "1=0@3.5", "--set", "1=0.5@4"}));
    const std::vector<float> editedThenRecordedAgain =
        render(with({"--set", "0=0.9@3", "--set", "1=0@3.5", "--set", "1=0.5@4"}));
    ASSERT_EQ(recordedAgain.size(), editedThenRecordedAgain.size());
    const auto from = static_cast<std::ptrdiff_t>(2 * (4 * kRecordingRate + kRecordingRate / 10));
    EXPECT_NE(std::vector<float>(editedThenRecordedAgain.begin() + from, editedThenRecordedAgain.end()),
              std::vector<float>(recordedAgain.begin() + from, recordedAgain.end()));
}

}  // namespace

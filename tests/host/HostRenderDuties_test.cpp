// plexima-host render gives the plug-in's deferred duties their turn in rendered time, as a
// host's main thread gives them theirs: a Randomize is carried out, so the slot it faded out
// starts again when its knob comes back up; a MIDI program change loads the entry of the
// "MIDI PROGRAMS" bank when the user's option follows program changes; and a render that
// draws nothing at random gives the same samples every time. A program change or a Randomize
// that comes after the last 25 ms mark, or in the calls of no samples after the audio, is
// carried out before the render says what it did and saves the state; a Randomize still held by
// a fading slot when the audio ends is said not carried out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "HostAudioFile.h"
#include "OTLib/base/OTRegistry.h"
#include "corefoundation/CFPreferencesStore.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTUniClient.h"
#include "host/HostProgramTest.h"
#include "uniclient/UniClientFixture.h"

namespace {

constexpr int kDutiesRate = 44100;
constexpr int kDutiesSeconds = 4;
// Nearly full scale: every engine of the effect menu, fresh from the menu with its knob at 0.6,
// moves this sine far from itself (the engine that waits for a loud input included).
constexpr double kDutiesAmplitude = 0.94;
// RMS of output less input: below it the slots pass the input (the output's DC filter leaves
// about 0.02), above it a slot runs.
constexpr double kDutiesWet = 0.08;

class HostRenderDuties : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        writeInput("in.wav", static_cast<size_t>(kDutiesRate * kDutiesSeconds));
    }

    // A stereo float file of the sine, as long as asked; its samples are kept as dry.
    void writeInput(const std::string& name, size_t length)
    {
        std::vector<float> frames(2 * length);
        for (size_t i = 0; i < length; ++i)
            frames[2 * i] = frames[2 * i + 1] =
                static_cast<float>(kDutiesAmplitude * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kDutiesRate));
        dry.assign(frames.begin(), frames.end());
        host::AudioWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path(name), kDutiesRate, 2, SF_FORMAT_FLOAT, length, error)) << error;
        ASSERT_TRUE(writer.write(frames.data(), length));
        ASSERT_TRUE(writer.finish(error)) << error;
    }

    // Renders in.wav to the named file with the options; the left channel of the output.
    std::vector<float> render(const std::string& out, std::vector<std::string> options) const
    {
        options.insert(options.begin(), {"render", path("in.wav"), path(out)});
        const hosttest::Outcome outcome = run(options);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return leftChannel(out);
    }

    // Sets the user's option that follows program changes (or ignores them, as by default);
    // the folder of the bank they play.
    std::string followProgramChanges(bool follow = true) const
    {
        std::ofstream(path("home/config/") + OTRegistry::domainFor("Plexima") + ".prefs", std::ios::binary)
            << CFPreferencesStore::format({{"ignorePrgChange", CFPreferencesStore::Value::ofInteger(follow ? 0 : 1)}});
        const std::string bank = path("home/Documents/Orvik Tone/Plexima/Global Presets/MIDI PROGRAMS");
        std::filesystem::create_directories(bank);
        return bank;
    }

    // A file's bytes, by its name in the test's folder or its path.
    std::string fileBytes(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // RMS of the output less the input from one time to another, in seconds.
    double difference(const std::vector<float>& out, double from, double to) const
    {
        const auto first = static_cast<size_t>(from * kDutiesRate), last = static_cast<size_t>(to * kDutiesRate);
        if (out.size() < last)
            return -1.0;
        double sum = 0.0;
        for (size_t i = first; i < last; ++i) {
            const double d = out[i] - dry[2 * i];
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(last - first));
    }

    // What a saved state sets: each slot's engine, and slot 2's knob.
    struct Setting {
        std::vector<int> engines;
        float secondKnob = -1.0f;
    };
    Setting savedSetting(const std::string& name) const
    {
        IsolatedSettings settings;
        OTUniClient plugin(TestHost::callback, false);
        std::ifstream in(path(name), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Setting setting;
        if (plugin.setChunk(bytes.data(), static_cast<VstInt32>(bytes.size())) != 1) {
            ADD_FAILURE() << "the plug-in refused the state " << name;
            return setting;
        }
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            setting.engines.push_back(plugin.getSlot(s).getEffect() ? plugin.getSlot(s).getEffect()->type : -1);
        setting.secondKnob = plugin.getParameter(1);
        return setting;
    }

    std::vector<float> dry;  // interleaved, both channels the same
};

TEST_F(HostRenderDuties, ARandomizeIsCarriedOutAndTheKnobStartsItsSlotAgainAfterwards)
{
    // Slot 1 runs; Randomize fades it out and, once it is silent, asks for the randomize, which
    // holds back every start until it is carried out. The knob then goes down and up again.
    for (const char* block : {"64", "4096"}) {
        SCOPED_TRACE(std::string("block ") + block);
        const std::vector<float> out =
            render("randomized.wav", {"--block", block, "--effect", "1=Ringmodulator", "--set", "0=0.6", "--set", "10=1@0.5",
                                      "--set", "10=0@0.7", "--set", "0=0@1.5", "--set", "0=0.6@2.5"});
        EXPECT_GT(difference(out, 0.1, 0.45), kDutiesWet);
        EXPECT_LT(difference(out, 1.7, 2.3), kDutiesWet);
        // Whatever engine the randomize gave slot 1, it runs from the knob's return on.
        EXPECT_GT(difference(out, 2.6, kDutiesSeconds), kDutiesWet);
    }
}

TEST_F(HostRenderDuties, AMidiProgramChangeLoadsItsProgramAndTheRenderRepeatsSampleForSample)
{
    // The program puts a ring modulator on slot 1 with its knob up.
    const std::string bank = followProgramChanges();
    render("program.wav", {"--effect", "1=Ringmodulator", "--set", "0=0.6", "--save-state", bank + "/Ring.otpg"});
    write("change.txt", "1.0 C0 00\n");

    const std::vector<std::string> options = {"--block", "64", "--midi", path("change.txt")};
    const std::vector<float> out = render("first.wav", options);
    EXPECT_LT(difference(out, 0.1, 1.0), kDutiesWet);
    // Loaded at the first 25 ms mark from the change on; the slot fades in over 10 ms.
    EXPECT_GT(difference(out, 1.04, kDutiesSeconds), kDutiesWet);

    render("second.wav", options);
    const std::vector<float> first = stereoSamples("first.wav");
    EXPECT_EQ(first.size(), 2 * static_cast<size_t>(kDutiesRate * kDutiesSeconds));
    EXPECT_TRUE(first == stereoSamples("second.wav"));
}

TEST_F(HostRenderDuties, AMidiProgramChangeIsSaidWithWhatNowPlays)
{
    const std::string bank = followProgramChanges();
    render("program.wav", {"--effect", "2=Phaser", "--set", "1=0.3", "--save-state", bank + "/Phased.otpg"});
    write("change.txt", "0.5 C0 00\n");

    const hosttest::Outcome outcome =
        run({"render", path("in.wav"), path("changed.wav"), "--block", "64", "--midi", path("change.txt")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Carried out at the end of the block that holds the change, where it reaches the 0.5 s mark.
    EXPECT_NE(outcome.out.find("  program change at 0.50 s: preset Phased plays\n  slot 2: Phaser, knob 0.30\n"),
              std::string::npos)
        << outcome.out;
}

// A program change the bank does not hold loads nothing and is said so, with the programs the
// bank holds; a file of the bank that holds no preset is passed over, so the presets after it
// answer a program lower: it is named beside each change it moved.
TEST_F(HostRenderDuties, AProgramChangeThatLoadsNothingIsSaidSoAndAFilePassedOverIsNamed)
{
    const std::string bank = followProgramChanges();
    render("program.wav", {"--effect", "2=Phaser", "--set", "1=0.3", "--save-state", bank + "/Alpha.otpg"});
    std::ofstream(bank + "/Bravo.otpg", std::ios::binary) << std::string(64, '\0');
    render("program.wav", {"--effect", "1=Ringmodulator", "--set", "0=0.6", "--save-state", bank + "/Charlie.otpg"});
    write("change.txt", "0.5 C0 01\n1.0 C0 05\n");

    const hosttest::Outcome outcome = run({"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string passedOver = "  the bank 'MIDI PROGRAMS' passed over 'Bravo.otpg', no preset the plug-in reads: the presets "
                                   "after it answer one program lower\n";
    EXPECT_NE(outcome.out.find("  program change at 0.51 s: preset Charlie plays\n  slot 1: Ringmodulator, knob 0.60\n" +
                               passedOver + "  program change at 1.01 s: program 5 loads nothing: the bank 'MIDI PROGRAMS' "
                                            "holds programs 0 to 1\n"),
              std::string::npos)
        << outcome.out;
    // Said once a render, with the first change.
    EXPECT_EQ(outcome.out.find(passedOver), outcome.out.rfind(passedOver)) << outcome.out;

    // Without the bank the change has nothing to load.
    std::filesystem::remove_all(bank);
    const hosttest::Outcome none = run({"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find("  program change at 0.51 s: program 1 loads nothing: no folder of the preset root " +
                            std::filesystem::path(bank).parent_path().string() + "/ is named MIDI PROGRAMS\n"),
              std::string::npos)
        << none.out;
}

// A program change is said to play only when the plug-in reports that its preset loaded: a
// session saved while that program played carries the preset's name, and a preset of another
// version in the file's place, which the bank still holds but the plug-in cannot load, does not
// make that name the program's doing.
TEST_F(HostRenderDuties, AProgramChangeIsSaidToPlayOnlyWhenItsPresetLoaded)
{
    const std::string bank = followProgramChanges();
    render("program.wav", {"--effect", "2=Phaser", "--set", "1=0.3", "--save-state", bank + "/Alpha.otpg"});
    const std::string preset = fileBytes(bank + "/Alpha.otpg");
    uint32_t type = 0;
    ASSERT_GE(preset.size(), 32u);
    std::memcpy(&type, preset.data() + 16, sizeof(type));
    ASSERT_EQ(type, 26101977u) << "a preset without a description, its body header at word 5";
    write("change.txt", "0.5 C0 00\n");
    const hosttest::Outcome played = run({"render", path("in.wav"), path("played.wav"), "--midi", path("change.txt"),
                                          "--save-state", path("session.state")});
    ASSERT_NE(played.out.find("  program change at 0.51 s: preset Alpha plays\n"), std::string::npos) << played.out;

    // The words behind the header: position, body format, content version, plug-in tag.
    struct OtherVersion {
        const char* what;
        size_t word;
        uint32_t value;
    };
    for (const OtherVersion& other : {OtherVersion{"another body format", 6, 2}, OtherVersion{"a newer content version", 7, 17}}) {
        SCOPED_TRACE(other.what);
        std::string bytes = preset;
        std::memcpy(bytes.data() + 4 * other.word, &other.value, sizeof(other.value));
        std::ofstream(bank + "/Alpha.otpg", std::ios::binary | std::ios::trunc) << bytes;
        const hosttest::Outcome outcome = run({"render", path("in.wav"), path("changed.wav"), "--state", path("session.state"),
                                               "--midi", path("change.txt")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("  program change at 0.51 s: program 0 loads nothing: the plug-in could not load its preset "
                                   "Alpha\n"),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.out.find("plays"), std::string::npos) << outcome.out;
    }
}

// The bank's lines say what its scan did, once a render: a file whose header gives a size no
// preset has ends the scan, so neither it nor the files after it answer a program; a "MIDI
// PROGRAMS" folder behind 128 others is no bank at all.
TEST_F(HostRenderDuties, TheBanksLinesSayWhatItsScanDidOnceARender)
{
    const std::string bank = followProgramChanges();
    const std::string root = std::filesystem::path(bank).parent_path().string() + "/";
    render("program.wav", {"--effect", "2=Phaser", "--set", "1=0.3", "--save-state", path("Alpha.otpg")});
    render("program.wav", {"--effect", "1=Ringmodulator", "--set", "0=0.6", "--save-state", path("Charlie.otpg")});
    const std::string alpha = fileBytes(path("Alpha.otpg")), charlie = fileBytes(path("Charlie.otpg"));
    // The preset with the size word of its header one short of the least.
    std::string endOfScan = charlie;
    const uint32_t nine = 9;
    std::memcpy(endOfScan.data(), &nine, sizeof(nine));

    struct Layout {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // under the root: name, bytes
        size_t foldersBefore;  // made before the bank: "A000", "A001", ...
        std::string changes, said, once;
    };
    const std::string scanEnded = "  the scan of the bank 'MIDI PROGRAMS' ended at 'Bravo.otpg', whose header gives a size outside "
                                  "10 to 500000 words; it and the 2 files after it, which are not read, answer no program\n";
    const std::vector<Layout> layouts = {
        {"a file whose header ends the scan",
         {{"Alpha.otpg", alpha}, {"Bravo.otpg", endOfScan}, {"Charlie.otpg", charlie}, {"Delta.otpg", charlie}},
         0,
         "0.5 C0 00\n1.0 C0 01\n",
         "  program change at 0.51 s: preset Alpha plays\n  slot 2: Phaser, knob 0.30\n" + scanEnded +
             "  program change at 1.01 s: program 1 loads nothing: the bank 'MIDI PROGRAMS' holds program 0\n  rendered",
         scanEnded},
        {"128 folders before the bank",
         {{"Alpha.otpg", alpha}},
         128,
         "0.5 C0 00\n",
         "  program change at 0.51 s: program 0 loads nothing: the folder 'MIDI PROGRAMS' of the preset root " + root +
             " lies past the 128 banks the plug-in scans (128 folders come before it)\n",
         "lies past"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(bank);
        for (size_t k = 0; k < layout.foldersBefore; ++k) {
            const std::string number = std::to_string(1000 + k);
            std::filesystem::create_directories(root + "A" + number.substr(1));
        }
        for (const auto& [name, bytes] : layout.files)
            std::ofstream(bank + "/" + name, std::ios::binary) << bytes;
        write("change.txt", layout.changes);
        const hosttest::Outcome outcome = run({"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find(layout.said), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find(layout.once), outcome.out.rfind(layout.once)) << outcome.out;
        EXPECT_EQ(outcome.out.find("passed over"), std::string::npos) << outcome.out;
    }
}

// A program change the plug-in ignores, as its option does by default, is said to have done
// nothing, in one line for all, with where the option is turned off; not when the option
// follows program changes, nor under --bypass, where no MIDI reaches the plug-in.
TEST_F(HostRenderDuties, ProgramChangesTheOptionIgnoresAreSaidToDoNothing)
{
    const std::string ignored = "plexima-host render: 2 program changes did nothing: the plug-in ignores MIDI program changes "
                                "while its setting \"Ignore MIDI program change\" is on, as it is by default; turn it off on "
                                "the settings page (SETTINGS in plexima-host edit), which keeps it for the next start\n";
    write("change.txt", "0.5 C0 00\n1.0 C1 01\n2.0 B0 14 00\n");
    struct Case {
        const char* what;
        bool follow;
        const char* bypass;
        bool said;
    };
    for (const Case& c : {Case{"ignored", false, nullptr, true}, Case{"followed", true, nullptr, false},
                          Case{"bypassed", false, "--bypass", false}}) {
        SCOPED_TRACE(c.what);
        followProgramChanges(c.follow);
        std::vector<std::string> options = {"render", path("in.wav"), path("changed.wav"), "--midi", path("change.txt")};
        if (c.bypass)
            options.push_back(c.bypass);
        const hosttest::Outcome outcome = run(options);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err.find(ignored) != std::string::npos, c.said) << outcome.err;
        EXPECT_EQ(outcome.err.find("did nothing"), outcome.err.rfind("did nothing")) << outcome.err;
        EXPECT_EQ(outcome.out.find("program change at") != std::string::npos, c.follow) << outcome.out;
    }
}

}  // namespace

namespace {

// The last 25 ms mark of this input, at 1 s, has its turn after the block of 512 that ends at
// 1.0101 s; its last sample is 44999.
constexpr size_t kEndFrames = 45000;

TEST_F(HostRenderDuties, WhatComesAfterTheLastDutyMarkIsCarriedOutSaidAndSaved)
{
    writeInput("end.wav", kEndFrames);
    const std::string bank = followProgramChanges();
    render("program.wav", {"--effect", "2=Phaser", "--set", "1=0.3", "--save-state", bank + "/Phased.otpg"});
    render("plain.wav", {"--save-state", path("plain.state")});
    const Setting plain = savedSetting("plain.state");

    // After the last mark; and on the last sample behind a call's worth of controller messages
    // with nothing learned, which puts it into a call of no samples after the audio.
    std::string crowd;
    for (int k = 0; k < 256; ++k)  // a process call's worth
        crowd += "1.0203968 B0 14 00\n";
    write("late.txt", "1.015 C0 00\n");
    write("crowded.txt", crowd + "1.0203968 C0 00\n");
    for (const char* list : {"late.txt", "crowded.txt"}) {
        SCOPED_TRACE(list);
        const hosttest::Outcome outcome = run({"render", path("end.wav"), path("changed.wav"), "--midi", path(list),
                                               "--save-state", path("changed.state")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find(": preset Phased plays\n  slot 2: Phaser, knob 0.30\n"), std::string::npos) << outcome.out;
        EXPECT_FLOAT_EQ(savedSetting("changed.state").secondKnob, 0.3f);
    }

    // A Randomize after the last mark, with no slot running, draws new engines.
    const hosttest::Outcome randomized = run({"render", path("end.wav"), path("randomized.wav"), "--set", "10=1@1.0201",
                                              "--save-state", path("randomized.state")});
    ASSERT_EQ(randomized.status, 0) << randomized.err;
    EXPECT_NE(randomized.out.find("1 automation point"), std::string::npos) << randomized.out;
    EXPECT_NE(savedSetting("randomized.state").engines, plain.engines);
}

TEST_F(HostRenderDuties, ARandomizeTheRenderEndsBeforeIsSaidNotCarriedOut)
{
    // Slot 1 still fades out for it when the audio ends, 8 samples later.
    writeInput("end.wav", kEndFrames);
    const hosttest::Outcome outcome =
        run({"render", path("end.wav"), path("held.wav"), "--block", "8", "--effect", "1=Ringmodulator", "--set", "0=0.6",
             "--set", "10=1@1.0203", "--save-state", path("held.state")});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("plexima-host render: Randomize was not carried out: it waits until the running slots have "
                               "faded out, and the render ended first; set it earlier, or render a longer input\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(savedSetting("held.state").engines[0], static_cast<int>(FX_RINGMODULATOR));
}

}  // namespace

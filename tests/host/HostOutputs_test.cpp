// plexima-host render's outputs as a user meets them: an output that is standard output gets
// the audio (or the state) alone while the status lines go to standard error; a reader that
// stops early ends the render with one line naming the write error; a replaced file keeps its
// permission bits; a state that cannot be written is refused with the system's reason; and a
// render stopped by SIGTERM or SIGINT leaves no partial file.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/HostProgramTest.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;

std::string fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text that end with the given one.
size_t linesEndingWith(const std::string& text, const std::string& end)
{
    size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    return count;
}

// A RIFF/WAVE header of 16-bit stereo at 44.1 kHz announcing dataBytes of samples.
std::string stereoHeader(uint32_t dataBytes)
{
    std::string w;
    auto word = [&w](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    w += "RIFF";
    word(36 + dataBytes, 4);
    w += "WAVEfmt ";
    for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{{16, 4}, {1, 2}, {2, 2}, {44100, 4}, {44100 * 4, 4}, {4, 2}, {16, 2}})
        word(value, bytes);
    w += "data";
    word(dataBytes, 4);
    return w;
}

class HostOutputs : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        // A second of a sine: its render is larger than what a pipe holds.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path("in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples(2 * 44100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin(0.03f * static_cast<float>(i / 2));
        ASSERT_EQ(sf_writef_float(f, samples.data(), 44100), 44100);
        sf_close(f);
    }

    // What the same render gives into files of their own.
    void renderReference()
    {
        fs::create_directories(path("reference"));
        const Outcome outcome = run({"render", path("in.wav"), path("reference/out.wav"), "--save-state", path("reference/state")});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        referenceWav = fileBytes(path("reference/out.wav"));
        referenceState = fileBytes(path("reference/state"));
        ASSERT_EQ(referenceWav.rfind("RIFF", 0), 0u);
        ASSERT_GT(referenceWav.size(), size_t{1} << 17);
        ASSERT_FALSE(referenceState.empty());
    }

    std::string referenceWav, referenceState;
};

TEST_F(HostOutputs, AnOutputThatIsStandardOutputGetsItsBytesAloneAndTheStatusGoesToStandardError)
{
    renderReference();
    struct Case {
        const char* name;
        std::string out, state;  // the render's OUT and --save-state
        bool piped;               // standard output a pipe the test reads, or the file "stdout"
        bool wantsState;          // standard output should carry the state, else the audio
    };
    const Case cases[] = {
        {"OUT /dev/stdout", "/dev/stdout", path("state"), true, false},
        {"OUT /proc/self/fd/1", "/proc/self/fd/1", path("state"), true, false},
        {"--save-state /dev/stdout", path("out.wav"), "/dev/stdout", true, true},
        {"OUT the file standard output is sent to", path("stdout"), path("state"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> args = {"render", path("in.wav"), c.out, "--save-state", c.state};
        const Outcome outcome = c.piped ? runIntoPipe(args) : run(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string& expected = c.wantsState ? referenceState : referenceWav;
        EXPECT_EQ(outcome.out.size(), expected.size());
        EXPECT_TRUE(outcome.out == expected) << "standard output holds other bytes than the output alone";
        EXPECT_EQ(linesEndingWith(outcome.err, "  wrote " + c.out), 1u) << outcome.err;
        EXPECT_EQ(linesEndingWith(outcome.err, "  saved state " + c.state + " (" + std::to_string(referenceState.size()) + " bytes)"), 1u)
            << outcome.err;
    }
}

TEST_F(HostOutputs, AReaderThatStopsEarlyEndsTheRenderWithOneLineNamingTheWriteError)
{
    renderReference();
    const Outcome outcome = runIntoPipe({"render", path("in.wav"), "/dev/stdout"}, 1000);
    EXPECT_EQ(outcome.status, 1) << "128 + " << outcome.status - 128 << " would be a signal";
    EXPECT_EQ(outcome.out, referenceWav.substr(0, 1000));
    EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: could not write all of '/dev/stdout': Broken pipe"), 1u) << outcome.err;
    EXPECT_EQ(outcome.err.find("wrote"), std::string::npos) << outcome.err;
}

TEST_F(HostOutputs, AReplacedOutputKeepsItsPermissionBits)
{
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        const std::string files[] = {path("out.wav"), path("state")};
        for (const std::string& file : files) {
            std::ofstream(file) << "old";
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        }
        const Outcome outcome = run({"render", path("in.wav"), files[0], "--save-state", files[1]});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            struct stat replaced {};
            ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
            EXPECT_NE(fileBytes(file), "old");
            EXPECT_EQ(replaced.st_mode & 07777, mode);
        }
    }
}

TEST_F(HostOutputs, AStateThatCannotBeWrittenIsRefusedWithTheSystemsReason)
{
    struct Case {
        std::string state;
        const char* reason;
    };
    const Case cases[] = {{path("in.wav/state"), "Not a directory"}, {path("missing/state"), "No such file or directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const Outcome outcome = run({"render", path("in.wav"), path("out.wav"), "--save-state", c.state});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(linesEndingWith(outcome.err, "plexima-host render: cannot write state '" + c.state + "': " + c.reason), 1u)
            << outcome.err;
    }
}

TEST_F(HostOutputs, ARenderStoppedBySigtermOrSigintLeavesNoPartialFile)
{
    // Hours of silence, held sparsely: the render is far from done when it is stopped.
    const uint32_t dataBytes = 0xE0000000u;
    write("long.wav", stereoHeader(dataBytes));
    fs::resize_file(path("long.wav"), 44 + uint64_t{dataBytes});
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(number));
        const std::string folder = path("stop-" + std::to_string(number));
        fs::create_directories(folder);
        const pid_t pid = start({"render", path("long.wav"), folder + "/out.wav"});
        ASSERT_GT(pid, 0);
        // The partial file appears once the instance is ready (seconds under the sanitizers).
        bool partial = false, ended = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!partial && !ended && std::chrono::steady_clock::now() < limit) {
            for (const auto& entry : fs::directory_iterator(folder))
                partial = partial || entry.path().filename().string().rfind("out.wav.partial-", 0) == 0;
            int status = 0;
            ended = !partial && ::waitpid(pid, &status, WNOHANG) == pid;
            if (!partial && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(ended) << "the render ended before its partial file was seen";
        ASSERT_TRUE(partial) << "no partial file within the limit";
        ASSERT_EQ(::kill(pid, number), 0);
        const Outcome outcome = finish(pid);
        EXPECT_EQ(outcome.status, 128 + number) << "the exit status names the signal";
        for (const auto& entry : fs::directory_iterator(folder))
            ADD_FAILURE() << "left behind: " << entry.path().filename().string();
    }
}

}  // namespace

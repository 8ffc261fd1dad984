// plexima-host validate leaves the user's files alone: its programs case saves a bank of its
// own and removes it again, and every instance saves its options and MIDI map, all in a folder
// made for the run. A user's "MIDI PROGRAMS" bank (the one program changes play), also one that
// is a link to another folder, stays byte for byte, and so does everything else in the user's
// home. A run stopped at any moment takes its folder with it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "host/HostProgramTest.h"
#include "support/FolderListing.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderListing;

class HostValidate : public hosttest::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        fs::create_directories(path("tmp"));
        environment = {"TMPDIR=" + path("tmp")};
        std::vector<float> frames(2 * 4410, 0.25f);
        host::AudioWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path("in.wav"), 44100, 2, SF_FORMAT_FLOAT, frames.size() / 2, error)) << error;
        ASSERT_TRUE(writer.write(frames.data(), frames.size() / 2));
        ASSERT_TRUE(writer.finish(error)) << error;
    }
};

TEST_F(HostValidate, TheUsersMidiProgramsBankAndHomeStayWholeAndTheProgramsCasePasses)
{
    const std::string bank = path("home/Documents/Orvik Tone/Plexima/Global Presets/MIDI PROGRAMS");
    const std::vector<std::string> none;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "the bank is a link to another folder" : "the bank is a folder");
        std::error_code error;
        fs::remove_all(path("home"), error);
        fs::remove_all(path("elsewhere"), error);
        fs::create_directories(path("home/config"));
        fs::create_directories(path("elsewhere/Songs"));
        fs::create_directories(fs::path(bank).parent_path());
        if (linked)
            fs::create_directory_symlink(path("elsewhere/Songs"), bank);
        else
            fs::create_directory(bank);
        // The user's own program 0, saved by a render, which also makes the user's settings and
        // content folders as a first use does.
        const hosttest::Outcome saved = run({"render", path("in.wav"), path("out.wav"), "--save-state", bank + "/My Song.otpg"});
        ASSERT_EQ(saved.status, 0) << saved.err;
        ASSERT_TRUE(fs::is_regular_file(bank + "/My Song.otpg"));
        const FolderListing home = testsupport::listFolder(path("home"));
        const FolderListing elsewhere = testsupport::listFolder(path("elsewhere"));

        const hosttest::Outcome validated = run({"validate", "--strictness", "2", "--quick"});
        EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
        EXPECT_NE(validated.out.find("PASS [programs]"), std::string::npos) << validated.out;
        EXPECT_EQ(testsupport::changedEntries(home, testsupport::listFolder(path("home"))), none);
        EXPECT_EQ(testsupport::changedEntries(elsewhere, testsupport::listFolder(path("elsewhere"))), none);
        // The run's own folder went with it.
        EXPECT_TRUE(fs::is_empty(path("tmp")));
    }
}

TEST_F(HostValidate, ARunStoppedAtAnyMomentLeavesNothingInTheTemporaryFolder)
{
    // The moments: the run's folder just made, and after its first, fourth and tenth case line
    // (each flushed as it is printed).
    for (const long lines : {0L, 1L, 4L, 10L}) {
        SCOPED_TRACE(std::to_string(lines) + " case lines");
        const pid_t pid = start({"validate", "--quick"});
        ASSERT_GT(pid, 0);
        bool reached = false, ended = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!reached && !ended && std::chrono::steady_clock::now() < limit) {
            std::ifstream out(path("stdout"));
            const long printed = std::count(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>(), '\n');
            reached = !fs::is_empty(path("tmp")) && printed >= lines;
            int status = 0;
            ended = !reached && ::waitpid(pid, &status, WNOHANG) == pid;
            if (!reached && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!reached) {
            ADD_FAILURE() << (ended ? "the run ended before the moment" : "the moment did not come within the limit");
            if (!ended)
                finish(::kill(pid, SIGKILL) == 0 ? pid : -1);
            continue;
        }
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_EQ(finish(pid).status, 128 + SIGTERM);
        for (const auto& entry : fs::directory_iterator(path("tmp")))
            ADD_FAILURE() << "left behind: " << entry.path().filename().string();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(path("tmp")))
            fs::remove_all(entry.path(), error);
    }
}

}  // namespace

// The notes' boxes under concurrent use: notes told from several threads while the boxes close
// by themselves on their watcher threads, which show the next ones; then the window's end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corefoundation/CFNotice.h"
#include "support/TempFolder.h"

namespace {

// A dialog program that writes its text argument to a log and closes at once.
class ClosingBoxProgram {
public:
    ClosingBoxProgram()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plexima-boxes-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
        program = folder + "/zenity";
        std::ofstream(program) << "#!/bin/sh\n"
                                  "for a in \"$@\"; do case \"$a\" in --text=*) echo \"$a\" >> '"
                               << folder << "/shown';; esac; done\n";
        chmod(program.c_str(), 0755);
    }
    ~ClosingBoxProgram()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::vector<std::string> shown() const
    {
        std::ifstream in(folder + "/shown");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string folder;
    std::string program;
};

TEST(NoticeBoxesThreads, NotesFromManyThreadsAreEachShownWhileBoxesCloseOnTheirOwn)
{
    ClosingBoxProgram box;
    CFNotice::setSink(CFNotice::boxSink(box.program, 0x2a00005));
    constexpr int kThreads = 4;
    constexpr int kTexts = 6;
    // stderr keeps a line per note; the test's output is spared them.
    testsupport::captureStderr();
    std::vector<std::thread> tellers;
    for (int t = 0; t < kThreads; ++t)
        tellers.emplace_back([] {
            for (int i = 0; i < kTexts; ++i)
                CFNotice::displayNotice("Plexima", ("note " + std::to_string(i)).c_str());
        });
    for (std::thread& teller : tellers)
        teller.join();
    // Every text told is shown once its turn comes: the last box closes on its own.
    std::set<std::string> texts;
    for (int wait = 0; wait < 3000 && texts.size() < kTexts; ++wait) {
        const std::vector<std::string> lines = box.shown();
        texts = std::set<std::string>(lines.begin(), lines.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CFNotice::setSink(nullptr);
    CFNotice::endBoxes();
    testsupport::getCapturedStderr();
    EXPECT_EQ(texts.size(), static_cast<size_t>(kTexts));
    EXPECT_LE(box.shown().size(), static_cast<size_t>(kThreads * kTexts));
}

}  // namespace

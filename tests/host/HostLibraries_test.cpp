// The libraries the dynamic loader maps when plexima-host starts. A short run (describe, a
// render) pays mostly for its start, so nothing that only reads compressed audio may be among
// them: FFmpeg and the hundred-odd libraries under it are opened when a file is decoded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "support/TempFolder.h"

namespace {

// The loader's own list of what it maps for the program (what ldd prints): with
// LD_TRACE_LOADED_OBJECTS set it lists the libraries and exits before the program runs.
std::vector<std::string> librariesLoadedBy(const char* program)
{
    std::string pattern;
    const int fd = testsupport::makeTempFile("plexima-host-libraries", pattern);
    if (fd < 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    char* argv[] = {const_cast<char*>(program), nullptr};
    char trace[] = "LD_TRACE_LOADED_OBJECTS=1";
    char* envp[] = {trace, nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    std::ifstream in(pattern);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.push_back(name);
    }
    unlink(pattern.c_str());
    return status == 0 ? names : std::vector<std::string>{};
}

TEST(HostLibraries, NoCompressedAudioLibraryIsMappedAtStart)
{
    const std::vector<std::string> names = librariesLoadedBy(PLEXIMA_HOST_PROGRAM);
    // The list was read: the C library is always in it.
    bool libc = false;
    for (const std::string& name : names)
        libc = libc || name.rfind("libc.so", 0) == 0;
    ASSERT_TRUE(libc) << "no loader trace of " << PLEXIMA_HOST_PROGRAM;
    for (const char* family : {"libavformat", "libavcodec", "libavutil", "libswresample", "libavfilter",
                               "libavdevice", "libswscale", "libpostproc"})
        for (const std::string& name : names)
            EXPECT_NE(name.rfind(family, 0), 0u) << PLEXIMA_HOST_PROGRAM << " maps " << name << " at start";
}

}  // namespace

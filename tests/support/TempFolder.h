#pragma once
// A test's own folders, files and captured output below the folder for temporaries that
// GoogleTest names ($TEST_TMPDIR, else $TMPDIR, else /tmp): under CTest the build tree's, so that
// a run makes no entry in the system's temp folder.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// A new folder named STEM-XXXXXX (mkdtemp), or "" where none can be made.
inline std::string makeTempFolder(const std::string& stem)
{
    std::string pattern = ::testing::TempDir() + stem + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A new file named STEM-XXXXXX (mkstemp), its name in PATH; the open descriptor, or -1.
inline int makeTempFile(const std::string& stem, std::string& path)
{
    path = ::testing::TempDir() + stem + "-XXXXXX";
    return ::mkstemp(path.data());
}

// What the process writes to stdout or stderr between capture and captured, held in a file
// below the temporaries' folder (GoogleTest's own capture keeps it in /tmp).
class CapturedStream
{
public:
    void capture(int descriptor)
    {
        std::fflush(nullptr);
        target = descriptor;
        saved = ::dup(descriptor);
        const int file = makeTempFile("plexima-captured", path);
        ::dup2(file, descriptor);
        ::close(file);
    }
    std::string captured()
    {
        std::fflush(nullptr);
        ::dup2(saved, target);
        ::close(saved);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::unlink(path.c_str());
        return text;
    }

private:
    int target = -1;
    int saved = -1;
    std::string path;
};

inline CapturedStream& capturedStdout()
{
    static CapturedStream stream;
    return stream;
}
inline CapturedStream& capturedStderr()
{
    static CapturedStream stream;
    return stream;
}
inline void captureStdout() { capturedStdout().capture(STDOUT_FILENO); }
inline void captureStderr() { capturedStderr().capture(STDERR_FILENO); }
inline std::string getCapturedStdout() { return capturedStdout().captured(); }
inline std::string getCapturedStderr() { return capturedStderr().captured(); }

} // namespace testsupport

// Without FFmpeg's libraries (one of another major version, or a file that is no library) the
// decoder says so once, naming the library and the loader's reason, and a compressed file fails
// to open as before. The test runs itself as a child process with a placeholder libavformat
// first on the loader's path.

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "AudioTestFiles.h"
#include "OTLib/audiofile/OTAudioFiles.h"

using namespace audiotest;

namespace {

// Set in the child: the compressed file it opens.
constexpr const char* kChildFileVariable = "PLEXIMA_FFMPEG_CHILD_FILE";

// What the loader says about a library at that path: why it cannot be opened, or why the first
// call the decoder looks for is not in it.
std::string loaderReason(const std::string& library)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return dlerror();
    const bool found = dlsym(handle, "avformat_close_input") != nullptr;
    const std::string reason = found ? std::string() : dlerror();
    dlclose(handle);
    return reason;
}

// This test's program run again with only this test, the folder first on the loader's path and
// the file to open; its exit status and what it wrote to stderr.
std::pair<int, std::string> runChild(const std::string& libraryFolder, const std::string& file, const std::string& errPath)
{
    std::vector<std::string> env = {"LD_LIBRARY_PATH=" + libraryFolder, std::string(kChildFileVariable) + "=" + file};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                         "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const Bytes err = readBytes(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

class FFmpegMissing : public TempFolderTest {};

TEST_F(FFmpegMissing, TheNoticeNamesTheLibraryAndTheLoadersReasonOnce)
{
    if (const char* file = std::getenv(kChildFileVariable)) {
        // Two files opened, one notice.
        for (int i = 0; i < 2; ++i) {
            OTAudioFiles files;
            EXPECT_EQ(files.openFile(file, nullptr, 44100.0f), 0u);
        }
        return;
    }

    // A FLAC file of a sine, which decodes where FFmpeg is there.
    const std::string flac = path("sine.flac");
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 44100;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(flac.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    std::vector<double> sine(22050);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0);
    sf_writef_double(out, sine.data(), sf_count_t(sine.size()));
    sf_close(out);
    {
        OTAudioFiles files;
        ASSERT_EQ(files.openFile(flac.c_str(), nullptr, 44100.0f), 22050u);
    }

    const std::filesystem::path placeholder = PLEXIMA_AVFORMAT_PLACEHOLDER;
    const std::string soname = placeholder.filename().string();
    std::filesystem::create_directories(path("garbage"));
    {
        std::ofstream notALibrary(path("garbage/" + soname));
        notALibrary << "not a shared object\n";
    }
    struct Case {
        const char* what;
        std::string folder;
    };
    const Case cases[] = {{"a library without FFmpeg's calls", placeholder.parent_path().string()},
                          {"a file that is no library", path("garbage")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reason = loaderReason(c.folder + "/" + soname);
        ASSERT_FALSE(reason.empty());
        const auto [status, err] = runChild(c.folder, flac, path("stderr"));
        EXPECT_EQ(status, 0) << err;
        int notices = 0;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.find(soname) != std::string::npos) {
                ++notices;
                EXPECT_NE(line.find(reason), std::string::npos) << line << "\nexpected: " << reason;
            }
        EXPECT_EQ(notices, 1) << err;
    }
}

}  // namespace

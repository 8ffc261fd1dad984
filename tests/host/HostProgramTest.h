#pragma once
// plexima-host run as a program from a test: a fresh folder that holds a test's files and the
// settings of its runs (HOME), and the host started with an argument vector (no shell), its
// stdout and stderr caught (stdout also as a pipe the test reads), further descriptors opened or
// closed as a caller's shell would; a stereo WAV it wrote read back, a sine written for it.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostAudioFile.h"
#include "support/TempFolder.h"

extern char** environ;

namespace hosttest {

// A WAV file's bytes, but for the time of writing a float file's PEAK chunk holds (libsndfile's
// clock, which may pass a second between two writes of the same samples).
inline std::string wavBytesButPeakTime(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t chunk = 12; chunk + 8 <= bytes.size() && bytes.compare(chunk, 4, "data") != 0;) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + chunk + 4, sizeof(size));
        // PEAK: a version word, then the time stamp.
        if (bytes.compare(chunk, 4, "PEAK") == 0 && size >= 8 && chunk + 16 <= bytes.size())
            bytes.replace(chunk + 12, 4, 4, '\0');
        chunk += 8 + size + (size & 1u);
    }
    return bytes;
}

// Every signal whose default action ends the process and that another process may send, as
// `man 7 signal` lists them (two real-time signals stand for all), the faults' signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) sent too: the host takes each with its unfinished
// files and holds it off while a file is written over in place. SIGKILL cannot be taken; SIGXFSZ
// the host ignores, so that a write past the file size limit fails.
inline std::vector<int> stopSignals()
{
    return {SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,  SIGTERM,
            SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMAX,
            SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP, SIGSYS};
}

// The environment's entries that load library into the host before all else (and before what
// this process loads so).
inline std::vector<std::string> preloading(const char* library)
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    const char* options = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + std::string(library) + (preloaded && *preloaded ? ":" + std::string(preloaded) : ""),
            // A host built with AddressSanitizer would refuse a library loaded before its runtime.
            "ASAN_OPTIONS=" + (options && *options ? std::string(options) + ":" : std::string()) + "verify_asan_link_order=0"};
}

// Whether a host built with AddressSanitizer leaves the signal to the sanitizer, whose handler
// reports it and exits instead of taking it as a stop.
inline bool sanitizerTakes(int number)
{
#if defined(__SANITIZE_ADDRESS__)
    return number == SIGSEGV || number == SIGBUS || number == SIGFPE;
#else
    return number < 0;
#endif
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A descriptor a start sets up after standard output and error, as a shell's redirection does:
// the file opened on that number with the flags of open (3>file, >>log), or the number closed
// (an empty path: 2>&-, <&-).
struct CallerDescriptor {
    int number;
    std::string path;
    int flags = 0;
};

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::makeTempFolder("plexima-host");
        std::filesystem::create_directories(root + "/home/config");
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    // A name in the test's folder, or an absolute path as it stands.
    std::string path(const std::string& name) const { return name[0] == '/' ? name : root + "/" + name; }

    // Runs the host with an argument vector (no shell), stdout and stderr into files.
    Outcome run(std::vector<std::string> args) const { return finish(start(std::move(args))); }

    // Runs the host with its stdout a pipe this test reads: up to keep bytes, after which the
    // reading end is closed while the host may still be writing. The bytes read are the
    // outcome's out.
    Outcome runIntoPipe(std::vector<std::string> args, size_t keep = static_cast<size_t>(-1)) const
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return Outcome{};
        const pid_t pid = start(std::move(args), ends[1]);
        ::close(ends[1]);
        std::string bytes;
        char buffer[1 << 16];
        while (pid > 0 && bytes.size() < keep) {
            const ssize_t got = ::read(ends[0], buffer, std::min(sizeof(buffer), keep - bytes.size()));
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        ::close(ends[0]);
        Outcome outcome = finish(pid);
        outcome.out = bytes;
        return outcome;
    }

    // Starts the host (no shell) with an argument vector; stdout into the descriptor given or
    // a file, stderr into a file. The signals that end a process keep their default actions,
    // whatever the test runner ignores. The process id, or -1.
    pid_t start(std::vector<std::string> args, int outDescriptor = -1) const
    {
        args = commandLine(std::move(args));
        std::vector<std::string> env = hostEnvironment();
        std::vector<char*> argv = pointers(args), envp = pointers(env);

        const std::string outPath = root + "/stdout", errPath = root + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outDescriptor >= 0)
            posix_spawn_file_actions_adddup2(&actions, outDescriptor, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const CallerDescriptor& descriptor : descriptors) {
            if (descriptor.path.empty())
                posix_spawn_file_actions_addclose(&actions, descriptor.number);
            else
                posix_spawn_file_actions_addopen(&actions, descriptor.number, descriptor.path.c_str(), descriptor.flags, 0644);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int number : stopSignals())
            sigaddset(&defaults, number);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // Starts the host as start does (standard output and error into files, no further
    // descriptors), its process held before the host's program runs until a byte is written to
    // release (which the caller closes): the test knows the host's process id before the host
    // runs. The process id, or -1.
    pid_t startHeld(std::vector<std::string> args, int& release) const
    {
        args = commandLine(std::move(args));
        std::vector<std::string> env = hostEnvironment();
        std::vector<char*> argv = pointers(args), envp = pointers(env);
        const int out = ::open((root + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open((root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int ends[2] = {-1, -1};
        const std::vector<int> stops = stopSignals();
        const pid_t pid = out >= 0 && err >= 0 && ::pipe2(ends, O_CLOEXEC) == 0 ? ::fork() : -1;
        if (pid == 0) {
            // Only calls a forked child of a threaded process may make.
            struct sigaction fallback = {};
            fallback.sa_handler = SIG_DFL;
            for (int number : stops)
                ::sigaction(number, &fallback, nullptr);
            ::close(ends[1]);
            char go = 0;
            if (::dup2(out, 1) == 1 && ::dup2(err, 2) == 2 && ::read(ends[0], &go, 1) == 1)
                ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        for (int descriptor : {out, err, ends[0]})
            if (descriptor >= 0)
                ::close(descriptor);
        release = ends[1];
        return pid;
    }

    // Waits for a started host: its exit status (128 + the signal that ended it) and what it
    // wrote to the files of start.
    Outcome finish(pid_t pid) const
    {
        Outcome outcome;
        if (pid <= 0)
            return outcome;
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto slurp = [](const std::string& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        outcome.out = slurp(root + "/stdout");
        outcome.err = slurp(root + "/stderr");
        return outcome;
    }

    // A 16-bit stereo sine of the given seconds at 44.1 kHz, its peak a fraction of full scale.
    void writeSine(const std::string& name, double seconds, float peak = 0.5f)
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        const sf_count_t frames = static_cast<sf_count_t>(44100 * seconds);
        std::vector<float> samples(2 * static_cast<size_t>(frames));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = peak * std::sin(0.03f * static_cast<float>(i / 2));
        ASSERT_EQ(sf_writef_float(f, samples.data(), frames), frames);
        sf_close(f);
    }

    // The interleaved samples of a stereo WAV file (a failure when it cannot be read).
    std::vector<float> stereoSamples(const std::string& name) const
    {
        host::AudioReader reader;
        std::string error;
        std::vector<float> frames;
        if (!reader.open(path(name), error)) {
            ADD_FAILURE() << error;
            return frames;
        }
        frames.resize(2 * reader.frames());
        frames.resize(2 * reader.read(frames.data(), reader.frames()));
        return frames;
    }
    std::vector<float> leftChannel(const std::string& name) const
    {
        const std::vector<float> frames = stereoSamples(name);
        std::vector<float> left;
        for (size_t i = 0; i < frames.size(); i += 2)
            left.push_back(frames[i]);
        return left;
    }

    std::string root;
    // More NAME=VALUE entries for the host's environment.
    std::vector<std::string> environment;
    // What the starts hand over besides standard output and error (see CallerDescriptor).
    std::vector<CallerDescriptor> descriptors;
    // A program (with its arguments) the host is started through, such as one that runs it as
    // another user; none when empty.
    std::vector<std::string> launcher;

private:
    std::vector<std::string> commandLine(std::vector<std::string> args) const
    {
        args.insert(args.begin(), PLEXIMA_HOST_PROGRAM);
        args.insert(args.begin(), launcher.begin(), launcher.end());
        return args;
    }
    // A private HOME and configuration folder, the test's further entries; the sanitizers'
    // options pass through.
    std::vector<std::string> hostEnvironment() const
    {
        std::vector<std::string> env = {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home/config",
                                        "PATH=/usr/bin:/bin"};
        env.insert(env.end(), environment.begin(), environment.end());
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*e).rfind("UBSAN_OPTIONS=", 0) == 0)
                env.push_back(*e);
        return env;
    }
    // An execve-style vector of the strings, which must outlive it.
    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> vector;
        for (std::string& text : strings)
            vector.push_back(text.data());
        vector.push_back(nullptr);
        return vector;
    }
};

// While it lives, a process that ends by a signal leaves no core file (SIGQUIT's default action
// would leave one in the test's working folder).
class NoCoreFiles {
public:
    NoCoreFiles()
    {
        ::getrlimit(RLIMIT_CORE, &before);
        rlimit none = before;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &before); }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

private:
    rlimit before{};
};

}  // namespace hosttest

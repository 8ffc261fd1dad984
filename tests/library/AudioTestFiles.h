#pragma once
// Test support of the audio-file suites: a temporary folder per test, byte-level file access,
// libsndfile as the independent reader and writer, and the command-line tools (sox, ffmpeg)
// started with an argument vector.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "support/TempFolder.h"

extern char** environ;

namespace audiotest {

using Bytes = std::vector<uint8_t>;

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends text, or an integer of n bytes in the given byte order.
inline void putText(Bytes& b, const char* text)
{
    while (*text)
        b.push_back(uint8_t(*text++));
}
inline void putLE(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putBE(Bytes& b, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A WAV file of the given fmt fields around the sample bytes.
inline Bytes wavFile(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits,
                     const Bytes& samples)
{
    Bytes b;
    putText(b, "RIFF");
    putLE(b, 36 + samples.size(), 4);
    putText(b, "WAVEfmt ");
    putLE(b, 16, 4);
    putLE(b, tag, 2);
    putLE(b, channels, 2);
    putLE(b, rate, 4);
    putLE(b, rate * blockAlign, 4);
    putLE(b, blockAlign, 2);
    putLE(b, bits, 2);
    putText(b, "data");
    putLE(b, samples.size(), 4);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// An AIFF (or, with a compression type, AIFF-C) file around the sample bytes.
inline Bytes aiffFile(uint16_t channels, uint32_t frames, uint16_t bits, const Bytes& samples,
                      const char* compression = nullptr, const uint8_t* rate = nullptr)
{
    static const uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    Bytes comm;
    putLE(comm, 0, 0);
    putBE(comm, channels, 2);
    putBE(comm, frames, 4);
    putBE(comm, bits, 2);
    const uint8_t* r = rate ? rate : rate44100;
    comm.insert(comm.end(), r, r + 10);
    if (compression) {
        putText(comm, compression);
        comm.push_back(0);  // empty name, padded
        comm.push_back(0);
    }
    Bytes b;
    putText(b, "FORM");
    putBE(b, 4 + 8 + comm.size() + 16 + samples.size(), 4);
    putText(b, compression ? "AIFC" : "AIFF");
    putText(b, "COMM");
    putBE(b, comm.size(), 4);
    b.insert(b.end(), comm.begin(), comm.end());
    putText(b, "SSND");
    putBE(b, 8 + samples.size(), 4);
    putBE(b, 0, 8);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// Runs a program with arguments, its output going to outputPath (discarded unless given); the
// exit status, -1 when not started.
inline int runTool(const std::vector<std::string>& args, const std::string& outputPath = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program and answers the lines of its output, kept in outputPath. The cross-checks
// through these tools are part of the test, so a tool that cannot be started (scripts/deps.sh
// installs every one), exits with a status other than 0 or prints nothing is a test failure,
// never a check passed by default.
inline std::vector<std::string> toolOutputLines(const std::vector<std::string>& args, const std::string& outputPath)
{
    const int status = runTool(args, outputPath);
    if (status == -1) {
        ADD_FAILURE() << args[0] << " could not be started: scripts/deps.sh installs it";
        return {};
    }
    EXPECT_EQ(status, 0) << args[0] << " " << args.back();
    std::ifstream in(outputPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_FALSE(lines.empty()) << args[0] << " printed nothing for " << args.back();
    return lines;
}

inline bool haveTool(const char* name)
{
    return runTool({name, name == std::string("ffmpeg") ? "-version" : "--version"}) == 0;
}

// Interleaved frames as libsndfile reads them (normalised floats), with the file's info.
struct SndRead {
    bool ok = false;
    SF_INFO info{};
    std::vector<float> samples;
};
inline SndRead sndRead(const std::string& path)
{
    SndRead r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f)
        return r;
    r.samples.resize(size_t(r.info.frames * r.info.channels));
    r.ok = sf_readf_float(f, r.samples.data(), r.info.frames) == r.info.frames;
    sf_close(f);
    return r;
}

// Writes interleaved frames in the given format: 32-bit integers (full scale = the int
// range) or doubles (float and double formats take the values as they are).
inline sf_count_t sndWriteFrames(SNDFILE* f, const int* frames, sf_count_t n) { return sf_writef_int(f, frames, n); }
inline sf_count_t sndWriteFrames(SNDFILE* f, const double* frames, sf_count_t n)
{
    return sf_writef_double(f, frames, n);
}
template <class T>
bool sndWrite(const std::string& path, int format, int channels, int rate, const std::vector<T>& frames)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t n = sf_count_t(frames.size()) / channels;
    const bool ok = sndWriteFrames(f, frames.data(), n) == n;
    sf_close(f);
    return ok;
}

// A fresh folder below the folder for temporaries, removed after the test.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::makeTempFolder("plexima-audio");
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

}  // namespace audiotest

#include "PeerBench.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "HeapCheck.h"
#include "support/Signals.h"

extern char** environ;

namespace peer {

namespace {

constexpr size_t kFrames = static_cast<size_t>(kSeconds * kRate);

struct OwnedFile : TestFile {
    OwnedFile()
    {
        const std::vector<float> l = signals::noise(kFrames, 0.5, 21), r = signals::noise(kFrames, 0.5, 22);
        std::vector<int16_t> interleaved(2 * kFrames);
        left.resize(kFrames);
        right.resize(kFrames);
        for (size_t i = 0; i < kFrames; ++i) {
            interleaved[2 * i] = static_cast<int16_t>(l[i] * 32767.0f);
            interleaved[2 * i + 1] = static_cast<int16_t>(r[i] * 32767.0f);
            left[i] = interleaved[2 * i] / 32768.0f;
            right[i] = interleaved[2 * i + 1] / 32768.0f;
        }
        char pattern[] = "/tmp/plexima-peers-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        dir = pattern;
        if (writeWav(dir + "/in.wav", interleaved))
            path = dir + "/in.wav";
    }
    ~OwnedFile()
    {
        if (dir.empty())
            return;
        for (const char* name : {"/in.wav", "/out.wav"})
            std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }

    // A 16-bit stereo PCM WAV: RIFF header, fmt chunk, data chunk.
    static bool writeWav(const std::string& file, const std::vector<int16_t>& interleaved)
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr)
            return false;
        const auto dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
        auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        u32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
        std::fwrite("data", 1, 4, f);
        u32(dataBytes);
        const bool ok = std::fwrite(interleaved.data(), 2, interleaved.size(), f) == interleaved.size();
        return std::fclose(f) == 0 && ok;
    }
};

// CPU seconds (user and system) of one run of the program, with an argument vector and no
// shell; negative when it cannot start or fails.
double processSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The argument vector with IN and OUT replaced by the test file and an output beside it.
std::vector<std::string> resolve(std::vector<std::string> args)
{
    for (std::string& a : args) {
        if (a == "IN")
            a = testFile().path;
        else if (a == "OUT")
            a = testFile().dir + "/out.wav";
    }
    return args;
}

// What the effect costs beyond the copy: effect and copy runs alternate, so that both see the
// same load on a shared machine, and the median of the seven pairs' differences stands for the
// peer (one disturbed run moves a median less than a best or a mean). Negative when a run
// fails.
double medianBeyondCopy(const Peer& peer)
{
    std::vector<double> differences;
    for (int k = 0; k < 7; ++k) {
        const double effect = processSeconds(resolve(peer.effect)), copy = processSeconds(resolve(peer.copy));
        if (effect < 0.0 || copy < 0.0)
            return -1.0;
        differences.push_back(effect - copy);
    }
    std::sort(differences.begin(), differences.end());
    return differences[differences.size() / 2];
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

const TestFile& testFile()
{
    static const OwnedFile file;
    return file;
}

Peer sox(const std::string& name, std::vector<std::string> effect)
{
    Peer p{name, {"sox", "-V1", "IN", "OUT"}, {"sox", "-V1", "IN", "OUT"}};
    p.effect.insert(p.effect.end(), effect.begin(), effect.end());
    return p;
}

Peer calf(const std::string& name, const std::string& plugin, std::vector<std::string> options)
{
    // lv2file's own clipping scan would cost more than a light plug-in's work.
    Peer p{name, {"lv2file", "--ignore-clipping", "-i", "IN", "-o", "OUT"},
           {"lv2file", "--ignore-clipping", "-i", "IN", "-o", "OUT", "-p", "bypass:1",
            "http://calf.sourceforge.net/plugins/StereoTools"}};
    p.effect.insert(p.effect.end(), options.begin(), options.end());
    p.effect.push_back("http://calf.sourceforge.net/plugins/" + plugin);
    return p;
}

double peerSeconds(const Peer& peer)
{
    static std::map<std::pair<std::vector<std::string>, std::vector<std::string>>, double> measured;
    if (testFile().path.empty())
        return kAbsent;
    const auto key = std::make_pair(peer.effect, peer.copy);
    auto found = measured.find(key);
    if (found == measured.end())
        found = measured.emplace(key, medianBeyondCopy(peer)).first;
    const double beyond = found->second;
    if (beyond == -1.0)
        return kAbsent;
    return beyond > 0.0 ? beyond : kWithinNoise;
}

double fileSeconds(const FileProcess& process)
{
    const TestFile& file = testFile();
    std::vector<float> l = file.left, r = file.right;
    const double start = threadSeconds();
    process(l.data(), r.data(), l.size());
    const double spent = threadSeconds() - start;
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    return spent;
}

namespace {

FileProcess onBench(EngineBench& bench)
{
    return [&bench](float* left, float* right, size_t frames) { bench.process(left, right, frames); };
}

}  // namespace

double engineSeconds(EngineBench& bench)
{
    return fileSeconds(onBench(bench));
}

void compare(benchmark::State& state, const FileProcess& process, const std::vector<Peer>& peers)
{
    if (testFile().path.empty()) {
        state.SkipWithError("no temporary test file");
        return;
    }
    double ours = 0.0;
    int64_t passes = 0;
    for (auto _ : state) {
        ours += fileSeconds(process);
        ++passes;
    }
    ours /= static_cast<double>(std::max<int64_t>(passes, 1));
    state.counters["ours_s"] = ours;
    std::string absent, noise;
    for (const Peer& p : peers) {
        const double seconds = peerSeconds(p);
        if (seconds == kAbsent)
            absent += (absent.empty() ? "" : ", ") + p.name;
        else if (seconds == kWithinNoise)
            noise += (noise.empty() ? "" : ", ") + p.name;
        if (seconds < 0.0)
            continue;
        state.counters[p.name + "_s"] = seconds;
        state.counters[p.name + "_ratio"] = ours / seconds;
    }
    std::string label;
    if (!absent.empty())
        label = "peer not available: " + absent;
    if (!noise.empty())
        label += (label.empty() ? "" : "; ") + ("no cost above its copy: " + noise);
    if (!label.empty())
        state.SetLabel(label);
}

void compare(benchmark::State& state, EngineBench& bench, const std::vector<Peer>& peers)
{
    compare(state, onBench(bench), peers);
    checkAudioHeapCalls(state, bench);
}

}  // namespace peer

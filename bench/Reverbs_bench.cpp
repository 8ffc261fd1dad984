// The two reverbs against outside peers on the same ten-second stereo noise file: sox's
// "reverb" effect and, when installed, Calf's Reverb LV2 plug-in run through lv2file. Our
// engines run through the engine bench like a slot; each peer runs as its own program on the
// file (start-up and file input/output included). The counters give seconds per file and the
// ratio peer / ours (above 1: ours is faster).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr size_t kFrames = 10 * kRate;

// The test file's samples, 16-bit, as our engines see them too.
struct TestFile {
  std::vector<int16_t> interleaved;
  std::vector<float> left, right;
  std::string dir, input;

  TestFile() {
    const std::vector<float> l = signals::noise(kFrames, 0.5, 21), r = signals::noise(kFrames, 0.5, 22);
    interleaved.resize(2 * kFrames);
    left.resize(kFrames);
    right.resize(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
      interleaved[2 * i] = static_cast<int16_t>(l[i] * 32767.0f);
      interleaved[2 * i + 1] = static_cast<int16_t>(r[i] * 32767.0f);
      left[i] = interleaved[2 * i] / 32768.0f;
      right[i] = interleaved[2 * i + 1] / 32768.0f;
    }
    char pattern[] = "/tmp/plexima-reverbs-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    input = dir + "/in.wav";
    writeWav(input);
  }
  ~TestFile() {
    if (dir.empty()) return;
    for (const char* name : {"/in.wav", "/sox.wav", "/calf.wav"}) std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }

  void writeWav(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::fwrite(interleaved.data(), 2, interleaved.size(), f);
    std::fclose(f);
  }
};

TestFile& testFile() {
  static TestFile file;
  return file;
}

// Runs a program with an argument vector (no shell); seconds taken, or -1 when it failed.
double runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three runs.
double peerSeconds(const std::vector<std::string>& args) {
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    const double s = runProgram(args);
    if (s < 0.0) return -1.0;
    if (best < 0.0 || s < best) best = s;
  }
  return best;
}

double soxSeconds() {
  static const double s = peerSeconds({"sox", testFile().input, testFile().dir + "/sox.wav", "reverb", "50", "50", "100"});
  return s;
}

double calfSeconds() {
  static const double s = peerSeconds({"lv2file", "-i", testFile().input, "-o", testFile().dir + "/calf.wav",
                                       "http://calf.sourceforge.net/plugins/Reverb"});
  return s;
}

void reverbFile(benchmark::State& state, unsigned int type) {
  TestFile& file = testFile();
  if (file.dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const double sox = soxSeconds();
  const double calf = calfSeconds();
  EngineBench bench(static_cast<float>(kRate), 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  bench.switchOn();
  std::vector<float> l, r;
  double ours = 0.0;
  int64_t passes = 0;
  for (auto _ : state) {
    l = file.left;
    r = file.right;
    const auto start = std::chrono::steady_clock::now();
    bench.process(l, r);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(l.data());
    ++passes;
  }
  const double perFile = ours / static_cast<double>(passes);
  state.counters["s_per_file"] = perFile;
  state.counters["sox_s"] = sox;
  if (sox > 0.0) state.counters["sox_ratio"] = sox / perFile;
  if (calf > 0.0) {
    state.counters["calf_s"] = calf;
    state.counters["calf_ratio"] = calf / perFile;
  } else {
    state.SetLabel("Calf reverb not available (lv2file or calf-plugins missing)");
  }
  checkAudioHeapCalls(state, bench);
}

BENCHMARK_CAPTURE(reverbFile, Reverb, FX_REVERB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(reverbFile, FreezeVerb, FX_FREEZEVERB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

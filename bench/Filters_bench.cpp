// The filter engines (Filter, Vowel Filter, Filter Pattern, Phaser, Flanger) next to the
// closest outside peers, sox's lowpass, bandpass, phaser and flanger, on the same ten seconds
// of noise written to a WAV file. Each engine is driven like a slot (one control tick per
// 64-sample block); sox is timed as a whole process, started with an argument vector, so its
// figure includes process start and file input and output (compare against the sox "copy"
// run, which does no filtering).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "HeapCheck.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

extern char** environ;

namespace {

constexpr float kRate = 44100.0f;
constexpr size_t kSeconds = 10;
constexpr size_t kFrames = static_cast<size_t>(kRate) * kSeconds;

const std::vector<float>& inputNoise() {
  static const std::vector<float> noise = signals::noise(kFrames, 0.5, 4242);
  return noise;
}

// Engine over the whole file, 64 samples per block, both channels.
void engineFile(benchmark::State& state, unsigned int type, int attribute0) {
  EngineBench bench(kRate, 120.0);
  if (!bench.create(type)) {
    state.SkipWithError("no engine");
    return;
  }
  bench.effect()->setAttribute(0, attribute0);
  for (unsigned int i = 0; i < 4; ++i) bench.setParameter(i, 0.6f);
  bench.setSubBlockSizes({64});
  bench.switchOn();
  std::vector<float> l(kFrames), r(kFrames);
  for (auto _ : state) {
    l = inputNoise();
    r = inputNoise();
    bench.process(l.data(), r.data(), kFrames);
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds,
                                                  benchmark::Counter::kIsRate);
  checkAudioHeapCalls(state, bench);
}

std::string& inputPath() {
  static std::string path;
  return path;
}

void removeInputFile() {
  if (!inputPath().empty()) std::remove(inputPath().c_str());
}

// Writes the stereo input file once (removed at exit); empty path when it cannot.
std::string inputFile() {
  static const bool written = [] {
    char name[] = "/tmp/plexima-filters-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    const std::string wav = std::string(name) + ".wav";
    std::rename(name, wav.c_str());
    // A plain 32-bit float stereo WAV: RIFF header, fmt chunk (format 3), data chunk.
    std::FILE* f = std::fopen(wav.c_str(), "wb");
    if (f == nullptr) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(kFrames * 2 * sizeof(float));
    auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    put32(38 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(18);
    put16(3);  // IEEE float
    put16(2);
    put32(static_cast<uint32_t>(kRate));
    put32(static_cast<uint32_t>(kRate) * 8);
    put16(8);
    put16(32);
    put16(0);  // no extension
    std::fwrite("data", 1, 4, f);
    put32(dataBytes);
    std::vector<float> frames(kFrames * 2);
    for (size_t i = 0; i < kFrames; ++i) frames[2 * i] = frames[2 * i + 1] = inputNoise()[i];
    std::fwrite(frames.data(), sizeof(float), frames.size(), f);
    std::fclose(f);
    inputPath() = wav;
    std::atexit(removeInputFile);
    return true;
  }();
  return written ? inputPath() : std::string();
}

// Runs sox with an argument vector (no shell); true when it exited with 0.
bool runSox(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("sox"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void soxFile(benchmark::State& state, std::vector<std::string> effect) {
  const std::string in = inputFile();
  if (in.empty()) {
    state.SkipWithError("no input file");
    return;
  }
  const std::string out = in + ".out.wav";
  std::vector<std::string> args = {"-V1", in, out};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : state) {
    if (!runSox(args)) {
      state.SkipWithError("sox did not run");
      break;
    }
  }
  std::remove(out.c_str());
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds,
                                                  benchmark::Counter::kIsRate);
}

const bool registered = [] {
  struct Engine {
    const char* name;
    unsigned int type;
    int attribute0;
  };
  const Engine engines[] = {
      {"Filter/Lowpass", FX_FILTER, 2},         {"Filter/24dB LP", FX_FILTER, 8},
      {"Filter/24dB BP", FX_FILTER, 11},        {"Filter/Comb", FX_FILTER, 3},
      {"Vowel Filter/Bandpass", FX_VOWEL_FILTER, 2}, {"Vowel Filter/Comp", FX_VOWEL_FILTER, 3},
      {"Filter Pattern/Var1", FX_FILTER_PATTERN, 0}, {"Phaser/3 Stages", FX_PHASER, 0},
      {"Phaser/8 Stages", FX_PHASER, 5},        {"Flanger", FX_FLANGER, 0},
  };
  for (const Engine& e : engines)
    benchmark::RegisterBenchmark((std::string("Filters10s/Engine/") + e.name).c_str(), engineFile, e.type,
                                 e.attribute0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  const std::vector<std::pair<const char*, std::vector<std::string>>> soxRuns = {
      {"copy", {}},
      {"lowpass", {"lowpass", "2000"}},
      {"lowpass 24dB", {"lowpass", "2000", "lowpass", "2000"}},
      {"bandpass", {"bandpass", "2000", "1q"}},
      {"phaser", {"phaser", "0.8", "0.74", "3", "0.4", "0.5", "-t"}},
      {"flanger", {"flanger"}},
  };
  for (const auto& [name, effect] : soxRuns)
    benchmark::RegisterBenchmark((std::string("Filters10s/sox/") + name).c_str(), soxFile, effect)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  return true;
}();

}  // namespace

#pragma once
// Our engines against outside programs on one and the same file. A peer is timed as a whole
// process on the file less that program's own copy-only run (its start-up and file input and
// output cancel out); our engine is timed in-process on the same audio, driven like a slot.
// Both figures are CPU seconds for the whole file, and the benchmark's counters carry
// ours_s, peer_s and ratio = ours / peer (below 1: ours costs less). Peers are optional: a
// missing program leaves the figure out and says so in the label.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/EngineBench.h"


namespace peer {

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;

// A minute of stereo 16-bit noise written once per run (removed at exit), long enough for a
// peer's work to stand clear of its start-up; the samples as our engines see them beside it. Empty path when no temporary file could be written.
struct TestFile {
    std::string path;
    std::string dir;
    std::vector<float> left, right;
};
const TestFile& testFile();

// An outside program's run of the effect and its copy-only run, as argument vectors with IN
// and OUT standing for the files.
struct Peer {
    std::string name;
    std::vector<std::string> effect;
    std::vector<std::string> copy;
};

// sox IN OUT EFFECT..., against sox IN OUT.
Peer sox(const std::string& name, std::vector<std::string> effect);
// A Calf LV2 plug-in run through lv2file with further lv2file options (controls, port
// connections), against lv2file running a light Calf plug-in bypassed.
Peer calf(const std::string& name, const std::string& plugin, std::vector<std::string> options = {});

// CPU seconds the peer spends on the file beyond its copy (the median difference of seven
// alternating pairs of runs, measured once per run of the suite); kAbsent when the program is
// missing or fails, kWithinNoise when the effect cost no more than the copy.
constexpr double kAbsent = -1.0;
constexpr double kWithinNoise = -2.0;
double peerSeconds(const Peer& peer);

// CPU seconds of one call of process(left, right, frames) on copies of the whole test file's
// samples, in place.
using FileProcess = std::function<void(float* left, float* right, size_t frames)>;
double fileSeconds(const FileProcess& process);
// Our engine's CPU seconds for the whole test file.
double engineSeconds(EngineBench& bench);

// Times process on the file in the benchmark's loop, then sets ours_s, and for each peer
// <name>_s and <name>_ratio (ours / peer); a label names the peers that are absent or too
// cheap to tell from their copy.
void compare(benchmark::State& state, const FileProcess& process, const std::vector<Peer>& peers);
// The same for an engine on its bench; fails the benchmark when the engine's audio calls
// touched the heap.
void compare(benchmark::State& state, EngineBench& bench, const std::vector<Peer>& peers);

}  // namespace peer

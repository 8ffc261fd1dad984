#pragma once
// Our engines against outside programs on one and the same minute of stereo noise, each figure
// named after the method that gave it:
//   ours_s          our engine in-process on the file's samples, driven like a slot, on the same
//                   64-frame blocks copied out of the file as the in-process peer, less the same
//                   loop with an idle engine in its place (the bench's copies and bookkeeping, as
//                   the peers' figures leave out their host's); ours_gross_s without that
//   ours_slot_s     the same engine inside a slot of the plug-in (framework, ramps, mix), whole
//   <peer>_s        the peer as a whole process on the file less the same program's copy-only
//                   run (sox with -D on both, so that no dither counts as effect work; lv2file
//                   against a light Calf plug-in bypassed): start-up and file input and output
//                   cancel out
//   <peer>_lv2_s    a Calf peer in this process through lilv on the same 64-frame stereo blocks
//                   of the same samples as ours, less a bypassed Calf plug-in on those blocks
// All are CPU seconds for the whole file; <peer>_ratio and <peer>_lv2_ratio are ours / peer
// (below 1: ours costs less), and each figure's <name>_iqr its interquartile range over its
// runs as a fraction of its median. Peers are optional: a missing program (or lilv, at build
// time) leaves the figure out and the label says so.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/EngineBench.h"

namespace peer {

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;

// A minute of stereo 16-bit noise written once per run (removed at exit), long enough for a
// peer's work to stand clear of its start-up; the samples as our engines see them beside it.
// Empty path when no temporary file could be written.
struct TestFile {
    std::string path;
    std::string dir;
    std::vector<float> left, right;
};
const TestFile& testFile();

constexpr size_t kBlock = 64;

// An outside program's run of the effect and its copy-only run, as argument vectors with IN
// and OUT standing for the files. A Calf peer also names its plug-in for the in-process run:
// the URI, the control values lv2file is given (-p SYMBOL:VALUE) and which file channel feeds
// which audio input (-c CHANNEL:SYMBOL; without any, the inputs take the channels in order).
struct Peer {
    std::string name;
    std::vector<std::string> effect;
    std::vector<std::string> copy;
    std::string plugin;
    std::vector<std::pair<std::string, float>> controls;
    std::vector<std::pair<int, std::string>> inputs;
};

// sox -D IN OUT EFFECT..., against sox -D IN OUT.
Peer sox(const std::string& name, std::vector<std::string> effect);
// A Calf LV2 plug-in run through lv2file with further lv2file options (controls, port
// connections), against lv2file running a light Calf plug-in bypassed.
Peer calf(const std::string& name, const std::string& plugin, std::vector<std::string> options = {});

// A figure from several runs: the median and the interquartile range as a fraction of it.
struct Figure {
    double seconds = 0.0;
    double iqr = 0.0;
};
Figure figureOf(std::vector<double> runs);

// CPU seconds the peer spends on the file beyond its copy (the median difference of seven
// alternating pairs of runs, measured once per run of the suite), with its spread; kAbsent
// when the program is missing or fails, kWithinNoise when the effect cost no more than the copy.
constexpr double kAbsent = -1.0;
constexpr double kWithinNoise = -2.0;
Figure peerFigure(const Peer& peer);
// CPU seconds a Calf peer spends in this process on the file's samples in 64-frame blocks
// (measured once per run of the suite, seven alternating pairs): net, beyond a bypassed Calf
// plug-in on the same blocks (kAbsent without lilv, for a peer that is no Calf plug-in or one
// that cannot be loaded; kWithinNoise as above); gross, the plug-in's whole cost; and the
// bypassed plug-in's alone. A bypassed Calf plug-in still runs its wrapper and meters: that
// part is taken off like lv2file's copy run, and gross shows it.
struct InProcess {
    Figure net, gross, bypassed;
};
InProcess inProcessFigures(const Peer& peer);

// Parameter motion during a file: called before each 64-frame block with the block's index
// and a setter of the engine's parameters (index, value 0..1). Empty: the parameters hold.
using ParameterSetter = std::function<void(unsigned int index, float value)>;
using Sweep = std::function<void(size_t block, const ParameterSetter& set)>;

// One block of the test file (block is its index, frames at most kBlock), in place.
using BlockProcess = std::function<void(size_t block, float* left, float* right, size_t frames)>;
// CPU seconds of process over the whole test file, each block first copied out of the file into
// a pair of kBlock buffers, as the in-process peers get their blocks.
double blockSeconds(const BlockProcess& process);

// Times process on the file in the benchmark's loop, each pass paired with a pass of reference
// (the same work less the effect's), then sets ours_s (the median difference), ours_gross_s, for
// each peer <name>_s and <name>_ratio (ours / peer), and for a Calf peer also <name>_lv2_s,
// <name>_lv2_ratio and <name>_lv2_gross_s; the label names the methods, and the peers that are
// absent or too cheap to tell from their copy.
void compare(benchmark::State& state, const BlockProcess& process, const BlockProcess& reference,
             const std::vector<Peer>& peers);
// The same for an engine on its bench, against an idle engine on a bench like it (same rate,
// tempo and sub-blocks); also gives ours_slot_s: an engine of the bench's type, attributes and
// parameters inside a slot, fully wet. With a sweep, the engine and the slot move their
// parameters block by block (the idle engine runs without: the sweep's own work counts as ours,
// as a peer's modulation counts as the peer's). Fails the benchmark when the engine's audio calls
// touched the heap.
void compare(benchmark::State& state, EngineBench& bench, const std::vector<Peer>& peers, const Sweep& sweep = {});

}  // namespace peer

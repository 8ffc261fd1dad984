#include "PeerBench.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#if defined(PLEXIMA_HAVE_LILV)
#include <lilv/lilv.h>
#endif

#include "BenchSlotOwner.h"
#include "HeapCheck.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "engine/KnobEngine.h"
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

// What the effect costs beyond the copy, run by run: effect and copy runs alternate, so that
// both see the same load on a shared machine, and the median of the seven pairs' differences
// stands for the peer (one disturbed run moves a median less than a best or a mean). Empty
// when a run fails.
std::vector<double> differencesBeyondCopy(const Peer& peer)
{
    std::vector<double> differences;
    for (int k = 0; k < 7; ++k) {
        const double effect = processSeconds(resolve(peer.effect)), copy = processSeconds(resolve(peer.copy));
        if (effect < 0.0 || copy < 0.0)
            return {};
        differences.push_back(effect - copy);
    }
    return differences;
}

// A peer's figure from its runs' differences: kAbsent for none, kWithinNoise when the effect
// cost no more than its reference.
Figure beyondReference(const std::vector<double>& differences)
{
    if (differences.empty())
        return {kAbsent, 0.0};
    const Figure figure = figureOf(differences);
    return figure.seconds > 0.0 ? figure : Figure{kWithinNoise, 0.0};
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of process over the file's whole blocks, each copied into left and right (kBlock
// floats each) first: the same blocks of the same samples for ours and the in-process peers.
double blocksInto(float* left, float* right, const BlockProcess& process)
{
    const TestFile& file = testFile();
    const size_t frames = file.left.size() - file.left.size() % kBlock;
    const double start = threadSeconds();
    for (size_t at = 0, block = 0; at < frames; at += kBlock, ++block) {
        std::memcpy(left, file.left.data() + at, kBlock * sizeof(float));
        std::memcpy(right, file.right.data() + at, kBlock * sizeof(float));
        process(block, left, right, kBlock);
    }
    const double spent = threadSeconds() - start;
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    return spent;
}

}  // namespace

const TestFile& testFile()
{
    static const OwnedFile file;
    return file;
}

Peer sox(const std::string& name, std::vector<std::string> effect)
{
    // -D on both runs: sox dithers a 16-bit output whenever an effect ran and never for a plain
    // copy, so the dither would count as the effect's work.
    Peer p{name, {"sox", "-V1", "-D", "IN", "OUT"}, {"sox", "-V1", "-D", "IN", "OUT"}, {}, {}, {}};
    p.effect.insert(p.effect.end(), effect.begin(), effect.end());
    return p;
}

Peer calf(const std::string& name, const std::string& plugin, std::vector<std::string> options)
{
    // lv2file's own clipping scan would cost more than a light plug-in's work.
    Peer p{name,
           {"lv2file", "--ignore-clipping", "-i", "IN", "-o", "OUT"},
           {"lv2file", "--ignore-clipping", "-i", "IN", "-o", "OUT", "-p", "bypass:1",
            "http://calf.sourceforge.net/plugins/StereoTools"},
           "http://calf.sourceforge.net/plugins/" + plugin,
           {},
           {}};
    for (size_t i = 0; i + 1 < options.size(); i += 2) {
        const std::string& value = options[i + 1];
        const size_t colon = value.find(':');
        if (colon == std::string::npos)
            continue;
        if (options[i] == "-p")
            p.controls.emplace_back(value.substr(0, colon), std::strtof(value.c_str() + colon + 1, nullptr));
        else if (options[i] == "-c")
            p.inputs.emplace_back(std::atoi(value.substr(0, colon).c_str()), value.substr(colon + 1));
    }
    p.effect.insert(p.effect.end(), options.begin(), options.end());
    p.effect.push_back(p.plugin);
    return p;
}

Figure figureOf(std::vector<double> runs)
{
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    const double median = n % 2 ? runs[n / 2] : 0.5 * (runs[n / 2 - 1] + runs[n / 2]);
    const double iqr = runs[(3 * n) / 4] - runs[n / 4];
    return {median, median != 0.0 ? std::fabs(iqr / median) : 0.0};
}

Figure peerFigure(const Peer& peer)
{
    static std::map<std::pair<std::vector<std::string>, std::vector<std::string>>, Figure> measured;
    if (testFile().path.empty())
        return {kAbsent, 0.0};
    const auto key = std::make_pair(peer.effect, peer.copy);
    auto found = measured.find(key);
    if (found == measured.end())
        found = measured.emplace(key, beyondReference(differencesBeyondCopy(peer))).first;
    return found->second;
}

namespace {

#if defined(PLEXIMA_HAVE_LILV)

// Every LV2 bundle of the system (LV2_PATH when set), loaded once.
class Lv2World {
public:
    Lv2World()
        : world(lilv_world_new()),
          audio(lilv_new_uri(world, LILV_URI_AUDIO_PORT)),
          control(lilv_new_uri(world, LILV_URI_CONTROL_PORT)),
          input(lilv_new_uri(world, LILV_URI_INPUT_PORT))
    {
        lilv_world_load_all(world);
    }
    ~Lv2World()
    {
        for (LilvNode* node : {audio, control, input})
            lilv_node_free(node);
        lilv_world_free(world);
    }
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* const world;
    LilvNode* const audio;
    LilvNode* const control;
    LilvNode* const input;
};

Lv2World& lv2World()
{
    static Lv2World world;
    return world;
}

// One running instance of a peer's plug-in at the file's rate, every port connected: the audio
// inputs to the block of the file channel they take (or to silence), the audio outputs to
// scratch blocks, the controls to their defaults and the peer's values, anything else (event
// ports) to nothing, which the Calf plug-ins accept.
class Lv2Instance {
public:
    explicit Lv2Instance(const Peer& peer)
    {
        Lv2World& w = lv2World();
        LilvNode* uri = lilv_new_uri(w.world, peer.plugin.c_str());
        const LilvPlugin* plugin = uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.world), uri) : nullptr;
        lilv_node_free(uri);
        if (plugin == nullptr)
            return;
        instance = lilv_plugin_instantiate(plugin, kRate, nullptr);
        if (instance == nullptr)
            return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        std::vector<float> minimum(ports), maximum(ports), defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
        controls.assign(ports, 0.0f);
        outputs.assign(ports, std::vector<float>(kBlock));
        int nextChannel = 0;
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            const bool isInput = lilv_port_is_a(plugin, port, w.input);
            void* to = nullptr;
            if (lilv_port_is_a(plugin, port, w.audio)) {
                if (!isInput) {
                    to = outputs[i].data();
                } else {
                    int channel = peer.inputs.empty() ? ++nextChannel : 0;
                    for (const auto& [fileChannel, name] : peer.inputs)
                        if (name == symbol)
                            channel = fileChannel;
                    to = channel == 1 ? left : channel == 2 ? right : silence;
                }
            } else if (lilv_port_is_a(plugin, port, w.control)) {
                controls[i] = std::isnan(defaults[i]) ? (std::isnan(minimum[i]) ? 0.0f : minimum[i]) : defaults[i];
                for (const auto& [name, value] : peer.controls)
                    if (isInput && name == symbol)
                        controls[i] = value;
                to = &controls[i];
            }
            lilv_instance_connect_port(instance, i, to);
        }
        lilv_instance_activate(instance);
    }
    ~Lv2Instance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool ready() const { return instance != nullptr; }

    // CPU seconds of the whole file in 64-frame blocks, each copied into the input blocks.
    double fileSeconds()
    {
        const double spent =
            blocksInto(left, right, [this](size_t, float*, float*, size_t frames) { lilv_instance_run(instance, static_cast<uint32_t>(frames)); });
        benchmark::DoNotOptimize(outputs.data());
        return spent;
    }

private:
    LilvInstance* instance = nullptr;
    float left[kBlock] = {};
    float right[kBlock] = {};
    float silence[kBlock] = {};
    std::vector<float> controls;
    std::vector<std::vector<float>> outputs;
};

// The in-process counterpart of differencesBeyondCopy: the peer's plug-in and the bypassed
// one of its copy run, each once through the file unmeasured (first touches of their memory),
// then seven alternating pairs; the runs of each in turn.
std::pair<std::vector<double>, std::vector<double>> inProcessRuns(const Peer& peer)
{
    Lv2Instance effect(peer), copy(calf("", "StereoTools", {"-p", "bypass:1"}));
    if (!effect.ready() || !copy.ready())
        return {};
    effect.fileSeconds();
    copy.fileSeconds();
    std::vector<double> effectRuns, copyRuns;
    for (int k = 0; k < 7; ++k) {
        effectRuns.push_back(effect.fileSeconds());
        copyRuns.push_back(copy.fileSeconds());
    }
    return {effectRuns, copyRuns};
}

#else

std::pair<std::vector<double>, std::vector<double>> inProcessRuns(const Peer&)
{
    return {};
}

#endif

}  // namespace

InProcess inProcessFigures(const Peer& peer)
{
    static std::map<std::tuple<std::string, std::vector<std::pair<std::string, float>>, std::vector<std::pair<int, std::string>>>,
                    InProcess>
        measured;
    const InProcess absent{{kAbsent, 0.0}, {kAbsent, 0.0}, {kAbsent, 0.0}};
    if (peer.plugin.empty() || testFile().path.empty())
        return absent;
    const auto key = std::make_tuple(peer.plugin, peer.controls, peer.inputs);
    auto found = measured.find(key);
    if (found == measured.end()) {
        const auto [effect, copy] = inProcessRuns(peer);
        InProcess figures = absent;
        if (!effect.empty()) {
            std::vector<double> differences;
            for (size_t k = 0; k < effect.size(); ++k)
                differences.push_back(effect[k] - copy[k]);
            figures = {beyondReference(differences), figureOf(effect), figureOf(copy)};
        }
        found = measured.emplace(key, figures).first;
    }
    return found->second;
}

double blockSeconds(const BlockProcess& process)
{
    alignas(64) float left[kBlock], right[kBlock];
    return blocksInto(left, right, process);
}

namespace {

// A slot running an engine of the bench's type with the bench engine's attributes, and its
// parameters as the slot's own four with no knob or modulator share, fully wet.
class PeerSlot {
public:
    explicit PeerSlot(EngineBench& bench)
    {
        const OTEffect* model = bench.effect();
        sys.setSampleRate(bench.info().sampleRate);
        sys.setTempo(bench.info().tempo);
        sys.setCRate(EngineBench::kControlRate);
        slot.bindSettings(params, mods, &knob);
        slot.init(&sys, &owner, 0, model->type);
        OTEffect* engine = slot.getEffect();
        if (engine == nullptr || engine->type != model->type)
            return;
        // The engines answer 0 for an attribute they do not have and ignore setting it.
        for (int i = 0; i < 16; ++i)
            if (engine->getAttribute(i) != model->getAttribute(i))
                engine->setAttribute(i, model->getAttribute(i));
        if (engine->getEffectAttribute() != model->getEffectAttribute())
            engine->setEffectAttribute(model->getEffectAttribute());
        for (unsigned int i = 0; i < 4; ++i) {
            params[KnobEngine::kParam1 + i] = bench.parameter(i);
            params[KnobEngine::kParam1KnobAmt + i] = 0.5f;
        }
        params[KnobEngine::kDryWet] = 1.0f;
        params[KnobEngine::kDryWetKnobAmt] = 0.5f;
        params[KnobEngine::kBypass] = 0.0f;
        for (float& m : mods)
            m = 0.0f;
        slot.updateAllFXKnobAmounts();
        slot.calcallbehaviors(knob);
        slot.updateFromGui();
        slot.turnOn();
        slot.runLevel = 1.0f;
        running = true;
    }
    ~PeerSlot() { slot.deinit(); }
    PeerSlot(const PeerSlot&) = delete;
    PeerSlot& operator=(const PeerSlot&) = delete;

    bool ready() const { return running; }

    void process(size_t block, float* left, float* right, size_t frames, const Sweep& sweep)
    {
        if (sweep)
            sweep(block, set);
        slot.blockprocess(left, right, static_cast<int>(frames));
    }

private:
    OTBPMChangeManager listeners;
    OTSystemInfo sys{1, nullptr, &listeners, nullptr};
    BenchSlotOwner owner;
    float params[KnobEngine::kNumSlotParams] = {};
    float mods[KnobEngine::kNumModAmounts] = {};
    float knob = 0.5f;
    KnobEngine slot;
    bool running = false;
    const ParameterSetter set = [this](unsigned int index, float value) {
        if (index < 4)
            params[KnobEngine::kParam1 + index] = value;
        slot.updateFromGui();
    };
};

// Ours in a slot: the file five times, after one pass unmeasured.
Figure slotFigure(EngineBench& bench, const Sweep& sweep)
{
    PeerSlot slot(bench);
    if (!slot.ready())
        return {kAbsent, 0.0};
    const BlockProcess process = [&](size_t block, float* left, float* right, size_t frames) {
        slot.process(block, left, right, frames, sweep);
    };
    blockSeconds(process);
    std::vector<double> runs;
    for (int k = 0; k < 5; ++k)
        runs.push_back(blockSeconds(process));
    return figureOf(runs);
}

std::string listed(const std::string& list, const std::string& name)
{
    return list + (list.empty() ? "" : ", ") + name;
}

// Times process in the benchmark's loop, each pass followed by one of reference, and sets ours_s
// and the peers' counters; ours_slot_s when a slot figure is given. referenceText says what the
// reference runs.
void compareFigures(benchmark::State& state, const BlockProcess& process, const BlockProcess& reference,
                    const std::string& referenceText, const std::vector<Peer>& peers, const Figure* slot)
{
    if (testFile().path.empty()) {
        state.SkipWithError("no temporary test file");
        return;
    }
    // One pass of each unmeasured (first touches of their memory), then pairs, so that both see
    // the same load on a shared machine.
    blockSeconds(process);
    blockSeconds(reference);
    std::vector<double> gross, differences;
    const auto pair = [&] {
        gross.push_back(blockSeconds(process));
        differences.push_back(gross.back() - blockSeconds(reference));
    };
    for (auto _ : state)
        pair();
    // At least five pairs for the median and its spread, also where the entry runs once.
    while (gross.size() < 5)
        pair();
    const Figure ours = beyondReference(differences);
    if (ours.seconds < 0.0) {
        state.SkipWithError("ours cost no more than its reference");
        return;
    }
    state.counters["ours_s"] = ours.seconds;
    state.counters["ours_iqr"] = ours.iqr;
    state.counters["ours_gross_s"] = figureOf(gross).seconds;
    std::string methods = "ours: in-process, 64-frame blocks, less " + referenceText;
    if (slot != nullptr && slot->seconds > 0.0) {
        state.counters["ours_slot_s"] = slot->seconds;
        state.counters["ours_slot_iqr"] = slot->iqr;
        methods += "; ours_slot: in a slot";
    }
    std::string absent, noise;
    auto report = [&](const std::string& name, const Figure& figure) {
        if (figure.seconds == kAbsent)
            absent = listed(absent, name);
        else if (figure.seconds == kWithinNoise)
            noise = listed(noise, name);
        if (figure.seconds < 0.0)
            return;
        state.counters[name + "_s"] = figure.seconds;
        state.counters[name + "_iqr"] = figure.iqr;
        state.counters[name + "_ratio"] = ours.seconds / figure.seconds;
    };
    for (const Peer& p : peers) {
        const bool isSox = p.effect.front() == "sox";
        methods += "; " + p.name + ": whole " + p.effect.front() + " process less " +
                   (isSox ? "its copy (-D on both)" : "a bypassed plug-in");
        report(p.name, peerFigure(p));
        if (!p.plugin.empty()) {
            methods += "; " + p.name + "_lv2: lilv in-process, 64-frame blocks, less a bypassed plug-in";
            const InProcess figures = inProcessFigures(p);
            report(p.name + "_lv2", figures.net);
            if (figures.gross.seconds > 0.0)
                state.counters[p.name + "_lv2_gross_s"] = figures.gross.seconds;
        }
    }
    std::string label = methods;
    if (!absent.empty())
        label += " | not available: " + absent;
    if (!noise.empty())
        label += " | no cost above the reference: " + noise;
    state.SetLabel(label);
}

}  // namespace

void compare(benchmark::State& state, const BlockProcess& process, const BlockProcess& reference,
             const std::vector<Peer>& peers)
{
    compareFigures(state, process, reference, "the same loop without the engine", peers, nullptr);
}

namespace {

// Leaves the bench's copy of the input as its wet signal, as a bypassed plug-in leaves its input.
class IdleEngine : public OTEffect {
public:
    IdleEngine(int type, OTSystemInfo& info) : OTEffect(type, 4, info, nullptr) {}
};

}  // namespace

void compare(benchmark::State& state, EngineBench& bench, const std::vector<Peer>& peers, const Sweep& sweep)
{
    const ParameterSetter set = [&bench](unsigned int index, float value) { bench.setParameter(index, value); };
    const BlockProcess process = [&](size_t block, float* left, float* right, size_t frames) {
        if (sweep)
            sweep(block, set);
        bench.process(left, right, frames);
    };
    EngineBench idle(bench.info().sampleRate, bench.info().tempo);
    idle.adopt(new IdleEngine(bench.effect()->type, idle.info()));
    idle.setSubBlockSizes(bench.subBlockSizes());
    idle.switchOn();
    const BlockProcess reference = [&idle](size_t, float* left, float* right, size_t frames) { idle.process(left, right, frames); };
    const Figure slot = slotFigure(bench, sweep);
    compareFigures(state, process, reference, "an idle engine on the same bench", peers, &slot);
    checkAudioHeapCalls(state, bench);
}

}  // namespace peer

// plexima-host render: audio files (or the built-in demo) rendered through the plug-in as a host
// would: an instance of the matching component, state or preset, slot engines switched through
// the plug-in's own slot switching, automation, MIDI and transport, processed on a dedicated
// audio thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "HostArguments.h"
#include "HostAudioFile.h"
#include "HostCommands.h"
#include "HostDemo.h"
#include "HostMidiList.h"
#include "HostSession.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAX_CEffectParameters.h"

namespace host {

namespace {

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: plexima-host render [IN.wav] OUT.wav [options]\n"
                 "  Renders IN.wav through a mono or stereo instance (by the input's channels). Without\n"
                 "  IN.wav it renders the built-in demo groove through a demo setting.\n"
                 "options:\n"
                 "  --mono                 use the mono component (a stereo input is mixed down)\n"
                 "  --state FILE           load a saved state chunk first\n"
                 "  --preset FILE.otpg     load a whole-plug-in preset first\n"
                 "  --effect SLOT=NAME     switch slot 1..8 to the named engine of the effect menu (repeatable)\n"
                 "  --set INDEX=VALUE[@S]  set parameter 0..251 to 0..1, at S seconds for automation (repeatable)\n"
                 "  --midi FILE            timed MIDI: lines of 'SECONDS STATUS DATA1 [DATA2]' in hex\n"
                 "  --tempo BPM            transport tempo, 45..500 (default 120)\n"
                 "  --sample-rate HZ       rate of the demo, 22050..192000 (default 44100)\n"
                 "  --seconds S            length of the demo, 1..600 (default 8)\n"
                 "  --block N              samples per process call, 1..8192 (default 512)\n"
                 "  --bypass               render with the master bypass on\n"
                 "  --save-state FILE      write the state chunk after rendering\n");
}

struct TimedSet {
    double seconds;
    int index;
    double value;
};

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double dB(double level)
{
    return level > 1e-9 ? 20.0 * std::log10(level) : -180.0;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "plexima-host render: %s\n", message.c_str());
    return 1;
}

}  // namespace

int runRender(int argc, char** argv)
{
    std::vector<std::string> files;
    bool mono = false, bypass = false;
    std::string statePath, presetPath, midiPath, saveStatePath;
    std::vector<std::pair<int, std::string>> effects;
    std::vector<TimedSet> sets;
    double tempo = 120.0, sampleRate = 44100.0, seconds = 8.0;
    bool rateGiven = false;
    long block = 512;

    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage(stdout);
            return 0;
        }
        if (option.rfind("--", 0) != 0) {
            files.push_back(option);
            continue;
        }
        if (option == "--mono") {
            mono = true;
            continue;
        }
        if (option == "--bypass") {
            bypass = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            usage(stderr);
            return fail("'" + option + "' needs a value");
        }
        ++i;
        bool ok = true;
        std::string left, right;
        if (option == "--state") {
            statePath = value;
        } else if (option == "--preset") {
            presetPath = value;
        } else if (option == "--midi") {
            midiPath = value;
        } else if (option == "--save-state") {
            saveStatePath = value;
        } else if (option == "--tempo") {
            ok = parseNumber(value, 45.0, 500.0, tempo);
        } else if (option == "--sample-rate") {
            ok = parseNumber(value, 22050.0, 192000.0, sampleRate);
            rateGiven = true;
        } else if (option == "--seconds") {
            ok = parseNumber(value, 1.0, 600.0, seconds);
        } else if (option == "--block") {
            ok = parseInteger(value, 1, 8192, block);
        } else if (option == "--effect") {
            long slot = 0;
            ok = splitPair(value, left, right) && parseInteger(left.c_str(), 1, 8, slot);
            if (ok)
                effects.emplace_back(static_cast<int>(slot) - 1, right);
        } else if (option == "--set") {
            long index = 0;
            double v = 0.0, at = 0.0;
            ok = splitPair(value, left, right);
            if (ok) {
                const size_t atSign = right.find('@');
                if (atSign != std::string::npos) {
                    ok = parseNumber(right.substr(atSign + 1).c_str(), 0.0, 86400.0, at);
                    right.resize(atSign);
                }
                ok = ok && parseInteger(left.c_str(), 0, 251, index) && parseNumber(right.c_str(), 0.0, 1.0, v);
            }
            if (ok)
                sets.push_back(TimedSet{at, static_cast<int>(index), v});
        } else {
            usage(stderr);
            return fail("unknown option '" + option + "'");
        }
        if (!ok)
            return fail("bad value for " + option + ": '" + value + "'");
    }
    if (files.empty() || files.size() > 2) {
        usage(stderr);
        return fail("give OUT.wav, or IN.wav and OUT.wav");
    }
    const bool demo = files.size() == 1;
    const std::string outPath = files.back();

    AudioData input;
    std::string error;
    if (demo) {
        input = demoSignal(static_cast<int>(sampleRate), tempo, seconds);
    } else {
        if (!readAudio(files.front(), input, error))
            return fail(error);
        if (rateGiven && static_cast<int>(sampleRate) != input.sampleRate)
            std::fprintf(stderr, "plexima-host render: the input's rate of %d Hz is used\n", input.sampleRate);
        if (input.channels.size() > 2)
            return fail("the input has " + std::to_string(input.channels.size()) + " channels; 1 or 2 are supported");
        if (input.sampleRate < 22050 || input.sampleRate > 192000)
            return fail("the input's rate of " + std::to_string(input.sampleRate) + " Hz is outside 22050..192000");
    }
    if (input.channels.size() == 1)
        mono = true;
    if (mono && input.channels.size() == 2) {
        for (size_t i = 0; i < input.frames(); ++i)
            input.channels[0][i] = 0.5f * (input.channels[0][i] + input.channels[1][i]);
        input.channels.resize(1);
    }

    std::vector<TimedMidi> midi;
    if (!midiPath.empty() && !readMidiList(midiPath, midi, error))
        return fail(error);

    HostSession session;
    AAXHostTransport& transport = session.transport();
    transport.setTempo(tempo);
    transport.setPlaying(true);
    auto instance = session.makeInstance(mono, static_cast<float>(input.sampleRate), static_cast<int32_t>(block));
    if (!instance)
        return fail(session.error());
    OTUniClient* plugin = HostSession::pluginOf(*instance);
    std::printf("plexima-host: %s instance at %d Hz, block %ld, tempo %.2f BPM\n", mono ? "mono" : "stereo", input.sampleRate,
                block, tempo);

    if (!statePath.empty()) {
        std::vector<char> bytes;
        if (!readBytes(statePath, bytes))
            return fail("cannot read state '" + statePath + "'");
        const AAX_Result result = instance->loadState(bytes);
        if (result != AAX_SUCCESS)
            return fail("the plug-in refused the state in '" + statePath + "' (" + std::to_string(result) + ")");
        std::printf("  loaded state %s (%zu bytes)\n", statePath.c_str(), bytes.size());
    }
    if (!presetPath.empty()) {
        std::ifstream probe(presetPath, std::ios::binary);
        if (!probe)
            return fail("cannot read preset '" + presetPath + "'");
        if (!plugin->load(presetPath.c_str(), -1, "otpg", nullptr))
            return fail("the plug-in could not load the preset '" + presetPath + "'");
        std::printf("  loaded preset %s\n", presetPath.c_str());
    }

    const std::vector<EngineEntry> menu = effectMenu();
    auto validNames = [&menu]() {
        std::string names;
        for (const EngineEntry& entry : menu)
            if (entry.available)
                names += (names.empty() ? "" : ", ") + entry.name;
        return names;
    };
    for (const auto& [slot, name] : effects) {
        const EngineEntry* entry = findEngine(menu, name);
        if (!entry)
            return fail("no engine '" + name + "' in the effect menu; valid names: " + validNames());
        if (!entry->available)
            return fail("the plug-in's slot switching cannot take " + entry->name + " (no engine, or a type it does not "
                        "switch to); valid names: " + validNames());
        if (!plugin->setCustomVariableInt(static_cast<unsigned int>(slot), static_cast<int>(entry->type)))
            return fail("the plug-in refused " + entry->name + " for slot " + std::to_string(slot + 1) + "; valid names: " +
                        validNames());
        std::printf("  slot %d: %s\n", slot + 1, entry->name.c_str());
    }
    std::vector<DemoSlot> demoSlots;
    if (demo && statePath.empty() && presetPath.empty() && effects.empty()) {
        demoSlots = applyDemoSetting(*instance, menu);
        if (demoSlots.empty())
            std::printf("  demo setting: no engine of the effect menu is available; the signal passes dry\n");
        for (const DemoSlot& s : demoSlots) {
            std::printf("  demo setting: slot %d -> %s, knob %.2f", s.slot + 1, s.engine.c_str(), s.knob);
            if (s.knobEnd != s.knob)
                std::printf(" swept to %.2f", s.knobEnd);
            std::printf("\n");
            if (s.knobEnd != s.knob)
                for (int step = 1; step <= 32; ++step)
                    sets.push_back(TimedSet{seconds * step / 32.0, s.slot, s.knob + (s.knobEnd - s.knob) * step / 32.0});
        }
    }
    std::stable_sort(sets.begin(), sets.end(), [](const TimedSet& a, const TimedSet& b) { return a.seconds < b.seconds; });
    if (bypass) {
        instance->setBypass(true);
        std::printf("  master bypass on\n");
    }

    // The audio thread runs the whole render; this thread reports progress.
    const size_t frames = input.frames();
    const int channels = static_cast<int>(input.channels.size());
    AudioData output;
    output.sampleRate = input.sampleRate;
    output.channels.assign(static_cast<size_t>(channels), std::vector<float>(frames, 0.0f));
    std::atomic<size_t> done{0};
    std::vector<AAX_CMidiPacket> blockMidi;
    blockMidi.reserve(midi.size());
    std::thread audio([&] {
        size_t nextSet = 0, nextMidi = 0;
        std::vector<float> inBlock[2], outBlock[2];
        for (int c = 0; c < 2; ++c) {
            inBlock[c].assign(static_cast<size_t>(block), 0.0f);
            outBlock[c].assign(static_cast<size_t>(block), 0.0f);
        }
        for (size_t position = 0; position < frames;) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - position));
            const double start = static_cast<double>(position) / input.sampleRate;
            const double end = static_cast<double>(position + static_cast<size_t>(n)) / input.sampleRate;
            // Host automation lands at the start of the block that holds its time.
            char id[16];
            while (nextSet < sets.size() && sets[nextSet].seconds < end) {
                std::snprintf(id, sizeof(id), "%d", sets[nextSet].index);
                instance->setParameter(id, sets[nextSet].value);
                ++nextSet;
            }
            instance->applyAutomation();
            blockMidi.clear();
            while (nextMidi < midi.size() && midi[nextMidi].seconds < end) {
                AAX_CMidiPacket p = midi[nextMidi].packet;
                const double offset = (std::max(midi[nextMidi].seconds, start) - start) * input.sampleRate;
                p.mTimestamp = static_cast<uint32_t>(std::min<double>(offset, n - 1));
                blockMidi.push_back(p);
                ++nextMidi;
            }
            instance->midiIn().set(blockMidi.data(), static_cast<uint32_t>(blockMidi.size()));
            instance->midiOut().clear();
            float* in[2];
            float* out[2];
            for (int c = 0; c < channels; ++c) {
                std::copy_n(input.channels[static_cast<size_t>(c)].begin() + static_cast<long>(position), n, inBlock[c].begin());
                in[c] = inBlock[c].data();
                out[c] = outBlock[c].data();
            }
            instance->process(in, out, n);
            for (int c = 0; c < channels; ++c)
                std::copy_n(outBlock[c].begin(), n, output.channels[static_cast<size_t>(c)].begin() + static_cast<long>(position));
            transport.advance(n, input.sampleRate);
            position += static_cast<size_t>(n);
            done.store(position);
        }
    });
    const auto began = std::chrono::steady_clock::now();
    bool reported = false;
    while (done.load() < frames) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (std::chrono::steady_clock::now() - began > std::chrono::seconds(1)) {
            std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(100.0 * static_cast<double>(done.load()) / static_cast<double>(frames)));
            reported = true;
        }
    }
    audio.join();
    if (reported)
        std::fprintf(stderr, "\rrendering 100%%\n");

    bool finite = true;
    for (const auto& channel : output.channels)
        for (float v : channel)
            finite = finite && std::isfinite(v);
    if (!finite)
        return fail("the output holds values that are not finite");
    if (!writeAudio(outPath, output, error))
        return fail(error);

    double difference = 0.0;
    for (size_t c = 0; c < output.channels.size(); ++c) {
        std::vector<float> delta(frames);
        for (size_t i = 0; i < frames; ++i)
            delta[i] = output.channels[c][i] - input.channels[c][i];
        difference = std::max(difference, rms(delta));
    }
    std::printf("  rendered %.2f s: input %.1f dBFS RMS, output %.1f dBFS RMS, difference %.1f dBFS RMS\n",
                static_cast<double>(frames) / input.sampleRate, dB(rms(input.channels[0])), dB(rms(output.channels[0])),
                dB(difference));
    std::printf("  wrote %s\n", outPath.c_str());

    if (!saveStatePath.empty()) {
        std::vector<char> bytes;
        const AAX_Result result = instance->saveState(bytes);
        if (result != AAX_SUCCESS)
            return fail("the plug-in gave no state (" + std::to_string(result) + ")");
        if (!writeBytes(saveStatePath, bytes))
            return fail("cannot write state '" + saveStatePath + "'");
        std::printf("  saved state %s (%zu bytes)\n", saveStatePath.c_str(), bytes.size());
    }
    return 0;
}

}  // namespace host

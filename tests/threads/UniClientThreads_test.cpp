// The plug-in object under concurrent use: an audio thread processes and takes MIDI while
// another thread sets parameters, edits the learn tables and switches effects; and while a
// thread loads states, then while three threads set parameters of a slot each (NaN and
// out-of-range values among them).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "UniClient/OTUniClient.h"

namespace {

class ScopedSettings {
public:
    ScopedSettings()
    {
        char pattern[] = "/tmp/plexima-threads-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    ~ScopedSettings()
    {
        for (const auto& entry : saved) {
            if (entry.present)
                setenv(entry.name.c_str(), entry.value.c_str(), 1);
            else
                unsetenv(entry.name.c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

private:
    struct Saved {
        std::string name, value;
        bool present;
    };
    std::string root;
    std::vector<Saved> saved;
};

TEST(UniClientThreads, AudioAgainstParametersLearnTablesAndEffectSwitches)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(48000.0f);
    std::atomic<bool> stop{false};
    std::atomic<long> buffers{0};

    std::thread audio([&] {
        float left[256], right[256];
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof(VstMidiEvent);
        struct {
            VstInt32 numEvents;
            VstInt32 pad;
            VstIntPtr reserved;
            VstEvent* list[2];
        } events{1, 0, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
        for (long n = 0; !stop.load() || n < 200; ++n) {
            note.deltaFrames = static_cast<VstInt32>(n % 200);
            note.midiData[0] = static_cast<char>(n % 2 ? 0xB0 : 0x90);
            note.midiData[1] = static_cast<char>(n % 128);
            note.midiData[2] = static_cast<char>(n % 100);
            plugin->processEvents(reinterpret_cast<VstEvents*>(&events));
            for (int k = 0; k < 256; ++k)
                left[k] = right[k] = static_cast<float>((n + k) % 17) * 0.05f - 0.4f;
            float* io[2] = {left, right};
            plugin->processReplacing(io, io, 256);
            buffers.fetch_add(1);
        }
    });

    for (int round = 0; round < 60; ++round) {
        for (int k = 0; k < 8; ++k)
            plugin->setParameter(k, static_cast<float>((round + k) % 10) * 0.1f);
        plugin->setParameter(9, round % 2 ? 0.3f : 1.0f);
        plugin->setParameter(244 + round % 8, 0.25f);
        plugin->setLearnTarget(round % 8);
        plugin->clearRemote(static_cast<unsigned int>((round + 3) % 8));
        plugin->setCustomVariableInt(static_cast<unsigned int>(round % 8), round % 2 ? 17 : 1);
    }
    plugin->setDynamicSignalFlow(false, true);
    stop = true;
    audio.join();
    EXPECT_GE(buffers.load(), 200);
    delete plugin;
}

TEST(UniClientThreads, AudioAgainstStateLoadsAndThreeParameterThreads)
{
    ScopedSettings settings;
    auto* plugin = new OTUniClient(nullptr, false);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    plugin->setCustomVariableInt(0, 14);
    plugin->setParameter(0, 0.6f);
    std::vector<std::vector<char>> states;
    for (float knob : {0.3f, 0.8f}) {
        plugin->setParameter(OTUniClient::kDryWet, knob);
        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        states.emplace_back(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0};
    std::thread audio([&] {
        float left[256], right[256];
        for (long n = 0; !stop.load() || n < 100; ++n) {
            for (int k = 0; k < 256; ++k)
                left[k] = right[k] = 0.5f * std::sin(0.03f * static_cast<float>(n * 256 + k));
            float* io[2] = {left, right};
            plugin->processReplacing(io, io, 256);
            for (int k = 0; k < 256; ++k)
                if (!std::isfinite(left[k]) || !std::isfinite(right[k]))
                    nonFinite.fetch_add(1);
        }
    });
    // States load on a thread of their own while audio runs.
    std::thread loader([&] {
        for (int i = 0; i < 10; ++i)
            plugin->setChunk(states[static_cast<size_t>(i % 2)].data(), static_cast<VstInt32>(states[static_cast<size_t>(i % 2)].size()));
    });
    loader.join();
    // The slots the states switched on start with the next blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Then three threads set the parameters of a slot each.
    auto setter = [&](int slot) {
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f, 2.0f};
        unsigned int state = static_cast<unsigned int>(slot) + 1u;
        for (int i = 0; i < 1500; ++i) {
            state = state * 1664525u + 1013904223u;
            const int index = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * slot +
                              static_cast<int>((state >> 8) % KnobEngine::kNumSlotParams);
            const float value = i % 7 == 0 ? specials[(state >> 4) % 4] : static_cast<float>(state >> 16) / 65535.0f;
            plugin->setParameter(index, value);
        }
    };
    std::thread a(setter, 0), b(setter, 1), c(setter, 2);
    a.join();
    b.join();
    c.join();
    stop.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    for (int i = 0; i < OTUniClient::kNumParams; ++i) {
        const float held = plugin->getParameter(i);
        EXPECT_TRUE(held >= 0.0f && held <= 1.0f) << "parameter " << i << " holds " << held;
    }
    delete plugin;
}

}  // namespace

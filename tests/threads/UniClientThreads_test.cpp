// The plug-in object under concurrent use: an audio thread processes and takes MIDI while
// another thread sets parameters, edits the learn tables and switches effects.

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace

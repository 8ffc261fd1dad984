#pragma once
// Fixtures of the plug-in object tests: an isolated settings store and home folder, a host
// callback that records calls and answers time, vendor and can-do queries, and a recording
// effect the slots can hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTUniClient.h"
#include "support/TempFolder.h"

struct RecordedHostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    std::vector<unsigned char> midi;  // the bytes of every event of a process-events call
};

class TestHost {
public:
    std::vector<RecordedHostCall> calls;
    VstTimeInfo time{};
    bool answerTime = false;
    std::string vendor;
    bool nks = false;
    VstIntPtr vendorSpecificAnswer = 0;

    TestHost() { current = this; }
    ~TestHost() { current = nullptr; }
    void playAt(double ppq, double tempo = 120.0)
    {
        answerTime = true;
        time.ppqPos = ppq;
        time.tempo = tempo;
        time.flags = kVstTransportPlaying;
    }
    std::vector<RecordedHostCall> callsWith(VstInt32 opcode) const
    {
        std::vector<RecordedHostCall> out;
        for (const auto& c : calls)
            if (c.opcode == opcode)
                out.push_back(c);
        return out;
    }

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        TestHost* host = current;
        if (!host)
            return 0;
        RecordedHostCall call{opcode, index, value, opt, {}};
        if (opcode == audioMasterProcessEvents && ptr) {
            auto* events = static_cast<VstEvents*>(ptr);
            for (int i = 0; i < events->numEvents; ++i) {
                auto* e = reinterpret_cast<VstMidiEvent*>(eventPointers(events)[i]);
                for (int b = 0; b < 3; ++b)
                    call.midi.push_back(static_cast<unsigned char>(e->midiData[b]));
            }
        }
        if (opcode != audioMasterGetTime)
            host->calls.push_back(call);
        switch (opcode) {
        case audioMasterGetTime:
            return host->answerTime ? reinterpret_cast<VstIntPtr>(&host->time) : 0;
        case audioMasterGetVendorString:
            if (host->vendor.empty())
                return 0;
            std::strcpy(static_cast<char*>(ptr), host->vendor.c_str());
            return 1;
        case audioMasterCanDo:
            return host->nks && std::string(static_cast<char*>(ptr)) == "NIMKPIVendorSpecificCallbacks" ? 1 : 0;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            return 1;
        case audioMasterVendorSpecific:
            return host->vendorSpecificAnswer;
        default:
            return 0;
        }
    }

private:
    static inline TestHost* current = nullptr;
};

// HOME, the settings store and the install folder point into a fresh temporary folder.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        root = testsupport::makeTempFolder("plexima-uniclient");
        save("HOME");
        save("XDG_CONFIG_HOME");
        save("PLEXIMA_INSTALL_PATH");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("PLEXIMA_INSTALL_PATH", (root + "/install/").c_str(), 1);
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/config");
    }
    ~IsolatedSettings()
    {
        for (const auto& [name, value] : saved) {
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    const std::string& path() const { return root; }

    static OTRegistry store() { return OTRegistry("Plexima", nullptr); }
    static bool readInt(const char* key, int& out) { return store().getkeyvalue(key, &out); }
    static std::string readText(const char* key)
    {
        char text[OTRegistry::kTextCapacity] = {};
        return store().getkeyvalue(key, text) ? std::string(text) : std::string("<absent>");
    }

private:
    void save(const char* name)
    {
        const char* value = std::getenv(name);
        saved.push_back({name, {value ? value : "", value != nullptr}});
    }
    std::string root;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

// An effect that records where its pieces fall in the stream and passes the signal as wet.
class RecordingEffect : public OTEffect {
public:
    struct Piece {
        long start;
        int length;
    };
    // Enters the listener list as the engines do, to hear of rate changes.
    RecordingEffect(OTSystemInfo& info, int type) : OTEffect(type, 4, info, nullptr), listeners(info.bpmChangeManager)
    {
        pieces.reserve(4096);
        if (listeners)
            listeners->addClient(this);
    }
    ~RecordingEffect() override
    {
        if (listeners)
            listeners->removeClient(this);
    }
    void blockprocessWet(float*, float*, int n) override
    {
        pieces.push_back({position, n});
        position += n;
    }
    void onSRATEChange() override { ++rateChanges; }
    long position = 0;
    std::vector<Piece> pieces;
    int rateChanges = 0;
    OTBPMChangeManager* listeners;
};

// A slot factory that makes recording effects; the last ones made are kept per slot order.
struct RecordingFactory {
    static inline std::vector<RecordingEffect*> made;
    static OTEffect* make(OTSystemInfo& info, FXType type)
    {
        auto* e = new RecordingEffect(info, static_cast<int>(type));
        made.push_back(e);
        return e;
    }
};

// Sends one MIDI message to the plug-in and processes a block of 64 silent frames, so that it is
// carried out.
inline void sendMidiMessage(OTUniClient* plugin, unsigned char status, unsigned char data1, unsigned char data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    std::vector<char> block(offsetof(VstEvents, events) + sizeof(VstEvent*) * 2);
    auto* list = reinterpret_cast<VstEvents*>(block.data());
    list->numEvents = 1;
    eventPointers(list)[0] = reinterpret_cast<VstEvent*>(&event);
    plugin->processEvents(list);
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* buffers[2] = {left.data(), right.data()};
    plugin->processReplacing(buffers, buffers, 64);
}

// A steady sine (amplitude 0.25, 440 Hz) played through the plug-in in blocks of 512 frames,
// its phase going on from one call to the next.
struct SineThrough {
    explicit SineThrough(OTUniClient* p) : plugin(p) {}
    // Plays the given seconds and answers the RMS of their last tenth of a second.
    double play(double seconds)
    {
        const double rate = plugin->getSampleRate();
        const long frames = std::lround(seconds * rate);
        const long measured = std::min(frames, std::lround(0.1 * rate));
        std::vector<float> left(512), right(512);
        double sum = 0.0;
        for (long done = 0; done < frames;) {
            const long n = std::min<long>(512, frames - done);
            for (long i = 0; i < n; ++i)
                left[i] = right[i] = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * 440.0 * (position + i) / rate));
            float* buffers[2] = {left.data(), right.data()};
            plugin->processReplacing(buffers, buffers, static_cast<VstInt32>(n));
            for (long i = 0; i < n; ++i)
                if (done + i >= frames - measured)
                    sum += static_cast<double>(left[i]) * left[i];
            position += n;
            done += n;
        }
        return std::sqrt(sum / static_cast<double>(measured));
    }
    // Slot s switched to the Levelizer and started by its knob at 0.8, then half a second
    // played; that half second's level, or a negative value when the slot refused the engine.
    double startLevelizer(int s)
    {
        if (!plugin->getSlot(s).allocNewFX(FX_LEVELIZER))
            return -1.0;
        plugin->setParameter(s, 0.8f);
        return play(0.5);
    }
    OTUniClient* plugin;
    long position = 0;
};

// The plug-in object on a recording host with isolated settings.
class UniClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = new OTUniClient(TestHost::callback, false);
        host.calls.clear();
    }
    void TearDown() override { delete plugin; }

    // Puts a recording effect into slot s and switches the slot on with its knob.
    RecordingEffect* recordingSlot(int s, int type = 1)
    {
        RecordingFactory::made.clear();
        plugin->getSlot(s).setEffectFactory(&RecordingFactory::make);
        plugin->getSlot(s).allocNewFX(static_cast<unsigned int>(type), false);
        return RecordingFactory::made.empty() ? nullptr : RecordingFactory::made.back();
    }

    void process(std::vector<float>& left, std::vector<float>& right)
    {
        float* in[2] = {left.data(), right.data()};
        plugin->processReplacing(in, in, static_cast<VstInt32>(left.size()));
    }

    IsolatedSettings settings;
    TestHost host;
    OTUniClient* plugin = nullptr;
};

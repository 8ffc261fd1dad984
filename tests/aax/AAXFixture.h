#pragma once
// Fixtures of the host adapter tests: isolated settings, the recorded description of the
// bundle, a simulated transport and host instances of the mono and stereo components; and an
// interceptor that records what reaches the plug-in's record (events, processReplacing calls).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "AAXWrapper/OTAAXWrapper.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAXHostInstance.h"
#include "aax/AAXHostTransport.h"
#include "aax/AAXRecordingCollection.h"
#include "uniclient/UniClientFixture.h"

class AAXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
        ASSERT_EQ(collection.effects().size(), 1u);
        effect = collection.effects().front().second;
        stereo = effect->componentWithPlugInID(static_cast<AAX_CPropertyValue>(kOTAAXStereoPlugInID));
        mono = effect->componentWithPlugInID(static_cast<AAX_CPropertyValue>(kOTAAXMonoPlugInID));
        ASSERT_NE(stereo, nullptr);
        ASSERT_NE(mono, nullptr);
    }

    std::unique_ptr<AAXHostInstance> makeInstance(bool monoTrack = false, float sampleRate = 44100.0f, int32_t maxBuffer = 4096)
    {
        auto instance = std::make_unique<AAXHostInstance>(*effect, monoTrack ? *mono : *stereo, &transport, sampleRate, maxBuffer);
        EXPECT_EQ(instance->initialize(), AAX_SUCCESS);
        return instance;
    }
    static OTAAXWrapperParameters* adapterOf(AAXHostInstance& instance)
    {
        return dynamic_cast<OTAAXWrapperParameters*>(instance.parameters());
    }

    IsolatedSettings settings;
    AAXRecordingCollection collection;
    const AAXRecordingEffectDescriptor* effect = nullptr;
    const AAXRecordingComponentDescriptor* stereo = nullptr;
    const AAXRecordingComponentDescriptor* mono = nullptr;
    AAXHostTransport transport;
};

// Replaces a record's dispatcher and processReplacing with recorders that forward to the
// originals (processReplacing only when asked); restores them when it goes.
class RecordInterceptor {
public:
    struct Events {
        std::vector<VstMidiEvent> list;
        int calls = 0;
    };
    struct ProcessCall {
        float* inputs[2];
        float* outputs[2];
        VstInt32 samples;
    };

    explicit RecordInterceptor(AEffect* record, bool forwardProcess = false) : record(record)
    {
        current = this;
        forward = forwardProcess;
        originalDispatcher = record->dispatcher;
        originalProcess = record->processReplacing;
        record->dispatcher = &RecordInterceptor::dispatcher;
        record->processReplacing = &RecordInterceptor::process;
    }
    ~RecordInterceptor()
    {
        record->dispatcher = originalDispatcher;
        record->processReplacing = originalProcess;
        current = nullptr;
    }

    Events events;
    std::vector<ProcessCall> processCalls;
    // Runs inside processReplacing, e.g. to send MIDI as the plug-in would.
    std::function<void(AEffect*)> duringProcess;

private:
    static VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        if (opcode == effProcessEvents && ptr) {
            auto* list = static_cast<VstEvents*>(ptr);
            ++current->events.calls;
            for (VstInt32 i = 0; i < list->numEvents; ++i)
                current->events.list.push_back(*reinterpret_cast<VstMidiEvent*>(eventPointers(list)[i]));
        }
        return current->originalDispatcher(e, opcode, index, value, ptr, opt);
    }
    static void process(AEffect* e, float** inputs, float** outputs, VstInt32 samples)
    {
        current->processCalls.push_back(ProcessCall{{inputs[0], inputs[1]}, {outputs[0], outputs[1]}, samples});
        if (current->duringProcess)
            current->duringProcess(e);
        if (current->forward)
            current->originalProcess(e, inputs, outputs, samples);
    }

    AEffect* record;
    AEffectDispatcherProc originalDispatcher;
    AEffectProcessProc originalProcess;
    static inline RecordInterceptor* current = nullptr;
    static inline bool forward = false;
};

// A test signal: a sine plus a little noise-like pattern, per channel.
inline std::vector<float> testSignal(int samples, int channel)
{
    std::vector<float> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[static_cast<size_t>(i)] = 0.4f * std::sin(0.031f * static_cast<float>(i) * static_cast<float>(channel + 1)) +
                                      0.1f * static_cast<float>((i * 7919 + channel * 31) % 97) / 97.0f - 0.05f;
    return out;
}

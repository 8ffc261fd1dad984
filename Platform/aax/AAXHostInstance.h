#pragma once
// Host side: one instance of a described effect on a track. Creates the parameters object
// through the effect's factory, gives it a controller, the transport and the automation,
// builds the algorithm context from the component's fields, delivers posted packets to the data
// ports before each call, transfers state chunks and opens the view.

#include <memory>
#include <vector>

#include "aax/AAXHostAutomation.h"
#include "aax/AAXHostController.h"
#include "aax/AAXHostMIDINode.h"
#include "aax/AAXHostViewContainer.h"
#include "aax/AAXRecordingEffectDescriptor.h"

class AAX_CEffectParameters;
class AAX_CEffectGUI;
class AAXHostTransport;

class AAXHostInstance {
public:
    AAXHostInstance(const AAXRecordingEffectDescriptor& effect, const AAXRecordingComponentDescriptor& component,
                    AAXHostTransport* transport, float sampleRate, int32_t maxBuffer);
    ~AAXHostInstance();
    AAXHostInstance(const AAXHostInstance&) = delete;
    AAXHostInstance& operator=(const AAXHostInstance&) = delete;

    // Hands controller, transport and automation to the parameters object (which runs its
    // EffectInit) and posts the first packets.
    AAX_Result initialize();
    // Un-initialises and deletes the parameters object (the view first); safe to repeat.
    void destroy();

    AAX_CEffectParameters* parameters() const { return effectParameters; }
    AAX_CProcessProc procedure() const { return processProc; }
    int channels() const { return channelCount; }
    AAXHostController& controller() { return hostController; }
    AAXHostAutomation& automation() { return hostAutomation; }
    AAXHostMIDINode& midiIn() { return midiInput; }
    AAXHostMIDINode& midiOut() { return midiOutput; }

    // Control thread: a host change of a parameter, then its packets.
    AAX_Result setParameter(const char* identifier, double normalized);
    AAX_Result setBypass(bool on);
    AAX_Result postPackets();
    // Applies the plug-in's value requests to the host parameters.
    int applyAutomation();

    // The state chunk of the effect's first chunk id; the result of the calls that failed.
    AAX_Result saveState(std::vector<char>& bytes);
    AAX_Result loadState(const std::vector<char>& bytes);
    AAX_Result loadState(const void* bytes, size_t size);

    // Audio thread: delivers the waiting packets and fills the context for one call; returns
    // the context to hand to the procedure.
    void* prepare(float* const* inputs, float* const* outputs, int32_t samples);
    // prepare, then the procedure for this instance alone.
    void process(float* const* inputs, float* const* outputs, int32_t samples);

    // View: creates the view through the effect's factory and opens its container.
    AAX_CEffectGUI* openView(void* nativeView);
    void closeView();
    AAX_CEffectGUI* view() const { return viewObject.get(); }

    // The bytes a data port holds now (audio thread).
    const unsigned char* port(AAX_CFieldIndex field) const;

private:
    struct Port {
        AAX_CFieldIndex field;
        alignas(8) unsigned char bytes[AAXPacketQueue::kMaxBytes];
    };
    void deliverPackets();

    const AAXRecordingEffectDescriptor& effect;
    AAXHostTransport* transport;
    AAXHostController hostController;
    AAXHostAutomation hostAutomation;
    AAXHostMIDINode midiInput;
    AAXHostMIDINode midiOutput;
    AAX_CEffectParameters* effectParameters = nullptr;
    AAX_CProcessProc processProc = nullptr;
    int channelCount = 2;
    std::vector<void*> context;
    std::vector<Port> ports;
    float* inputPointers[2] = {nullptr, nullptr};
    float* outputPointers[2] = {nullptr, nullptr};
    int32_t bufferLength = 0;
    std::unique_ptr<AAX_CEffectGUI> viewObject;
    AAXHostViewContainer viewContainer;
    bool initialized = false;
};

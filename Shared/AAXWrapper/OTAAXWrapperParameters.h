#pragma once
// The host parameters object of one plug-in instance: owns the plug-in object and drives it
// through its protocol record; mirrors the 252 plug-in parameters and a master bypass as host
// parameters and passes automation both ways; transfers the state chunk; keeps the MIDI blocks
// and the transport record of the process procedure and the host callback; and is what the
// editor's view container reaches.

#include <atomic>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "OTLib/plugin/AEffect.h"
#include "OTLib/plugin/OTMidiOutBlock.h"
#include "aax/AAX_CEffectGUI.h"
#include "aax/AAX_CEffectParameters.h"
#include "aax/AAX_CPacket.h"

class AAX_IMIDINode;
class AEffEditor;
class OTUniClient;
struct OTAAXWrapper_Alg_Context;

class OTAAXWrapperParameters : public AAX_CEffectParameters {
public:
    static constexpr AAX_CTypeID kChunkID = AAX_FourCC('o', 't', 'p', 'x');
    // GetChunk without bytes fetched by a GetChunkSize of the same thread.
    static constexpr AAX_Result kNoChunkFetched = 20700;
    // SetChunk of a state the plug-in refused.
    static constexpr AAX_Result kChunkRefused = AAX_ERROR_INVALID_CHUNK_DATA;
    static constexpr const char* kWrapperPacketName = "effc";
    // Used when the controller cannot name the largest buffer.
    static constexpr int32_t kDefaultMaxBuffer = 4096;

    class OTAAXWrapperCustomView;

    static AAX_CEffectParameters* Create();

    OTAAXWrapperParameters();
    ~OTAAXWrapperParameters() override;

    AAX_Result EffectInit() override;
    // Rebuilds the host parameter list from the plug-in's parameters.
    void updateParameters();
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source) override;
    AAX_Result GetNumberOfChunks(int32_t* count) override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    // Handler of the "effc" packet: the 8 bytes of this object's address.
    AAX_Result SetWrapperPointer(AAX_CPacket& packet);
    AAX_Result Uninitialize() override;

    // The plug-in's host callback.
    static VstIntPtr UniClientCallback(AEffect* record, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt);
    // Fills the transport record from the host's transport and returns it.
    VstTimeInfo* getTimeInfo();
    // Appends the MIDI events of a list to the active output block; 1 when it held a MIDI event.
    VstInt32 processEvents(VstEvents* events);

    // One context of the process procedure; a context without adapter passes its input through.
    static void processContext(OTAAXWrapper_Alg_Context* context, int channels);

    AEffect* getAeffect() const { return effect; }
    OTUniClient* getPlugin() const { return plugin; }
    // The plug-in's editor; null without plug-in object or editor.
    virtual AEffEditor* getPluginEditor() const;
    bool isParameterUpdatePending() const { return parameterUpdate.load(); }
    const VstTimeInfo& getTimeRecord() const { return timeInfo; }

private:
    void process(OTAAXWrapper_Alg_Context& context, int channels, int32_t samples);
    void takeMidiInput(AAX_IMIDINode* node, bool bypassed);
    void postMidiOutput(AAX_IMIDINode* node);
    bool appendMidi(VstEvents* events);
    void releasePlugin();
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    AEffect* effect = nullptr;
    OTMidiOutBlock midiInBlock;
    OTMidiOutBlock midiOutA;
    OTMidiOutBlock midiOutB;
    std::atomic<OTMidiOutBlock*> activeOut{&midiOutA};
    uint8_t outputToggle = 0;
    std::atomic<bool> outputBusy{false};
    std::atomic<bool> parameterUpdate{false};
    OTUniClient* plugin = nullptr;
    std::atomic<bool> initGuard{false};
    VstTimeInfo timeInfo{};
    // Per calling thread, the bytes of its last GetChunkSize; the mutex also keeps the plug-in's
    // chunk write, the copy and SetChunk from overlapping.
    std::map<pthread_t, std::vector<char>> chunkMap;
    std::mutex chunkMutex;
};

// The view the host creates per open window: forwards container, size, drawing and wake-ups to
// the plug-in's editor and rebuilds the host parameters when the plug-in asked for it.
class OTAAXWrapperParameters::OTAAXWrapperCustomView : public AAX_CEffectGUI {
public:
    static AAX_CEffectGUI* Create();

    void CreateViewContents() override {}
    void CreateViewContainer() override;
    void DeleteViewContainer() override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result Draw(AAX_Rect* area) override;
    AAX_Result TimerWakeup() override;

    OTAAXWrapperParameters* getAdapter() const { return adapter; }

private:
    AEffEditor* editor() const;
    void takeAdapter();

    OTAAXWrapperParameters* adapter = nullptr;
};

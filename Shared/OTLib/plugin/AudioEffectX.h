/*
 * Widens the set of operations a plug-in can override to answer its host, and gives it methods for
 * asking the host in turn. An incoming opcode reaches dispatcher, which calls the matching virtual
 * method; a default such as false or 0 stands until a derived class overrides it. Requests to the
 * host are defined out of line and go through the inherited callHost. Sample rate, block size and
 * the record's flags live in the base class and are shared by both directions.
 */
#pragma once
// Second protocol base: the rest of the VST 2.4 operations (dispatcher opcodes 25..79) with
// their default answers, and the wrappers around the host-callback opcodes.

#include "OTLib/plugin/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override = default;

    // A derived class that intercepts opcodes should hand the rest to this version, or the typed
    // methods below are no longer reached.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    void resume() override;

    // Unlike its neighbours this default says yes, so a parameter the host must not automate has
    // to be excluded by an override.
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    virtual bool string2parameter(VstInt32 index, char* text) { return false; }
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* p) { return false; }
    // Bracket a run of setParameterAutomated calls from one user gesture with beginEdit and
    // endEdit, so the host can record it as a single edit.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);
    // The dispatcher refuses a null text before calling, so an override can write to it when
    // called from there.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* ptr) { return 0; }
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* ptr) { return 0; }

    virtual bool ioChanged();
    // Despite the double result, the value is the float field of the base class, refreshed from
    // the host on the way.
    virtual double updateSampleRate();
    virtual VstInt32 updateBlockSize();
    virtual VstInt32 getInputLatency();
    virtual VstInt32 getOutputLatency();
    // True tells the host that properties was filled in. The dispatcher does not test the pointer,
    // so an override should.
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput, VstSpeakerArrangement* pluginOutput)
    {
        return false;
    }
    // An override hands out addresses, not copies, so the arrangements must outlive the call.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput);
    virtual bool setBypass(bool onOff) { return false; }
    virtual bool setPanLaw(VstInt32 type, float val) { return false; }
    virtual bool setProcessPrecision(VstInt32 precision) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }

    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    virtual VstInt32 getCurrentProcessLevel();
    virtual VstInt32 getAutomationState();
    // Through the dispatcher events is never null, because a null list is answered with 0 before
    // this is called.
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool processVariableIo(VstVariableIo* varIo) { return false; }
    // Echoes the number back, which the host receives as the answer to its opcode.
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }

    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual VstInt32 getHostVendorVersion();
    virtual VstIntPtr hostVendorSpecific(VstInt32 arg1, VstIntPtr arg2, void* ptr, float arg3);
    virtual bool canHostDo(char* text);
    virtual VstInt32 getHostLanguage();

    // The flag also steers other code: resume asks for events when it is set, and getPlugCategory
    // changes its answer. Set it before the host can query either.
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual void* getDirectory();
    // The three text queries are reached from the dispatcher only with a non-null buffer. A
    // default false leaves that buffer unwritten, so an override must fill it before answering
    // true.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg) { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(char* text) { return 0; }
    // Encodes the protocol version as a plain number, 2400 for 2.4.
    virtual VstInt32 getVstVersion() { return 2400; }
    // Follows the synth flag: 2 after isSynth(), 0 without it. A plug-in of another kind overrides
    // this.
    virtual VstInt32 getPlugCategory() { return (cEffect.flags & effFlagsIsSynth) ? 2 : 0; }

    virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* midiProgramName) { return 0; }
    // Answers -1 where its neighbours answer 0, since 0 could be taken for the first program.
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* currentProgram) { return -1; }
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) { return 0; }
    virtual bool hasMidiProgramsChanged(VstInt32 channel) { return false; }
    virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) { return false; }

    virtual bool updateDisplay();
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    virtual bool openFileSelector(VstFileSelect* ptr);
    virtual bool closeFileSelector(VstFileSelect* ptr);
    // An answer of 0 ends the host's enumeration. The name pointer is passed on unchecked by the
    // dispatcher.
    virtual VstInt32 getNextShellPlugin(char* name) { return 0; }

    // The caller owns the resulting block and must release it with deallocateArrangement, not with
    // delete, since it comes from calloc.
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels);
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
    virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);

    virtual bool offlineRead(VstOfflineTask* offline, VstInt32 option, bool readSource = true);
    virtual bool offlineWrite(VstOfflineTask* offline, VstInt32 option);
    virtual bool offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles);
    virtual VstInt32 offlineGetCurrentPass();
    virtual VstInt32 offlineGetCurrentMetaPass();
    // The next three run the other way from offlineRead, offlineWrite and offlineStart: the host
    // calls them through the dispatcher, and false declines the job.
    virtual bool offlineNotify(VstAudioFile* ptr, VstInt32 numAudioFiles, bool start) { return false; }
    virtual bool offlinePrepare(VstOfflineTask* offline, VstInt32 count) { return false; }
    virtual bool offlineRun(VstOfflineTask* offline, VstInt32 count) { return false; }
    virtual VstInt32 offlineGetNumPasses() { return 0; }
    virtual VstInt32 offlineGetNumMetaPasses() { return 0; }

    // The default filter of 1 is also the value resume passes.
    virtual void __wantEventsDeprecated(VstInt32 filter = 1);
    virtual VstInt32 __tempoAtDeprecated(VstInt32 pos);
    virtual VstInt32 __getNumAutomatableParametersDeprecated();
    virtual VstInt32 __getParameterQuantizationDeprecated();
    virtual VstInt32 __getNumCategoriesDeprecated() { return 1; }
    virtual bool __copyProgramDeprecated(VstInt32 destination) { return false; }
    virtual bool __needIdleDeprecated();
    virtual AEffect* __getPreviousPlugDeprecated(VstInt32 input);
    virtual AEffect* __getNextPlugDeprecated(VstInt32 output);
    virtual void __inputConnectedDeprecated(VstInt32 index, bool state) {}
    virtual void __outputConnectedDeprecated(VstInt32 index, bool state) {}
    virtual VstInt32 __willProcessReplacingDeprecated();
    // Like the other flag setters this changes only the record; no call goes out to tell the host.
    virtual void __wantAsyncOperationDeprecated(bool state = true) { setFlag(effFlagsExtIsAsync, state); }
    virtual void __hasExternalBufferDeprecated(bool state = true) { setFlag(effFlagsExtHasBuffer, state); }
    virtual VstInt32 __reportCurrentPositionDeprecated() { return 0; }
    virtual float* __reportDestinationBufferDeprecated() { return nullptr; }
    virtual void __setOutputSamplerateDeprecated(float samplerate);
    virtual VstSpeakerArrangement* __getInputSpeakerArrangementDeprecated();
    virtual VstSpeakerArrangement* __getOutputSpeakerArrangementDeprecated();
    virtual VstIntPtr __openWindowDeprecated(void* window);
    virtual bool __closeWindowDeprecated(void* window);
    // Writes both fields directly, so overrides of setBlockSize and setSampleRate are not run. A
    // class that sizes buffers there has to override this as well.
    virtual void __setBlockSizeAndSampleRateDeprecated(VstInt32 blockSize, float sampleRate)
    {
        this->blockSize = blockSize;
        this->sampleRate = sampleRate;
    }
    virtual bool __getErrorTextDeprecated(char* text) { return false; }
    virtual void* __getIconDeprecated() { return nullptr; }
    virtual bool __setViewPositionDeprecated(VstInt32 x, VstInt32 y) { return false; }
    virtual VstInt32 __fxIdleDeprecated() { return 0; }
    virtual bool __keysRequiredDeprecated() { return false; }
    // A request to the host, although its neighbours above are inline defaults; the host writes
    // the path into nativePath.
    virtual bool __getChunkFileDeprecated(void* nativePath);

    // Hands an event list to the host; true when the host answered 1.
    virtual bool sendVstEventsToHost(VstEvents* events);
};

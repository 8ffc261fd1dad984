/*
 * Lets a host that knows only a plain AEffect record drive a C++ object: objectOf turns the record
 * back into the object, and virtual operations do the work. A derived class overrides what it
 * supports; the inline defaults do nothing, give a neutral answer or store the value. Identity,
 * channel counts, delay and flags are written straight into the embedded record, so the object
 * keeps no second copy that could drift. processReplacing alone has no body, which makes the class
 * abstract.
 */
#pragma once
// Protocol base of the plug-in object: owns the AEffect record and the host callback, turns
// dispatcher opcodes 0..24 into virtual operations and offers the number-to-text helpers.

#include <string>
#include <vector>

#include "OTLib/plugin/AEffEditor.h"
#include "OTLib/plugin/AEffect.h"

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    // A copied record would still carry the object pointer of its source, so calls made through
    // the copy would land on the wrong object.
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // Only stores the rate. An override that recomputes coefficients should also call this, or
    // getSampleRate keeps answering with the old value.
    virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
    virtual void setBlockSize(VstInt32 blockSize) { this->blockSize = blockSize; }
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // The default leaves the output buffers untouched, so canDoubleReplacing belongs only in a
    // class that overrides this.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

    // The program's extension of the protocol.
    virtual void hostUndo() {}
    virtual void hostRedo() {}
    virtual void openAbout() {}
    virtual void openHelp() {}
    virtual void checkForUpdates() {}
    virtual bool grabsAllKeys() { return false; }
    virtual bool getVisibleKeyMaskBit(VstInt32 bit) { return false; }
    virtual bool getSubPresetNames(unsigned int slot, std::vector<std::string>& names) { return false; }
    virtual bool setSubPreset(unsigned int slot, unsigned int preset) { return false; }
    virtual bool setCustomVariableInt(unsigned int variable, int value) { return false; }
    virtual bool setCustomVariableFloat(unsigned int variable, float value) { return false; }

    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    virtual void setParameterAutomated(VstInt32 index, float value);

    virtual VstInt32 getProgram() { return curProgram; }
    // getProgram answers from curProgram, so an override that loads program data has to update
    // that field too.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual void setProgramName(char* name) {}
    // The text defaults write an empty string instead of returning with the caller's buffer unset.
    virtual void getProgramName(char* name) { clearText(name); }
    virtual void getParameterLabel(VstInt32 index, char* label) { clearText(label); }
    virtual void getParameterDisplay(VstInt32 index, char* text) { clearText(text); }
    virtual void getParameterName(VstInt32 index, char* text) { clearText(text); }
    // Hands out the address of the state bytes (they stay the plug-in's); the size in bytes.
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    // The default ignores the bytes and answers 0, matching the default getChunk, which offers no
    // state.
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }

    virtual AEffEditor* getEditor() { return editor; }
    // Points into this object, so the record is valid only while the object lives and must not be
    // freed on its own.
    virtual AEffect* getAeffect() { return &cEffect; }
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }

    // Host calls; each tolerates a missing host callback.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();
    virtual bool isInputConnected(VstInt32 input);
    virtual bool isOutputConnected(VstInt32 output);

    // Number-to-text helpers: at most maxLen characters, then a zero at position maxLen.
    virtual void dB2string(float value, char* text, VstInt32 maxLen);
    // Because the closing zero lands at position maxLen, the buffer of each of these helpers needs
    // maxLen + 1 characters: 9 for a maxLen of 8.
    virtual void Hz2string(float samples, char* text, VstInt32 maxLen);
    virtual void ms2string(float samples, char* text, VstInt32 maxLen);
    virtual void float2string(float value, char* text, VstInt32 maxLen);
    virtual void int2string(VstInt32 value, char* text, VstInt32 maxLen);

    virtual void __processDeprecated(float** inputs, float** outputs, VstInt32 sampleFrames) {}
    virtual float __getVuDeprecated() { return 0.0f; }
    virtual void __hasVuDeprecated(bool state = true) { setFlag(effFlagsHasVu, state); }
    virtual void __hasClipDeprecated(bool state = true) { setFlag(effFlagsHasClip, state); }
    virtual void __canMonoDeprecated(bool state = true) { setFlag(effFlagsCanMono, state); }
    virtual void __setRealtimeQualitiesDeprecated(VstInt32 qualities) { cEffect.realQualities = qualities; }
    virtual void __setOfflineQualitiesDeprecated(VstInt32 qualities) { cEffect.offQualities = qualities; }

    // Attaches (or with null removes) the editor; the record's editor flag follows.
    void setEditor(AEffEditor* newEditor);
    // May be null, so a caller has to test it before calling through it.
    audioMasterCallback getHostCallback() const { return audioMaster; }

    // Trampolines installed in the record.
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                         float opt);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static void __processClassDeprecated(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames);
    static void hostUndoClass(AEffect* e);
    static void hostRedoClass(AEffect* e);
    static void openClassAbout(AEffect* e);
    static void openClassHelp(AEffect* e);
    static void checkForUpdatesClass(AEffect* e);
    static bool grabsAllKeysClass(AEffect* e);
    static bool getVisibleKeyMaskBitClass(AEffect* e, VstInt32 bit);
    // Offered but not installed in the record.
    static bool getSubPresetNames(AEffect* e, unsigned int slot, std::vector<std::string>& names);
    // These static overloads share their names with virtual members and differ by the leading
    // record pointer. A derived class that overrides the virtual one hides the static one, which
    // then has to be called as AudioEffect::setSubPreset.
    static bool setSubPreset(AEffect* e, unsigned int slot, unsigned int preset);
    static bool setCustomVariableInt(AEffect* e, unsigned int variable, int value);
    static bool setCustomVariableFloat(AEffect* e, unsigned int variable, float value);

protected:
    // Sends one host-callback call with this object's record; 0 without a host callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // The bit argument is a mask such as effFlagsHasVu, not a bit position.
    void setFlag(VstInt32 bit, bool state);
    static void clearText(char* text)
    {
        if (text)
            *text = 0;
    }
    // The cast holds only if the record's object field was filled from an AudioEffect pointer; a
    // pointer to another base of the same object would give a wrong address.
    static AudioEffect* objectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

    audioMasterCallback audioMaster;
    // Null means the plug-in has no editor; code that forwards keys or knob modes tests for that
    // first.
    AEffEditor* editor = nullptr;
    // Rate and block size start with usable values, so code that runs before the host has
    // announced its own does not divide by zero.
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    // Embedded by value: its address is what getAeffect hands out, so it stays fixed for the life
    // of the object.
    AEffect cEffect;
};

/*
 * Translates between the host's untyped calls and typed virtual methods, in both directions.
 * Incoming opcodes from effProcessEvents up to effGetNumMidiOutputChannels are unpacked by
 * dispatcher, and those outside that range go to the base class. Outgoing requests pass through
 * callHost, whose 0 without a host callback becomes false, 0 or null in the wrappers. The speaker
 * arrangement helpers work on heap blocks that the caller holds, made by allocateArrangement and
 * released by deallocateArrangement.
 */
#include "OTLib/plugin/AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "vstgui/VstKeyCode.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

// The meaning of index, value, ptr and opt changes with each opcode, so every case does its own
// casts. Yes-or-no answers become 1 or 0, while numeric answers go back unchanged. Some cases stop
// a null pointer here and others pass it on, so an override has to check its pointer unless its
// case does.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // For opcodes that carry a number in value. Cases where value holds an address use the full
    // width, since narrowing would cut a 64-bit pointer.
    const auto i32 = static_cast<VstInt32>(value);
    const auto text = static_cast<char*>(ptr);
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    // A null text is passed on, so string2parameter must be able to take a call without a string.
    case effString2Parameter:
        return string2parameter(index, text) ? 1 : 0;
    // The category travels in value and the program number in index, hence the order of the
    // arguments.
    case effGetProgramNameIndexed:
        return text && getProgramNameIndexed(i32, index, text) ? 1 : 0;
    case effGetInputProperties:
        return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    // The file count arrives in value, and index serves as the start flag.
    case effOfflineNotify:
        return offlineNotify(static_cast<VstAudioFile*>(ptr), i32, index != 0) ? 1 : 0;
    case effOfflinePrepare:
        return offlinePrepare(static_cast<VstOfflineTask*>(ptr), i32) ? 1 : 0;
    case effOfflineRun:
        return offlineRun(static_cast<VstOfflineTask*>(ptr), i32) ? 1 : 0;
    case effProcessVarIo:
        return processVariableIo(static_cast<VstVariableIo*>(ptr)) ? 1 : 0;
    // Both arguments are addresses here: the input arrangement in value, the output arrangement in
    // ptr.
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    // Without a query string the answer is 0, the same as "don't know".
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor)
            return 0;
        // The braces zero the whole record, so no field holds leftovers before the three
        // assignments.
        VstKeyCode keyCode{};
        keyCode.character = index;
        keyCode.virt = static_cast<unsigned char>(value & 0xFF);
        // The modifier bits arrive as a float and are converted to an integer before masking: 3.0
        // becomes 3, that is bits 0 and 1.
        keyCode.modifier = static_cast<unsigned char>(static_cast<int>(opt) & 0xFF);
        const bool handled = opcode == effEditKeyDown ? editor->onKeyDown(keyCode) : editor->onKeyUp(keyCode);
        return handled ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor ? (editor->setKnobMode(i32) ? 1 : 0) : 0;
    case effGetMidiProgramName:
        return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
    case effGetCurrentMidiProgram:
        return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
    case effHasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName:
        return getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    // Both addresses point to pointers that the method fills in, unlike effSetSpeakerArrangement,
    // where they point to the arrangements themselves.
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effShellGetNextPlugin:
        return getNextShellPlugin(text);
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetTotalSampleToProcess:
        return setTotalSampleToProcess(i32);
    case effSetPanLaw:
        return setPanLaw(i32, opt) ? 1 : 0;
    case effBeginLoadBank:
        return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
    case effBeginLoadProgram:
        return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
    case effSetProcessPrecision:
        return setProcessPrecision(i32) ? 1 : 0;
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // An opcode of this range without a case of its own ends here with 0, so the base
        // dispatcher sees only opcodes below or above the range.
        if (opcode >= effProcessEvents && opcode <= effGetNumMidiOutputChannels)
            return 0;  // old opcodes of this range are not served
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// An override has to call this version as well, or the host is not asked for events when
// processing resumes.
void AudioEffectX::resume()
{
    // Only a clear yes counts: canDo answers of 0 and -1 both skip the request, unless the synth
    // flag is set. The cast is there because canDo takes a non-const pointer; an override must not
    // write through it, since it points to a string literal.
    if ((cEffect.flags & effFlagsIsSynth) || canDo(const_cast<char*>("receiveVstMidiEvent")) == 1)
        __wantEventsDeprecated(1);
}

// Opens an edit gesture for one parameter. It is meant to be closed by endEdit with the same
// index.
bool AudioEffectX::beginEdit(VstInt32 index)
{
    return audioMaster ? callHost(audioMasterBeginEdit, index) != 0 : false;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return audioMaster ? callHost(audioMasterEndEdit, index) != 0 : false;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

// Asks the host and stores the answer directly in the base field. setSampleRate is not called, so
// an override of it does not learn of the change. The answer is an integer, so a rate arrives in
// whole hertz: 44100 is stored as 44100.0f.
double AudioEffectX::updateSampleRate()
{
    if (audioMaster) {
        const VstIntPtr answer = callHost(audioMasterGetSampleRate);
        // Zero or a negative number is no usable rate; the previous one stays in force and is
        // returned.
        if (answer > 0)
            sampleRate = static_cast<float>(answer);
    }
    return sampleRate;
}

// Works like updateSampleRate: a positive answer replaces the stored size without going through
// setBlockSize, anything else leaves it as it was.
VstInt32 AudioEffectX::updateBlockSize()
{
    if (audioMaster) {
        const VstIntPtr answer = callHost(audioMasterGetBlockSize);
        if (answer > 0)
            blockSize = static_cast<VstInt32>(answer);
    }
    return blockSize;
}

// A result of 0 can mean no latency or no host callback; the two cannot be told apart here.
VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

// Clears both results before refusing, so a caller that ignores the false does not follow a stale
// pointer.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput)
{
    if (pluginInput)
        *pluginInput = nullptr;
    if (pluginOutput)
        *pluginOutput = nullptr;
    return false;
}

// The filter travels in the value argument. The result is the host's own record: it can be null,
// so test it before use, and it must not be freed here.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

// The host writes into text. After a false answer the buffer may be unwritten, so its content
// should not be used.
bool AudioEffectX::getHostVendorString(char* text)
{
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 arg1, VstIntPtr arg2, void* ptr, float arg3)
{
    return callHost(audioMasterVendorSpecific, arg1, arg2, ptr, arg3);
}

bool AudioEffectX::canHostDo(char* text)
{
    return callHost(audioMasterCanDo, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

// The answer is an address carried in an integer; without a host callback it comes back as null.
void* AudioEffectX::getDirectory()
{
    return reinterpret_cast<void*>(callHost(audioMasterGetDirectory));
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

// The width goes out in index and the height in value.
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* ptr)
{
    return ptr ? callHost(audioMasterOpenFileSelector, 0, 0, ptr) != 0 : false;
}

// Expects the same record that was given to openFileSelector, so that the host can release what it
// attached to it.
bool AudioEffectX::closeFileSelector(VstFileSelect* ptr)
{
    return ptr ? callHost(audioMasterCloseFileSelector, 0, 0, ptr) != 0 : false;
}

// Replaces the caller's arrangement with a zeroed one for nbChannels speakers. Zero channels are
// allowed and give a block with the two leading fields only.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels)
{
    if (!arrangement || nbChannels < 0)
        return false;
    // The old block is freed first, so the caller's pointer must be null or come from an earlier
    // call; an uninitialised one would be passed to free. If the allocation below fails, the old
    // arrangement is gone and the pointer is null.
    deallocateArrangement(arrangement);
    // The 8 bytes hold type and numChannels, followed by one record per speaker: two channels take
    // 8 + 2 * sizeof(VstSpeakerProperties). Only the first nbChannels entries lie inside the
    // block, whatever length the array is declared with.
    const size_t size = 8 + sizeof(VstSpeakerProperties) * static_cast<size_t>(nbChannels);
    auto* fresh = static_cast<VstSpeakerArrangement*>(std::calloc(1, size));
    if (!fresh)
        return false;
    fresh->numChannels = nbChannels;
    *arrangement = fresh;
    return true;
}

// Resets the pointer after freeing, so a second call finds null and does nothing. The answer is
// true in that case too.
bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (arrangement && *arrangement) {
        std::free(*arrangement);
        *arrangement = nullptr;
    }
    return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from)
{
    if (!to || !from)
        return false;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    // strncpy writes no terminator when the source fills all 63 places, so the last byte is set by
    // hand. A shorter name is padded with zeros.
    std::strncpy(to->name, from->name, 63);
    to->name[63] = 0;
    to->type = from->type;
    std::memcpy(to->future, from->future, sizeof(to->future));
    return true;
}

// Makes a separate copy of from in a new block. The old target is freed before from is read, so
// from must not be the arrangement that to already points to.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from)
{
    if (!from || !to)
        return false;
    // A negative channel count or a failed allocation ends here with the target pointer null.
    if (!deallocateArrangement(to) || !allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    for (VstInt32 i = 0; i < from->numChannels; ++i)
        if (!copySpeaker(&(*to)->speakers[i], &from->speakers[i]))
            return false;
    return true;
}

// The choice between source and target goes out in index, the option in value.
bool AudioEffectX::offlineRead(VstOfflineTask* offline, VstInt32 option, bool readSource)
{
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* offline, VstInt32 option)
{
    return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}

// The number of new files travels in index and the total in value, the reverse of the parameter
// order here.
bool AudioEffectX::offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles)
{
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, ptr) != 0;
}

// Reduces the host's answer to zero or one: an answer of 3 is returned as 1.
VstInt32 AudioEffectX::offlineGetCurrentPass()
{
    return callHost(audioMasterOfflineGetCurrentPass) != 0 ? 1 : 0;
}

VstInt32 AudioEffectX::offlineGetCurrentMetaPass()
{
    return callHost(audioMasterOfflineGetCurrentMetaPass) != 0 ? 1 : 0;
}

void AudioEffectX::__wantEventsDeprecated(VstInt32 filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

VstInt32 AudioEffectX::__tempoAtDeprecated(VstInt32 pos)
{
    return static_cast<VstInt32>(callHost(audioMasterTempoAt, 0, pos));
}

VstInt32 AudioEffectX::__getNumAutomatableParametersDeprecated()
{
    return static_cast<VstInt32>(callHost(audioMasterGetNumAutomatableParameters));
}

VstInt32 AudioEffectX::__getParameterQuantizationDeprecated()
{
    return static_cast<VstInt32>(callHost(audioMasterGetParameterQuantization));
}

bool AudioEffectX::__needIdleDeprecated()
{
    return callHost(audioMasterNeedIdle) != 0;
}

AEffect* AudioEffectX::__getPreviousPlugDeprecated(VstInt32 input)
{
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetPreviousPlug));
}

AEffect* AudioEffectX::__getNextPlugDeprecated(VstInt32 output)
{
    return reinterpret_cast<AEffect*>(callHost(audioMasterGetNextPlug));
}

VstInt32 AudioEffectX::__willProcessReplacingDeprecated()
{
    return static_cast<VstInt32>(callHost(audioMasterWillReplaceOrAccumulate));
}

// The rate goes out in opt, the float argument, so its fraction survives.
void AudioEffectX::__setOutputSamplerateDeprecated(float samplerate)
{
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, samplerate);
}

VstSpeakerArrangement* AudioEffectX::__getInputSpeakerArrangementDeprecated()
{
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

VstSpeakerArrangement* AudioEffectX::__getOutputSpeakerArrangementDeprecated()
{
    return reinterpret_cast<VstSpeakerArrangement*>(callHost(audioMasterGetOutputSpeakerArrangement));
}

VstIntPtr AudioEffectX::__openWindowDeprecated(void* window)
{
    return callHost(audioMasterOpenWindow, 0, 0, window);
}

bool AudioEffectX::__closeWindowDeprecated(void* window)
{
    return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

// Without a path buffer the host is not asked at all.
bool AudioEffectX::__getChunkFileDeprecated(void* nativePath)
{
    return nativePath ? callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0 : false;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Compares with 1 rather than with nonzero, so any other answer counts as not accepted.
    return audioMaster ? callHost(audioMasterProcessEvents, 0, 0, events) == 1 : false;
}

/*
 * Lets a host and a plug-in work together through plain data and function pointers instead of C++
 * classes. The host holds an AEffect and calls the pointers in it, passing the record itself as
 * first argument, from which AudioEffect finds its object again. Audio, parameter values and the
 * program's extensions have pointers of their own, while other requests go through the dispatcher
 * as numbered opcodes. Calls back to the host use the same six arguments through
 * audioMasterCallback. Events, time, parameter and speaker data travel as further records, and the
 * assertions at the end stop the build when a checked field moves.
 */
#pragma once
// The plug-in protocol records exchanged between host adapter and plug-in object: the
// extended VST 2.4-style AEffect record (64-bit layout plus seven extension pointers), the
// event, transport, parameter-property, speaker and editor records, and the opcode numbers.

#include <cstddef>
#include <cstdint>

// Declared ahead of its definition because the function pointer types below name AEffect*, and the
// record in turn holds such pointers.
struct AEffect;

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Host callback and dispatcher share one argument list: record, opcode, index, value, ptr, opt.
using audioMasterCallback = VstIntPtr (*)(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float);
using AEffectProcessProc = void (*)(AEffect*, float**, float**, VstInt32);
using AEffectProcessDoubleProc = void (*)(AEffect*, double**, double**, VstInt32);
using AEffectSetParameterProc = void (*)(AEffect*, VstInt32, float);
using AEffectGetParameterProc = float (*)(AEffect*, VstInt32);
using AEffectVoidProc = void (*)(AEffect*);
using AEffectBoolProc = bool (*)(AEffect*);
using AEffectKeyMaskProc = bool (*)(AEffect*, VstInt32);

// Four-character codes: the first character in the most significant byte.
constexpr VstInt32 OTFourCC(char a, char b, char c, char d)
{
    // Each char passes through uint8_t first, so a character above 0x7F is not sign-extended over
    // its neighbours. The shifts run unsigned, so a large first byte cannot overflow a signed int.
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// Works out as 0x56737450, from 'V' 0x56, 's' 0x73, 't' 0x74 and 'P' 0x50. The AudioEffect
// constructor writes it to the magic field.
constexpr VstInt32 kEffectMagic = OTFourCC('V', 's', 't', 'P');

// The standard fields fill bytes 0 to 191, the seven extension pointers 192 to 247 and the four
// spare pointers 248 to 279. Field order and types are therefore binding; a new field in between
// would shift everything behind it.
struct AEffect {
    VstInt32 magic;
    // Spells out the four bytes that alignment needs before the 8-byte dispatcher pointer, so that
    // zeroing or copying the record covers them by name.
    VstInt32 pad0;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // deprecated accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    // AudioEffect keeps its own numPrograms and numParams beside these two. Its effSetProgram
    // check reads the object's copy, so a later change has to be made in both places.
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // A combination of VstAEffectFlags bits; AudioEffect changes single bits through setFlag.
    VstInt32 flags;
    // Brings resvd1 from offset 60 to the 8-byte boundary at 64.
    VstInt32 pad1;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;  // deprecated
    VstInt32 offQualities;   // deprecated
    float ioRatio;
    // Set to the owning AudioEffect by its constructor. A copied record would still point to the
    // original object.
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Reserved space from offset 136 to 192. Its length fixes where the extension pointers start,
    // so it must not shrink or grow.
    char future[56];
    // The program's extension behind the standard fields.
    AEffectVoidProc hostUndo;
    AEffectVoidProc hostRedo;
    AEffectVoidProc openAbout;
    AEffectVoidProc openHelp;
    AEffectVoidProc checkForUpdates;
    AEffectBoolProc grabsAllKeys;
    AEffectKeyMaskProc getVisibleKeyMaskBit;
    // Left zero by the AudioEffect constructor. Turning one slot into a named pointer keeps the
    // record at 280 bytes.
    void* furtherExtensions[4];
};

// Record flag bits.
enum VstAEffectFlags : VstInt32 {
    // The values are bit masks to be combined with |, and bits 6 and 7 are not assigned here.
    // AudioEffect starts with effFlagsCanReplacing alone and sets effFlagsHasEditor when an editor
    // is attached.
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// The general form of an event. Its first four fields match those of VstMidiEvent in type and
// place, so a reader can check type first and then treat the same 32 bytes as the specific record.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// A list of variable length: a 16-byte head followed by numEvents pointers. A list of five events
// needs 16 + 5 * 8 = 56 bytes, while sizeof gives 32, enough for two.
struct VstEvents {
    VstInt32 numEvents;
    VstInt32 pad0;
    VstIntPtr reserved;
    VstEvent* events[2];  // numEvents entries in practice
};

// The pointer array of an event list, which runs past the declared two entries.
inline VstEvent** eventPointers(VstEvents* list)
{
    // Starts from the address of the whole list rather than from the two-entry array, since
    // indexing that array beyond its declared bound would be undefined. Nothing is checked here:
    // list must not be null, and the caller keeps its index below numEvents.
    return reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(list) + offsetof(VstEvents, events));
}

enum VstEventTypes : VstInt32 { kVstMidiType = 1 };
enum VstMidiEventFlags : VstInt32 { kVstMidiEventIsRealtime = 1 };

// Fills the same 32 bytes as VstEvent, with the 16 data bytes split into named MIDI fields.
struct VstMidiEvent {
    VstInt32 type;
    VstInt32 byteSize;
    // Position of the event in sample frames, counted from the start of the current audio block.
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Plain char is signed on many platforms, so a status byte of 0x90 may read as -112. Cast to
    // uint8_t before comparing or shifting.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Eight doubles followed by six 32-bit integers, 88 bytes in total. Several fields mean something
// only while their valid bit is set in flags, so test the bit before reading them; samplePos and
// sampleRate have no such bit.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// The low four bits describe the transport, and bits 8 to 15 say which fields are filled in. For
// example 0x602 is playing (2) with ppqPos (0x200) and tempo (0x400) valid, but not barStartPos.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Describes one parameter in 152 bytes, with step sizes in both a float and an integer form. The
// text arrays are part of the record and their length includes the closing zero, which leaves 63
// characters for label, 7 for shortLabel and 23 for categoryLabel.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[8];
    VstInt16 displayIndex;
    VstInt16 category;
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[24];
    char future[16];
};

enum VstParameterFlags : VstInt32 { kVstParameterIsSwitch = 1 };

// 112 bytes per speaker; this size is also the step from one entry to the next in
// VstSpeakerArrangement.
struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};

// Another record of variable length: 8 bytes of head plus 112 per channel. Eight channels give 904
// bytes, which is what sizeof reports; twelve need 1352.
struct VstSpeakerArrangement {
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];  // numChannels entries in practice
};

// The editor rectangle and the key record are the GUI kit's.
#include "vstgui/ERect.h"
#include "vstgui/VstKeyCode.h"

// Opaque records the base classes only pass through.
struct VstPinProperties;
struct MidiProgramName;
struct MidiProgramCategory;
struct MidiKeyName;
struct VstAudioFile;
struct VstOfflineTask;
struct VstVariableIo;
struct VstPatchChunkInfo;
struct VstFileSelect;

// Dispatcher opcodes.
enum AEffectOpcodes : VstInt32 {
    // These numbers are the protocol itself, so they stay as they are and the gaps stay open. The
    // base AudioEffect::dispatcher handles those up to effSetChunk; the later ones end in its
    // default branch and return 0.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Host-callback opcodes.
enum AudioMasterOpcodes : VstInt32 {
    // Sent from plug-in to host, with numbers independent of the dispatcher's: 0 is effOpen there
    // and audioMasterAutomate here.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    // Index carries the pin number and value the side, 0 for inputs and 1 for outputs. An answer
    // of 0 means connected.
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
    // Far above the highest other opcode in this list, 49, so the two ranges do not meet.
    audioMasterParameterNamesChanged = 1234567,  // the program's own opcode
};

// The byte layout is fixed by the host side; every size and offset is pinned here.
static_assert(sizeof(void*) == 8, "the protocol record is laid out for 64-bit pointers");
// The sum of 192 standard bytes, 7 * 8 for the extension pointers and 4 * 8 for the spare ones.
static_assert(sizeof(AEffect) == 280);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(offsetof(AEffect, hostUndo) == 192);
static_assert(offsetof(AEffect, hostRedo) == 200);
static_assert(offsetof(AEffect, openAbout) == 208);
static_assert(offsetof(AEffect, openHelp) == 216);
static_assert(offsetof(AEffect, checkForUpdates) == 224);
static_assert(offsetof(AEffect, grabsAllKeys) == 232);
static_assert(offsetof(AEffect, getVisibleKeyMaskBit) == 240);
static_assert(offsetof(AEffect, furtherExtensions) == 248);

static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
// The offset eventPointers adds to reach the first pointer.
static_assert(offsetof(VstEvents, events) == 16);

static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(offsetof(VstMidiEvent, reserved1) == 30);
// Equal sizes keep a read through a VstMidiEvent pointer inside the bytes of the VstEvent it came
// from.
static_assert(sizeof(VstEvent) == sizeof(VstMidiEvent));

static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
// The last field ends at 88, a multiple of 8, so the record has no padding at its end.
static_assert(offsetof(VstTimeInfo, flags) == 84);

static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, smallStepFloat) == 4);
static_assert(offsetof(VstParameterProperties, largeStepFloat) == 8);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, minInteger) == 80);
static_assert(offsetof(VstParameterProperties, maxInteger) == 84);
static_assert(offsetof(VstParameterProperties, stepInteger) == 88);
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, category) == 106);
static_assert(offsetof(VstParameterProperties, numParametersInCategory) == 108);
static_assert(offsetof(VstParameterProperties, reserved) == 110);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);

static_assert(sizeof(VstSpeakerProperties) == 112);
// Entry i starts at 8 + 112 * i, so the third speaker is found at 232.
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);

// The audio side of the adapter: one context of the process procedure (MIDI in, audio, MIDI
// out) and the host callback the plug-in object reaches the host through.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AAXWrapper/OTAAXWrapperParameters.h"
#include "AAXWrapper/OTAAXWrapper_Alg_Context.h"
#include "aax/AAX_IController.h"
#include "aax/AAX_IMIDINode.h"
#include "aax/AAX_ITransport.h"

namespace {

// The input as it is, bit for bit, except that a NaN or an infinity becomes silence: a host
// that reads the output (or the next plug-in on the track) must never meet one from us, not
// even while we are bypassed. Compared as bits, so that no floating-point mode (flush to zero)
// can change a finite sample on its way through.
void copyChannel(float* out, const float* in, int32_t samples)
{
    if (!out || !in || samples <= 0)
        return;
    constexpr uint32_t kExponent = 0x7F800000u;
    for (int32_t i = 0; i < samples; ++i) {
        uint32_t bits;
        std::memcpy(&bits, in + i, sizeof(bits));
        if ((bits & kExponent) == kExponent)
            bits = 0;
        std::memcpy(out + i, &bits, sizeof(bits));
    }
}

void passThrough(const OTAAXWrapper_Alg_Context& context, int channels, int32_t samples)
{
    if (!context.inputs || !context.outputs)
        return;
    for (int k = 0; k < channels; ++k)
        copyChannel(context.outputs[k], context.inputs[k], samples);
}

// The decimal text of a plug-in parameter index, as the host parameters are named.
void parameterID(char (&text)[32], VstInt32 index)
{
    std::memset(text, 0, sizeof(text));
    std::snprintf(text, sizeof(text), "%d", index);
}

constexpr double kLoopTicksPerQuarter = 960000.0;

}  // namespace

void OTAAXWrapperParameters::processContext(OTAAXWrapper_Alg_Context* context, int channels)
{
    if (!context)
        return;
    int32_t samples = context->bufferLength ? *context->bufferLength : 0;
    if (samples < 0)
        samples = 0;
    OTAAXWrapperParameters* adapter = context->adapter ? *context->adapter : nullptr;
    if (!adapter) {
        // The address packet has not arrived yet: this instance passes its audio through; the
        // other instances of the call are processed as usual.
        passThrough(*context, channels, samples);
        return;
    }
    adapter->process(*context, channels, samples);
}

void OTAAXWrapperParameters::process(OTAAXWrapper_Alg_Context& context, int channels, int32_t samples)
{
    const bool bypassed = context.bypass && *context.bypass != 0;
    takeMidiInput(context.midiIn, bypassed);

    if (!context.inputs || !context.outputs)
        return;
    if (bypassed || !effect || !effect->processReplacing) {
        passThrough(context, channels, samples);
    } else {
        // The plug-in always gets two channels; on a mono track both are the track's channel.
        float* inputs[2] = {context.inputs[0], context.inputs[channels > 1 ? 1 : 0]};
        float* outputs[2] = {context.outputs[0], context.outputs[channels > 1 ? 1 : 0]};
        effect->processReplacing(effect, inputs, outputs, samples);
    }

    if (!outputBusy.load())
        postMidiOutput(context.midiOut);
}

void OTAAXWrapperParameters::takeMidiInput(AAX_IMIDINode* node, bool bypassed)
{
    AAX_CMidiStream* stream = node ? node->GetNodeBuffer() : nullptr;
    if (!stream || !stream->mBuffer || stream->mBufferSize == 0)
        return;
    // While bypassed nobody would consume the events: they would pile up in the plug-in's
    // queue and burst out stale when bypass ends.
    if (bypassed || !effect)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        const uint32_t length = packet.mLength < 3 ? packet.mLength : 3;
        bool valid = true;
        for (uint32_t b = 1; b < length; ++b)
            valid = valid && packet.mData[b] < 0x80;
        if (!valid)
            continue;
        if (!midiInBlock.add(static_cast<int32_t>(packet.mTimestamp), packet.mData[0], packet.mData[1], packet.mData[2]))
            break;  // the block is full: the rest of this buffer is dropped
    }
    VstEvents* events = midiInBlock.handOver();
    if (events->numEvents > 0)
        dispatch(effProcessEvents, 0, 0, events, 0.0f);
}

void OTAAXWrapperParameters::postMidiOutput(AAX_IMIDINode* node)
{
    const uint8_t toggle = outputToggle;
    OTMidiOutBlock* finished = toggle == 0 ? &midiOutA : &midiOutB;
    activeOut.store(toggle == 0 ? &midiOutB : &midiOutA);
    outputToggle = static_cast<uint8_t>(1 - toggle);
    VstEvents* events = finished->handOver();
    if (!node)
        return;
    VstMidiEvent* event = finished->getFirstEvent();
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        AAX_CMidiPacket packet;
        packet.mTimestamp = static_cast<uint32_t>(event[i].deltaFrames);
        packet.mLength = 4;
        for (int b = 0; b < 4; ++b)
            packet.mData[b] = static_cast<unsigned char>(event[i].midiData[b]);
        packet.mIsImmediate = false;
        node->PostMIDIPacket(&packet);
    }
}

bool OTAAXWrapperParameters::appendMidi(VstEvents* events)
{
    if (!events)
        return false;
    bool metMidi = false;
    VstEvent** list = eventPointers(events);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType)
            continue;
        metMidi = true;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        outputBusy.store(true);
        activeOut.load()->add(midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
                              static_cast<uint8_t>(midi->midiData[1]), static_cast<uint8_t>(midi->midiData[2]));
        outputBusy.store(false);
    }
    return metMidi;
}

VstInt32 OTAAXWrapperParameters::processEvents(VstEvents* events)
{
    return appendMidi(events) ? 1 : 0;
}

VstTimeInfo* OTAAXWrapperParameters::getTimeInfo()
{
    AAX_ITransport* transport = mTransport;
    if (!transport)
        return &timeInfo;
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int64_t tick = 0;
    int32_t ticksPerQuarter = 0;
    bool playing = false;
    if (transport->GetCurrentTempo(&tempo) != AAX_SUCCESS)
        tempo = 120.0;
    if (transport->IsTransportPlaying(&playing) != AAX_SUCCESS)
        playing = false;
    if (transport->GetCurrentMeter(&numerator, &denominator) != AAX_SUCCESS) {
        numerator = 4;
        denominator = 4;
    }
    if (transport->GetCurrentTickPosition(&tick) != AAX_SUCCESS)
        tick = 0;
    if (transport->GetTicksPerQuarter(&ticksPerQuarter) != AAX_SUCCESS)
        ticksPerQuarter = 0;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    if (transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) != AAX_SUCCESS) {
        looping = false;
        loopStart = loopEnd = 0;
    }
    timeInfo.cycleStartPos = static_cast<double>(loopStart) * (1.0 / kLoopTicksPerQuarter);
    timeInfo.cycleEndPos = static_cast<double>(loopEnd) * (1.0 / kLoopTicksPerQuarter);
    if (looping)
        timeInfo.flags |= kVstTransportCycleActive | kVstCyclePosValid;
    else
        timeInfo.flags = (timeInfo.flags & ~kVstTransportCycleActive) | kVstCyclePosValid;
    timeInfo.tempo = tempo;
    timeInfo.timeSigNumerator = numerator;
    timeInfo.timeSigDenominator = denominator;
    if (playing)
        timeInfo.flags |= kVstTransportPlaying;
    else
        timeInfo.flags &= ~kVstTransportPlaying;
    // A host reporting no ticks per quarter gives no position rather than a division by zero.
    timeInfo.ppqPos = tick > 0 && ticksPerQuarter > 0 ? static_cast<double>(tick) / static_cast<double>(ticksPerQuarter) : 0.0;
    return &timeInfo;
}

VstIntPtr OTAAXWrapperParameters::UniClientCallback(AEffect* record, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                    void* ptr, float opt)
{
    if (!record || opcode < 0 || opcode > audioMasterEndEdit)
        return 0;
    // Set once the adapter has registered the plug-in object and cleared when it is
    // un-initialised; the registry itself may be reallocated by another thread meanwhile.
    auto* adapter = static_cast<OTAAXWrapperParameters*>(std::atomic_ref<void*>(record->user).load());
    if (!adapter)
        return 0;
    char identifier[32];
    switch (opcode) {
    case audioMasterAutomate:
        parameterID(identifier, index);
        adapter->SetParameterNormalizedValue(identifier, static_cast<double>(opt));
        return 0;
    case audioMasterVersion:
        return 2;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(adapter->getTimeInfo());
    case audioMasterProcessEvents:
        return adapter->appendMidi(static_cast<VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterGetSampleRate: {
        AAX_CSampleRate rate = 0.0f;
        if (adapter->mController && adapter->mController->GetSampleRate(&rate) == AAX_SUCCESS)
            return static_cast<VstIntPtr>(rate);
        return static_cast<VstIntPtr>(adapter->timeInfo.sampleRate);
    }
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr)
            return 0;
        std::memcpy(ptr, "OTAAX", 6);
        return 1;
    case audioMasterCanDo: {
        const char* text = static_cast<const char*>(ptr);
        if (!text)
            return 0;
        return std::strcmp(text, "sendVstMidiEvent") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ||
                       std::strcmp(text, "sizeWindow") == 0
                   ? 1
                   : 0;
    }
    case audioMasterUpdateDisplay:
        adapter->parameterUpdate.store(true);
        return 0;
    case audioMasterBeginEdit:
        parameterID(identifier, index);
        adapter->TouchParameter(identifier);
        return 0;
    case audioMasterEndEdit:
        parameterID(identifier, index);
        adapter->ReleaseParameter(identifier);
        return 0;
    default:
        return 0;
    }
}

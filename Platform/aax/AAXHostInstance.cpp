/*
 * Builds a table of pointers from the component's fields once, then runs the effect against it.
 * Parameter changes make the parameters object post packets to the controller's queue; prepare
 * moves these into the data ports, sets the audio pointers and length, and process calls the
 * procedure. The calls run from construction through initialize to destroy, which the destructor
 * repeats. State travels as one chunk, copied through a temporary buffer in both directions.
 */
#include "aax/AAXHostInstance.h"

#include <cstring>
#include <memory>
#include <string>

#include "aax/AAXHostTransport.h"
#include "aax/AAX_CEffectGUI.h"
#include "aax/AAX_CEffectParameters.h"

AAXHostInstance::AAXHostInstance(const AAXRecordingEffectDescriptor& effect, const AAXRecordingComponentDescriptor& component,
                                 AAXHostTransport* transport, float sampleRate, int32_t maxBuffer)
    : effect(effect), transport(transport), hostController(sampleRate, maxBuffer)
{
    // Only the first procedure is used; without one, process still delivers packets but renders
    // nothing.
    if (!component.procedures().empty())
        processProc = component.procedures().front().procedure;
    AAX_CPropertyValue format = AAX_eStemFormat_Stereo;
    component.procedureProperty(AAX_eProperty_InputStemFormat, &format);
    // Any input format other than mono counts as two channels; the output format is not consulted.
    channelCount = format == AAX_eStemFormat_Mono ? 1 : 2;

    // The table holds addresses of members, so it is built once and later calls change only what
    // the members contain. Fields without a case below stay null.
    context.assign(static_cast<size_t>(component.fieldCount()), nullptr);
    size_t portCount = 0;
    for (const auto& field : component.fields())
        if (field.kind == AAXRecordingComponentDescriptor::FieldKind::DataInPort)
            ++portCount;
    ports.reserve(portCount);  // never grows: the context points into it
    for (const auto& field : component.fields()) {
        if (field.index < 0)
            continue;
        void*& slot = context[static_cast<size_t>(field.index)];
        switch (field.kind) {
        case AAXRecordingComponentDescriptor::FieldKind::AudioIn:
            slot = inputPointers;
            break;
        case AAXRecordingComponentDescriptor::FieldKind::AudioOut:
            slot = outputPointers;
            break;
        case AAXRecordingComponentDescriptor::FieldKind::BufferLength:
            slot = &bufferLength;
            break;
        case AAXRecordingComponentDescriptor::FieldKind::DataInPort:
            ports.push_back(Port{field.index, {}});
            slot = ports.back().bytes;
            break;
        case AAXRecordingComponentDescriptor::FieldKind::MIDINode:
            // Converted to the interface before the type is lost in a void pointer, because the
            // base part's address may differ from the node's own.
            slot = field.type == AAX_eMIDINodeType_LocalInput ? static_cast<AAX_IMIDINode*>(&midiInput)
                                                              : static_cast<AAX_IMIDINode*>(&midiOutput);
            break;
        }
    }
    // Created here but not yet initialised. With no factory the pointer stays null, and the calls
    // that need it return an error or do nothing.
    if (effect.parametersFactory())
        effectParameters = effect.parametersFactory()();
}

AAXHostInstance::~AAXHostInstance()
{
    destroy();
}

AAX_Result AAXHostInstance::initialize()
{
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = effectParameters->Initialize(&hostController, transport, &hostAutomation);
    // Set even when Initialize reports an error, so destroy still pairs it with Uninitialize. The
    // caller gets Initialize's result, not that of the posting.
    initialized = true;
    postPackets();
    return result;
}

void AAXHostInstance::destroy()
{
    // The view was given the parameters pointer, so it must go before that object is deleted.
    closeView();
    if (effectParameters) {
        if (initialized)
            effectParameters->Uninitialize();
        delete effectParameters;
        effectParameters = nullptr;
    }
    initialized = false;
}

AAX_Result AAXHostInstance::setParameter(const char* identifier, double normalized)
{
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result = effectParameters->UpdateParameterNormalizedValue(identifier, normalized, AAX_eUpdateSource_Automation);
    postPackets();
    return result;
}

AAX_Result AAXHostInstance::setBypass(bool on)
{
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    std::string identifier;
    effectParameters->GetMasterBypassParameter(&identifier);
    return setParameter(identifier.c_str(), on ? 1.0 : 0.0);
}

AAX_Result AAXHostInstance::postPackets()
{
    return effectParameters ? effectParameters->GenerateCoefficients() : AAX_ERROR_NULL_OBJECT;
}

int AAXHostInstance::applyAutomation()
{
    if (!effectParameters)
        return 0;
    const int applied = hostAutomation.apply(*effectParameters);
    // One posting covers all the values just applied; gestures alone give a count of 0 and post
    // nothing.
    if (applied > 0)
        postPackets();
    return applied;
}

AAX_Result AAXHostInstance::saveState(std::vector<char>& bytes)
{
    bytes.clear();
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    AAX_CTypeID chunkID = 0;
    AAX_Result result = effectParameters->GetChunkIDFromIndex(0, &chunkID);
    if (result != AAX_SUCCESS)
        return result;
    uint32_t size = 0;
    result = effectParameters->GetChunkSize(chunkID, &size);
    if (result != AAX_SUCCESS)
        return result;
    // Room for the header up to fData, the announced data and one extra zeroed byte: for a size of
    // 100, that is the offset of fData plus 101.
    const size_t total = offsetof(AAX_SPlugInChunk, fData) + static_cast<size_t>(size) + 1;
    std::unique_ptr<char[]> storage(new char[total]());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.get());
    chunk->fChunkID = chunkID;
    result = effectParameters->GetChunk(chunkID, chunk);
    if (result != AAX_SUCCESS)
        return result;
    // The size the plug-in wrote bounds the copy below, so it must lie between 0 and the announced
    // size. With 100 announced, 80 yields 80 bytes and 120 is refused. The output stays empty on
    // every error.
    if (chunk->fSize < 0 || static_cast<uint32_t>(chunk->fSize) > size)
        return AAX_ERROR_INVALID_CHUNK_DATA;
    bytes.assign(chunk->fData, chunk->fData + chunk->fSize);
    return AAX_SUCCESS;
}

AAX_Result AAXHostInstance::loadState(const std::vector<char>& bytes)
{
    return loadState(bytes.data(), bytes.size());
}

AAX_Result AAXHostInstance::loadState(const void* bytes, size_t size)
{
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    // The chunk's size field is a signed 32-bit number, and this is its largest value.
    if (size > 0x7FFFFFFF)
        return AAX_ERROR_INVALID_CHUNK_DATA;
    AAX_CTypeID chunkID = 0;
    const AAX_Result result = effectParameters->GetChunkIDFromIndex(0, &chunkID);
    if (result != AAX_SUCCESS)
        return result;
    const size_t total = offsetof(AAX_SPlugInChunk, fData) + size + 1;
    std::unique_ptr<char[]> storage(new char[total]());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.get());
    chunk->fSize = static_cast<int32_t>(size);
    chunk->fChunkID = chunkID;
    // An empty vector may hand over a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (size > 0)
        std::memcpy(chunk->fData, bytes, size);
    return effectParameters->SetChunk(chunkID, chunk);
}

void AAXHostInstance::deliverPackets()
{
    AAXPacketQueue::Packet packet;
    // Drains the whole queue before the call, so when several packets name one field, the
    // procedure sees only the last one popped. Packets for a field without a port are dropped.
    while (hostController.packets().pop(packet)) {
        for (Port& p : ports) {
            if (p.field == packet.field) {
                // Cleared first so that a shorter packet leaves no tail of the one before: 4 bytes
                // after 16 leave the rest zero.
                std::memset(p.bytes, 0, sizeof(p.bytes));
                std::memcpy(p.bytes, packet.bytes, packet.size);
            }
        }
    }
}

void* AAXHostInstance::prepare(float* const* inputs, float* const* outputs, int32_t samples)
{
    deliverPackets();
    for (int k = 0; k < 2; ++k) {
        // A mono instance gets null as its second pointer, and a null array gives null for both.
        // The samples are not copied, so the caller's buffers must outlive the call.
        inputPointers[k] = k < channelCount && inputs ? inputs[k] : nullptr;
        outputPointers[k] = k < channelCount && outputs ? outputs[k] : nullptr;
    }
    bufferLength = samples;
    return context.data();
}

void AAXHostInstance::process(float* const* inputs, float* const* outputs, int32_t samples)
{
    void* instance = prepare(inputs, outputs, samples);
    // The local pointer serves as an array of one context, with the end just past it.
    if (processProc)
        processProc(&instance, &instance + 1);
}

AAX_CEffectGUI* AAXHostInstance::openView(void* nativeView)
{
    closeView();
    if (!effect.viewFactory())
        return nullptr;
    viewObject.reset(effect.viewFactory()());
    if (!viewObject)
        return nullptr;
    // Replaced only after the old view is closed, since a view keeps being served by this member's
    // address until then.
    viewContainer = AAXHostViewContainer(nativeView);
    viewObject->Initialize(effectParameters, &hostController, transport);
    viewObject->SetViewContainer(&viewContainer);
    return viewObject.get();
}

void AAXHostInstance::closeView()
{
    if (!viewObject)
        return;
    // Uninitialize needs the object alive, so it comes before the reset; with no view open, the
    // early return makes repeated calls harmless.
    viewObject->Uninitialize();
    viewObject.reset();
}

const unsigned char* AAXHostInstance::port(AAX_CFieldIndex field) const
{
    for (const Port& p : ports)
        if (p.field == field)
            return p.bytes;
    return nullptr;
}

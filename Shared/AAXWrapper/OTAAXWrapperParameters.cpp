#include "AAXWrapper/OTAAXWrapperParameters.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AAXWrapper/OTAAXWrapper_Alg_Context.h"
#include "AudioUnitWrapper/StaticHandler2.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAX_CBinaryDisplayDelegate.h"
#include "aax/AAX_CBinaryTaperDelegate.h"
#include "aax/AAX_CLinearTaperDelegate.h"
#include "aax/AAX_CNumberDisplayDelegate.h"
#include "aax/AAX_CParameter.h"
#include "aax/AAX_CPercentDisplayDelegateDecorator.h"
#include "aax/AAX_IController.h"
#include "aax/AAX_ITransport.h"

namespace {

// Every instance sets the library's identity again (the last call wins) and reseeds its random
// generator; the library builds its shared tables only on the first call.
void setUpLibrary()
{
    OTAppData data{"1.0.0.000", 16, "Plexima"};
    OTLIB::init(data, 1, true);
}

// A host parameter identifier is the plain decimal text of a plug-in parameter index.
bool parseParameterIndex(const char* identifier, int count, int& index)
{
    if (!identifier || *identifier == '\0' || std::strlen(identifier) > 9)
        return false;
    for (const char* c = identifier; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    const long value = std::strtol(identifier, nullptr, 10);
    if (value < 0 || value >= count)
        return false;
    index = static_cast<int>(value);
    return true;
}

}  // namespace

AAX_CEffectParameters* OTAAXWrapperParameters::Create()
{
    return new OTAAXWrapperParameters();
}

OTAAXWrapperParameters::OTAAXWrapperParameters()
{
    setUpLibrary();
    plugin = new OTUniClient(&OTAAXWrapperParameters::UniClientCallback, false);
    if (!plugin)
        return;  // no plug-in object: audio passes through, chunks and the view report errors
    effect = plugin->getAeffect();
    StaticHandler2::add(this, effect);
    // The host callback finds its adapter here, so the audio thread never reads the registry.
    std::atomic_ref<void*>(effect->user).store(this);
}

OTAAXWrapperParameters::~OTAAXWrapperParameters()
{
    // A host that never un-initialised must not leave a registered adapter behind.
    releasePlugin();
}

VstIntPtr OTAAXWrapperParameters::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (!effect || !effect->dispatcher)
        return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

AAX_Result OTAAXWrapperParameters::EffectInit()
{
    mPacketDispatcher.RegisterPacket(kWrapperPacketName, kOTFieldAdapter,
                                     [this](AAX_CPacket& packet) { return SetWrapperPointer(packet); });
    updateParameters();

    AAX_CSampleRate rate = 0.0f;
    double sampleRate = 44100.0;
    if (mController && mController->GetSampleRate(&rate) == AAX_SUCCESS)
        sampleRate = rate;
    timeInfo.sampleRate = sampleRate;

    double tempo = 120.0;
    if (!(mTransport && mTransport->GetCurrentTempo(&tempo) == AAX_SUCCESS))
        tempo = 120.0;
    timeInfo.tempo = tempo;
    timeInfo.barStartPos = 0.0;

    // The plug-in sizes its private buffers (the right channel of a mono track among them) for
    // the largest buffer here, so the audio thread never has to grow them.
    int32_t maxBuffer = kDefaultMaxBuffer;
    if (!(mController && mController->GetMaxBufferSize(&maxBuffer) == AAX_SUCCESS) || maxBuffer <= 0)
        maxBuffer = kDefaultMaxBuffer;

    initGuard.store(true);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, maxBuffer, nullptr, 0.0f);
    initGuard.store(false);
    return AAX_SUCCESS;
}

void OTAAXWrapperParameters::updateParameters()
{
    if (initGuard.load())
        return;

    // The master bypass is the host's own setting: it keeps its value through a rebuild.
    std::string bypassID;
    GetMasterBypassParameter(&bypassID);
    const AAX_IParameter* oldBypass = mParameterManager.GetParameterByID(bypassID.c_str());
    const double bypassValue = oldBypass ? oldBypass->GetNormalizedValue() : 0.0;

    mParameterManager.RemoveAllParameters();
    GetMasterBypassParameter(&bypassID);
    auto* bypass = new AAX_CParameter<bool>(bypassID.c_str(), "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    bypass->SetNormalizedValue(bypassValue);
    mParameterManager.AddParameter(bypass);
    mPacketDispatcher.RegisterPacket(bypassID.c_str(), kOTFieldBypass);

    if (plugin && effect) {
        // Identifiers live in 8 bytes: at most seven digits.
        const int count = effect->numParams < 9999999 ? effect->numParams : 9999999;
        for (int i = 0; i < count; ++i) {
            VstParameterProperties properties{};
            plugin->getParameterProperties(i, &properties);
            char name[128] = {};
            plugin->getParameterName(i, name);
            name[sizeof(name) - 1] = 0;
            char identifier[8] = {};
            std::to_chars(identifier, identifier + sizeof(identifier) - 1, i);
            AAX_IParameter* parameter = nullptr;
            if (properties.flags & kVstParameterIsSwitch) {
                parameter = new AAX_CParameter<bool>(identifier, name, false, AAX_CBinaryTaperDelegate<bool>(),
                                                     AAX_CBinaryDisplayDelegate<bool>("Off", "On"), true);
                parameter->SetNumberOfSteps(2);
            } else {
                parameter = new AAX_CParameter<float>(
                    identifier, name, 0.0f, AAX_CLinearTaperDelegate<float, 2147483647>(0.0f, 1.0f),
                    AAX_CPercentDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2u, 0u>()), true);
                parameter->SetNumberOfSteps(2147483647u);
            }
            const double current = static_cast<double>(plugin->getParameter(i));
            parameter->SetNormalizedDefaultValue(current);
            // The host shows and writes back what the plug-in holds, not the construction default.
            parameter->SetNormalizedValue(current);
            mParameterManager.AddParameter(parameter);
        }
    }
    parameterUpdate.store(false);
}

AAX_Result OTAAXWrapperParameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                                   AAX_EUpdateSource source)
{
    std::string bypassID;
    GetMasterBypassParameter(&bypassID);
    if (identifier && bypassID != identifier && effect && effect->setParameter) {
        int index = 0;
        if (parseParameterIndex(identifier, effect->numParams, index))
            effect->setParameter(effect, index, static_cast<float>(value));
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(identifier, value, source);
}

AAX_Result OTAAXWrapperParameters::GetNumberOfChunks(int32_t* count)
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID)
{
    if (!chunkID)
        return AAX_ERROR_NULL_OBJECT;
    *chunkID = kChunkID;
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size)
{
    if (chunkID == AAX_ControlStateChunkID)
        return AAX_CEffectParameters::GetChunkSize(chunkID, size);
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    if (chunkID != kChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!plugin)
        return AAX_ERROR_NULL_OBJECT;

    // The plug-in writes its state and the bytes are copied while no other thread of this
    // instance saves or loads, so two threads never see each other's bytes.
    std::lock_guard<std::mutex> lock(chunkMutex);
    void* data = nullptr;
    const auto bytes = static_cast<uint32_t>(dispatch(effGetChunk, 0, 0, &data, 0.0f));
    std::vector<char>& entry = chunkMap[pthread_self()];
    entry.clear();
    if (data && bytes > 0) {
        const char* first = static_cast<const char*>(data);
        entry.assign(first, first + bytes);
        *size = bytes;
    }
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk)
{
    if (chunkID == AAX_ControlStateChunkID)
        return AAX_CEffectParameters::GetChunk(chunkID, chunk);
    if (chunkID != kChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!plugin)
        return AAX_ERROR_NULL_OBJECT;
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(chunkMutex);
    std::vector<char>& entry = chunkMap[pthread_self()];
    if (entry.empty())
        return kNoChunkFetched;
    chunk->fSize = static_cast<int32_t>(entry.size());
    std::memcpy(chunk->fData, entry.data(), entry.size());
    entry.clear();
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
    if (chunkID == AAX_ControlStateChunkID)
        return AAX_CEffectParameters::SetChunk(chunkID, chunk);
    if (chunkID != kChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!plugin || !chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (chunk->fSize <= 0)
        return kChunkRefused;
    std::lock_guard<std::mutex> lock(chunkMutex);
    const VstIntPtr loaded =
        dispatch(effSetChunk, 0, chunk->fSize, const_cast<char*>(chunk->fData), 0.0f);
    return loaded ? AAX_SUCCESS : kChunkRefused;
}

AAX_Result OTAAXWrapperParameters::SetWrapperPointer(AAX_CPacket& packet)
{
    OTAAXWrapperParameters* self = this;
    if (!packet.SetDataSize(sizeof(self)))
        return AAX_ERROR_NULL_OBJECT;
    std::memcpy(packet.GetRawData(), &self, sizeof(self));
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::Uninitialize()
{
    releasePlugin();
    return AAX_SUCCESS;
}

void OTAAXWrapperParameters::releasePlugin()
{
    // From here on the plug-in's host requests find no adapter, also while it closes.
    if (effect)
        std::atomic_ref<void*>(effect->user).store(nullptr);
    StaticHandler2::remove(this);
    if (plugin) {
        plugin->close();
        delete plugin;
        plugin = nullptr;
    }
    effect = nullptr;
}

AEffEditor* OTAAXWrapperParameters::getPluginEditor() const
{
    return plugin ? plugin->getOTEditor() : nullptr;
}

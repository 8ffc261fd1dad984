/*
 * Connects an instance's parameters to the host. A change from the plug-in goes out as a request
 * to the automation delegate, while UpdateParameterNormalizedValue applies a value and marks it
 * for the packet dispatcher. The chunk methods accept the control-state id but move no data.
 * Initialize has to run first, since it supplies the delegate and the dispatcher's controller.
 */
#include "aax/AAX_CEffectParameters.h"

#include "aax/AAX_IAutomationDelegate.h"

namespace {
// Looked up in the parameter manager, so a plug-in has to register its bypass under exactly this
// ID to have it reported.
const char* const kMasterBypassID = "MasterBypassID";
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller, AAX_ITransport* transport,
                                             AAX_IAutomationDelegate* automation)
{
    mController = controller;
    mTransport = transport;
    mAutomationDelegate = automation;
    // Set up before EffectInit so that the derived class finds the controller, delegate and
    // dispatcher ready.
    mPacketDispatcher.Initialize(controller, &mParameterManager);
    // The result of the plug-in's own setup becomes the result of Initialize.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource)
{
    // The lookup comes first, so an unknown ID neither changes a value nor marks anything dirty.
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(identifier);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->SetNormalizedValue(value);
    // Marked after the value is set, so a packet built in response to the mark reads the new
    // value.
    mPacketDispatcher.SetDirty(identifier);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID identifier, double value)
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    // With a delegate the parameter is not written here. The request's result is returned as it
    // is, and the ID is not looked up first.
    if (mAutomationDelegate)
        return mAutomationDelegate->PostSetValueRequest(identifier, value);
    // Without a delegate the value is set directly, and an unknown ID is reported.
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(identifier);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->SetNormalizedValue(value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID identifier)
{
    // Touch and release need a delegate; without one both report a null object.
    return mAutomationDelegate ? mAutomationDelegate->TouchParameter(identifier) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID identifier)
{
    return mAutomationDelegate ? mAutomationDelegate->ReleaseParameter(identifier) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(std::string* identifier) const
{
    // Having no bypass parameter is not an error: the call still succeeds, and the caller has to
    // look at the string.
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    *identifier = mParameterManager.GetParameterByID(kMasterBypassID) ? kMasterBypassID : "";
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count)
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID*)
{
    // Follows from the count of zero: no index is valid.
    return AAX_ERROR_INVALID_CHUNK_ID;
}

// The control-state chunk carries nothing of its own in this host; other ids are unknown.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size)
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    // The size has been zeroed by now, even when the id is refused.
    return chunkID == AAX_ControlStateChunkID ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk)
{
    // The id is checked before the pointer, so an unknown id with a null chunk reports the id
    // error.
    if (chunkID != AAX_ControlStateChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    // Only the size is written; the other members keep what the caller put there.
    chunk->fSize = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk*)
{
    // The chunk itself is never read, so null is accepted here.
    return chunkID == AAX_ControlStateChunkID ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_ID;
}

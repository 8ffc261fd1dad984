#pragma once
// Base of an instance's parameters object: holds the parameter manager, the packet dispatcher,
// the controller, the transport and the automation delegate, answers the host's parameter and
// chunk calls with their default behaviour and dispatches packets when the host asks for
// coefficients.

#include <string>

#include "aax/AAX.h"
#include "aax/AAX_CPacketDispatcher.h"
#include "aax/AAX_CParameterManager.h"
#include "aax/AAX_SPlugInChunk.h"

class AAX_IController;
class AAX_ITransport;
class AAX_IAutomationDelegate;

class AAX_CEffectParameters {
public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Host side: hands over controller, transport and automation (each may be null), then runs
    // EffectInit.
    AAX_Result Initialize(AAX_IController* controller, AAX_ITransport* transport, AAX_IAutomationDelegate* automation);
    virtual AAX_Result Uninitialize() { return AAX_SUCCESS; }
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    // The host's notice that a parameter changed: stores the value and marks its packets.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source);
    // The plug-in side asks the host to change a parameter; the host's automation decides. Without
    // automation the value is stored directly.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value);
    AAX_Result TouchParameter(AAX_CParamID identifier);
    AAX_Result ReleaseParameter(AAX_CParamID identifier);
    // The identifier of the master bypass: "MasterBypassID" when such a parameter exists, else "".
    AAX_Result GetMasterBypassParameter(std::string* identifier) const;

    virtual AAX_Result GetNumberOfChunks(int32_t* count);
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID);
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size);
    virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk);
    virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk);

    // Posts the packets of changed parameters to the algorithm's ports.
    AAX_Result GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

    // Host-side reading of the parameter list.
    int32_t NumberOfParameters() const { return mParameterManager.NumParameters(); }
    AAX_IParameter* GetParameter(int32_t index) const { return mParameterManager.GetParameter(index); }
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const { return mParameterManager.GetParameterByID(identifier); }
    AAX_IController* Controller() const { return mController; }
    AAX_ITransport* Transport() const { return mTransport; }

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    AAX_IController* mController = nullptr;
    AAX_ITransport* mTransport = nullptr;
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
};

#pragma once
// The host parameters of one instance in registration order; owns them.

#include <memory>
#include <vector>

#include "aax/AAX_IParameter.h"

class AAX_CParameterManager {
public:
    // Takes ownership; a null parameter is refused.
    AAX_Result AddParameter(AAX_IParameter* parameter);
    // Deletes every parameter.
    void RemoveAllParameters();
    int32_t NumParameters() const { return static_cast<int32_t>(parameters.size()); }
    // Null outside 0 .. NumParameters() - 1.
    AAX_IParameter* GetParameter(int32_t index) const;
    // Null when no parameter has that identifier.
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters;
};

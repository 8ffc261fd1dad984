/*
 * Stores parameters in a vector and finds them by position or by a linear, case-sensitive
 * identifier search.
 */
#include "aax/AAX_CParameterManager.h"

#include <cstring>

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    if (!parameter)
        return AAX_ERROR_NULL_OBJECT;
    // Identifiers are not compared here; with duplicates GetParameterByID returns the one added
    // first.
    parameters.emplace_back(parameter);
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters()
{
    // Pointers handed out earlier dangle after this.
    parameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return parameters[static_cast<size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const
{
    if (!identifier)
        return nullptr;
    for (const auto& parameter : parameters)
        if (std::strcmp(parameter->Identifier(), identifier) == 0)
            return parameter.get();
    return nullptr;
}

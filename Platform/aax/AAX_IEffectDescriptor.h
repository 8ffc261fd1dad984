#pragma once
// Describes one effect: its components, factories, category, name and properties.

#include "aax/AAX.h"

class AAX_IComponentDescriptor;
class AAX_IPropertyMap;

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // Components and maps stay owned by the descriptor.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcPtr(AAX_CreateEffectParametersProc factory, int32_t procID) = 0;
    virtual AAX_Result AddProcPtr(AAX_CreateEffectGUIProc factory, int32_t procID) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* properties) = 0;
};

#pragma once
// What a plug-in bundle registers: its effects, manufacturer and package names.

#include "aax/AAX.h"

class AAX_IEffectDescriptor;

class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    // Null when the collection cannot make one; owned by the collection.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
};

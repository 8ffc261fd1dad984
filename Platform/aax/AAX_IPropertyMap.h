#pragma once
// A set of numbered properties attached to an effect or a component description.

#include "aax/AAX.h"

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) = 0;
    // False when the property was never added.
    virtual bool GetProperty(int32_t property, AAX_CPropertyValue* value) const = 0;
};

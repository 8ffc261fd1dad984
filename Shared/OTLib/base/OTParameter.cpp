/*
 * Stores one float unclamped; writes through getValuePtr bypass setValue.
 */
#include "OTLib/base/OTParameter.h"

OTParameter::~OTParameter() = default;

void OTParameter::setValue(float v)
{
    value = v;
}

float OTParameter::getValue() const
{
    return value;
}

float* OTParameter::getValuePtr()
{
    return &value;
}

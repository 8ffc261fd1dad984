#pragma once
// One host parameter: identifier, name, normalised value and default, steps, type and the text
// of its value. Values are read and written from several threads.

#include <cstdint>
#include <string>

#include "aax/AAX.h"

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual const char* Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual double GetNormalizedValue() const = 0;
    // Stores the value (limited to 0..1); nobody is notified.
    virtual void SetNormalizedValue(double value) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetNormalizedDefaultValue(double value) = 0;
    virtual void SetNumberOfSteps(uint32_t steps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual void SetType(int32_t type) = 0;
    virtual int32_t GetType() const = 0;
    virtual bool Automatable() const = 0;
    virtual bool IsBinary() const = 0;
    // The current value as the display delegate shows it.
    virtual bool GetValueString(std::string* text) const = 0;
    // The value in bytes as a single-value packet carries it; returns the byte count (at most 8).
    virtual uint32_t GetPacketValue(void* bytes) const = 0;
};

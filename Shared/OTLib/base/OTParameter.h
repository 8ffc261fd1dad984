#pragma once
// A parameter object holding one float value.

class OTParameter
{
public:
    OTParameter() = default;
    OTParameter(const OTParameter&) = delete;
    OTParameter& operator=(const OTParameter&) = delete;
    virtual ~OTParameter();

    virtual void setValue(float v);
    virtual float getValue() const;
    virtual float* getValuePtr();

protected:
    float value = 0.0f;
};

/*
 * Stores a parameter as a normalised position and derives its real value through the taper on each
 * read. Text and packet bytes are made from that real value, while the setters for value and
 * default clamp the position to 0..1 and store it atomically.
 */
#pragma once
// A host parameter of real type T (bool or float) with its taper and display delegates.

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "aax/AAX_IDisplayDelegate.h"
#include "aax/AAX_IParameter.h"
#include "aax/AAX_ITaperDelegate.h"

template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    // Taper and display are cloned, so the caller's delegates may be temporaries. Null texts
    // become empty strings.
    AAX_CParameter(const char* identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : identifier(identifier ? identifier : ""), name(name ? name : ""), taper(taper.Clone()), display(display.Clone()),
          automatable(automatable)
    {
        // The this-> picks the owned clone, since the argument of the same name hides the member.
        // Value and default both start from the position the taper gives for defaultValue.
        const double normalized = this->taper->RealToNormalized(defaultValue);
        value.store(normalized);
        defaultNormalized.store(normalized);
    }

    const char* Identifier() const override { return identifier.c_str(); }
    const char* Name() const override { return name.c_str(); }
    double GetNormalizedValue() const override { return value.load(); }
    void SetNormalizedValue(double normalized) override { value.store(limit(normalized)); }
    double GetNormalizedDefaultValue() const override { return defaultNormalized.load(); }
    void SetNormalizedDefaultValue(double normalized) override { defaultNormalized.store(limit(normalized)); }
    void SetNumberOfSteps(uint32_t count) override { steps = count; }
    uint32_t GetNumberOfSteps() const override { return steps; }
    void SetType(int32_t kind) override { type = kind; }
    int32_t GetType() const override { return type; }
    bool Automatable() const override { return automatable; }
    bool IsBinary() const override { return std::is_same_v<T, bool>; }
    bool GetValueString(std::string* text) const override
    {
        return display->ValueToString(taper->NormalizedToReal(value.load()), text);
    }
    uint32_t GetPacketValue(void* bytes) const override
    {
        const T real = taper->NormalizedToReal(value.load());
        if constexpr (std::is_same_v<T, bool>) {
            // A bool travels as a 32-bit 0 or 1, so its packet has four bytes rather than
            // sizeof(bool).
            const int32_t word = real ? 1 : 0;
            std::memcpy(bytes, &word, sizeof(word));
            return sizeof(word);
        } else {
            // Copied in its own representation; the target needs room for sizeof(T) bytes but no
            // alignment.
            std::memcpy(bytes, &real, sizeof(real));
            return sizeof(real);
        }
    }
    T GetValue() const { return taper->NormalizedToReal(value.load()); }

private:
    static double limit(double normalized)
    {
        // Written as a negated comparison so that NaN, which fails every comparison, becomes 0.
        // Thus -0.2 gives 0, and 1.5 gives 1 below.
        if (!(normalized >= 0.0))
            return 0.0;
        return normalized > 1.0 ? 1.0 : normalized;
    }
    std::string identifier;
    std::string name;
    std::unique_ptr<AAX_ITaperDelegate<T>> taper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> display;
    std::atomic<double> value{0.0};
    std::atomic<double> defaultNormalized{0.0};
    uint32_t steps = 2;
    int32_t type = AAX_eParameterType_Continuous;
    bool automatable = true;
};

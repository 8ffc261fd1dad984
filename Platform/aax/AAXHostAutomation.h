#pragma once
// Host side: the automation system of one instance. Records edit gestures and value requests
// from any thread (the audio thread included) without locks or allocation, in a fixed record;
// the host reads them and applies the requested values on its own thread.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "aax/AAX_IAutomationDelegate.h"

class AAX_CEffectParameters;

class AAXHostAutomation : public AAX_IAutomationDelegate {
public:
    enum class Kind { Touch, Release, Value };
    struct Event {
        Kind kind;
        std::string identifier;
        double value;
    };
    static constexpr uint32_t kCapacity = 8192;

    AAXHostAutomation();
    AAX_Result TouchParameter(AAX_CParamID identifier) override;
    AAX_Result ReleaseParameter(AAX_CParamID identifier) override;
    AAX_Result PostSetValueRequest(AAX_CParamID identifier, double normalizedValue) override;

    // The complete events recorded so far, in order.
    std::vector<Event> events() const;
    // Hands the value requests not handed yet to the parameters object as automation updates.
    int apply(AAX_CEffectParameters& parameters);
    // Forgets everything; only while nobody records.
    void clear();
    uint32_t dropped() const { return lost.load(); }

private:
    struct Slot {
        std::atomic<bool> ready{false};
        Kind kind = Kind::Value;
        char identifier[16] = {};
        double value = 0.0;
    };
    AAX_Result record(Kind kind, AAX_CParamID identifier, double value);
    std::unique_ptr<Slot[]> slots;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> lost{0};
    uint32_t applied = 0;  // host thread only
};

/*
 * Lets a slot engine run without a real effect or plug-in and records what it does to them.
 * SlotFixture installs testFactory, binds its own settings arrays and initialises the slot, after
 * which the KnobEngine creates TestEngine objects through the factory and asks FakeOwner for
 * global state. Tests steer both doubles through public fields and read back counters and call
 * logs. The factory has to be installed before init, because init already makes the first effect.
 */
#pragma once
// Test doubles for the slot engine: a configurable test effect with call counters, the factory
// that makes it (refusing the types no engine exists for), an owner standing in for the
// plug-in object, and a fixture holding one slot bound to its settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "engine/KnobEngine.h"
#include "engine/KnobEngineOwner.h"

namespace slot_test {

// What the test effect writes as its wet signal.
enum class WetMode { kPass, kGain, kConstant, kSilence };

// An effect with four parameters and four attributes whose wet signal is chosen by mode. It counts
// or logs calls without judging them, so the tests decide what was right.
class TestEngine : public OTEffect
{
public:
    TestEngine(OTSystemInfo& info, int type) : OTEffect(type, 4, info, nullptr)
    {
        // Sets the starting values 0.25, 0.35, 0.45 and 0.55, which loadDefault is expected to
        // pick up as parameters 0 to 3. The base class is called by name so that the override
        // doesn't log these calls.
        for (unsigned int i = 0; i < numParams; ++i)
            OTEffect::setParameter(i, 0.25f + 0.1f * static_cast<float>(i));
        setParameterCalls = 0;
        for (int& c : setParameterCallsPer)
            c = 0;
        // Registers for tempo changes if there is a manager. The destructor undoes this under the
        // same condition, so no pointer to a deleted effect stays in the list.
        if (info.bpmChangeManager != nullptr)
            info.bpmChangeManager->addClient(this);
        ++live();
    }
    ~TestEngine() override
    {
        if (info->bpmChangeManager != nullptr)
            info->bpmChangeManager->removeClient(this);
        --live();
    }

    // Passes the value on, then records the call. sentOrder takes each index, while the counters
    // per parameter cover 0 to 3 only.
    void setParameter(unsigned int index, float value) override
    {
        OTEffect::setParameter(index, value);
        ++setParameterCalls;
        if (index < 4)
            ++setParameterCallsPer[index];
        sentOrder.push_back(static_cast<int>(index));
    }
    void clock() override { ++clocks; }
    // Clears the overflowed state, so a slot that prepares its effect again gets a finite signal
    // back. The counter shows how often that happened.
    int prepare() override
    {
        ++prepares;
        overflowed = false;
        return 1;
    }
    void unprepare() override { ++unprepares; }
    // Works in place on n samples of both channels and logs n, so a test can see how the slot
    // split its block. An overflowed effect ignores mode and returns non-finite samples.
    void blockprocessWet(float* left, float* right, int n) override
    {
        ++wetCalls;
        wetLengths.push_back(n);
        if (overflowed)
        {
            std::fill(left, left + n, std::numeric_limits<float>::quiet_NaN());
            std::fill(right, right + n, std::numeric_limits<float>::infinity());
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            switch (mode)
            {
            case WetMode::kPass: break;
            case WetMode::kGain:
                left[i] *= gain;
                right[i] *= gain;
                break;
            case WetMode::kConstant:
                left[i] = constant;
                right[i] = constant;
                break;
            case WetMode::kSilence:
                left[i] = 0.0f;
                right[i] = 0.0f;
                break;
            }
        }
    }
    // Appends to the list without clearing it. With the default counts, attribute 0 has two
    // options, attribute 2 has three, and 1 and 3 have none; an index outside 0 to 3 adds nothing.
    void getAttributeOptions(int index, std::vector<std::string>& out) override
    {
        if (index >= 0 && index < 4 && optionCount[index] > 0)
            for (int k = 0; k < optionCount[index]; ++k)
                out.push_back("option " + std::to_string(k));
    }
    int getAttribute(int index) const override { return index >= 0 && index < 4 ? attributes[index] : 0; }
    void setAttribute(int index, int value) override
    {
        // Logged before the range check, so a call with a bad index is seen by the tests although
        // it changes no attribute.
        attributeCalls.emplace_back(index, value);
        if (index >= 0 && index < 4)
            attributes[index] = value;
    }

    // Number of TestEngine objects that exist now, shared by all slots: the constructor adds one
    // and the destructor takes one off. Tests should compare it with an earlier value, as other
    // fixtures may be alive.
    static int& live()
    {
        static int count = 0;
        return count;
    }

    WetMode mode = WetMode::kPass;
    // A state gone non-finite: the wet signal is NaN (left) and infinity (right) until prepare.
    bool overflowed = false;
    float gain = 1.0f;
    float constant = 0.0f;
    int setParameterCalls = 0;
    int setParameterCallsPer[4] = {};
    std::vector<int> sentOrder;
    int clocks = 0;
    int prepares = 0;
    int unprepares = 0;
    int wetCalls = 0;
    std::vector<int> wetLengths;
    int optionCount[4] = {2, 0, 3, 0};
    int attributes[4] = {};
    std::vector<std::pair<int, int>> attributeCalls;
};

// Types for which no engine exists in the product's factory.
inline bool noEngineFor(FXType type)
{
    return type == 0 || type == 6 || type == 10 || type == 15 || type >= 28;
}

// Returns a newly allocated effect, or null for a type without engine, which the slot has to treat
// as a refusal. Nothing in this header deletes the effect.
inline OTEffect* testFactory(OTSystemInfo& info, FXType type)
{
    if (noEngineFor(type))
        return nullptr;
    return new TestEngine(info, static_cast<int>(type));
}

class FakeOwner : public KnobEngineOwner
{
public:
    bool isAudioBlocked() const override { return blocked.load(); }
    void setAudioBlocked(bool b) override
    {
        // Each call counts, even one that sets the value already held.
        blocked.store(b);
        ++blockChanges;
    }
    bool isProcessing() const override
    {
        // The hook runs before the flag is loaded, so a change it makes to processing is seen by
        // this very call. That lets a test end the processing while the slot waits for it.
        if (onProcessingLook)
            onProcessingLook();
        return processing.load();
    }
    float getKnobThreshold() const override { return threshold; }
    bool getGlobalWetMode() const override { return globalWetMode; }
    bool getDynamicSignalFlow() const override { return dynamicSignalFlow; }
    bool getBypassLock() const override { return bypassLock; }
    int* getDynamicOrderTable() override { return order; }
    const char* getSlotPresetName(int slot) const override { return names[slot].c_str(); }
    // A null name is stored as an empty text, since a std::string can't be assigned from null.
    void setSlotPresetName(int slot, const char* name) override { names[slot] = name != nullptr ? name : ""; }
    float getFxGainParameter(int slot) const override { return fxGain[slot]; }
    void setFxGainParameter(int slot, float value) override { fxGain[slot] = value; }
    bool randomizeHoldsSlot() override { return randomizePending; }

    std::atomic<bool> blocked{false};
    std::atomic<bool> processing{false};
    // Called at each look at the processing flag, before the flag is read: a test's audio side,
    // which may end its processing there.
    std::function<void()> onProcessingLook;
    int blockChanges = 0;
    float threshold = 0.01f;
    bool globalWetMode = false;
    bool dynamicSignalFlow = false;
    bool bypassLock = false;
    bool randomizePending = false;
    int order[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::string names[8] = {"Default", "Default", "Default", "Default",
                            "Default", "Default", "Default", "Default"};
    float fxGain[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
};

// One slot at a given sample rate with control rate 64, bound to its own settings.
class SlotFixture
{
public:
    explicit SlotFixture(float sampleRate = 44100.0f, int fxType = -1, int slot = 0)
        : sys(1, nullptr, &listeners, nullptr)
    {
        sys.setSampleRate(sampleRate);
        for (float& p : params)
            p = 0.0f;
        for (float& m : mods)
            m = 0.0f;
        // Factory and settings come before init, which makes the first effect and needs both. With
        // fxType -1 the slot chooses its own starting type, 17.
        engine.setEffectFactory(&testFactory);
        engine.bindSettings(params, mods, &knob);
        engine.init(&sys, &owner, slot, fxType);
        sys.setCRate(64);
    }

    // The cast holds because the fixture's factory makes TestEngine objects only. The reference is
    // valid until the slot changes its type, so fetch it again after a read or allocNewFX.
    TestEngine& fx() { return *static_cast<TestEngine*>(engine.getEffect()); }

    // Switches on as the plug-in's activation pass does.
    void start()
    {
        engine.turnOn();
        // Sets the run level directly to 1, so that a test begins with a running slot without
        // processing a block first.
        engine.runLevel = 1.0f;
    }

    // The order of these members matters: they are destroyed in reverse, so the engine goes first,
    // while the system info and the listener list its effect signs off from still exist.
    OTBPMChangeManager listeners;
    OTSystemInfo sys;
    FakeOwner owner;
    float params[KnobEngine::kNumSlotParams];
    float mods[KnobEngine::kNumModAmounts];
    float knob = 0.0f;
    KnobEngine engine;
};

} // namespace slot_test

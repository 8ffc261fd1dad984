#pragma once
// One effect slot of the plug-in: owns its effect, two LFOs and an envelope follower, turns the
// slot knob (through the behaviour curves) and the modulators into the effect's four parameters
// and its dry/wet amount, fades in and out, mixes dry and wet, and stores itself as a slot record.

#include <atomic>
#include <cstddef>

#include "OTLib/base/OTAligned.h"
#include "engine/KnobEngineOwner.h"
#include "engine/OTRelaxed.h"

#include "OTLib/effects/FXType.h"

class OTSystemInfo;
class OTEffect;
class OTChunk;
class OTLfo;
class OTEnvFollower;

class KnobEngine : public OTAligned
{
public:
    // Sizes shared with the plug-in object.
    static constexpr int kNumSlotParams = 29;   // slot parameters 12 + 29 s .. 40 + 29 s
    static constexpr int kNumModAmounts = 15;   // hidden modulation amounts of a slot
    static constexpr int kNumDestinations = 5;  // effect parameters 1..4 and dry/wet
    static constexpr int kNumModSettings = 9;   // rate, phase, amount of LFO 1, EF, LFO 2
    static constexpr int kNumBehaviors = 20;    // knob behaviour curves
    static constexpr int kMaxBlock = 64;        // largest chunk the wet buffers hold
    static constexpr int kRecordVersion = 4307; // slot record version written

    // Index of a value in the slot's 29 parameters.
    enum SlotParam
    {
        kParam1 = 0, kParam2, kParam3, kParam4, kDryWet, kBypass,
        kParam1KnobAmt, kParam2KnobAmt, kParam3KnobAmt, kParam4KnobAmt, kDryWetKnobAmt,
        kLfoRate, kLfoPhase, kLfoAmount, kEfAttack, kEfRelease, kEfAmount,
        kLfo2Rate, kLfo2Phase, kLfo2Amount,
        kLfoRateKA, kLfoPhaseKA, kLfoAmountKA, kEfAttackKA, kEfReleaseKA, kEfAmountKA,
        kLfo2RateKA, kLfo2PhaseKA, kLfo2AmountKA
    };

    // Activation requests (set by the plug-in's knob handling, carried out by its activation pass).
    // kRequestCountdown is the activation pass's own: a quantised start placed on its grid, due
    // when the quantise countdown has run out. A start request from anywhere else never waits.
    enum ActivationRequest
    {
        kRequestStop = -1, kRequestNone = 0, kRequestStart = 1, kRequestQuantisedStart = 2, kRequestCountdown = 3
    };

    // Gain ramp of the dry or the wet path: reaches its target within one control tick.
    struct Ramp
    {
        OTSystemInfo* sys = nullptr;
        OTRelaxed<double> target;
        OTRelaxed<double> current;
        OTRelaxed<double> step;
    };

    // Makes an effect of a type, or null when there is no engine for it.
    using EffectFactory = OTEffect* (*)(OTSystemInfo& info, FXType type);

    KnobEngine();
    virtual ~KnobEngine();
    KnobEngine(const KnobEngine&) = delete;
    KnobEngine& operator=(const KnobEngine&) = delete;

    // Links the slot to its settings in the plug-in object: the 29 slot parameters, the 15
    // modulation amounts and the knob value. Called before init.
    void bindSettings(float* slotParameters, float* modulationAmounts, float* knobValue);

    // The factory the slot makes its effects with: createFX unless a test installs its own
    // engines. Set before init.
    void setEffectFactory(EffectFactory factory);

    // Set-up: creates the effect (type 17 for a negative type; a type the factory does not
    // make also gives 17), the envelope follower and both LFOs, then the slot defaults.
    void init(OTSystemInfo* sys, KnobEngineOwner* owner, int slotIndex, int fxType);

    // The slowest tempo the plug-in passes on from the host, in beats per minute.
    static constexpr double kSlowestHostTempo = 45.0;
    // Grows the tempo-bound buffers of the listeners from index firstListener on to what the
    // slowest tempo needs, then tells them the current tempo again. Off the audio thread only,
    // with processing held off.
    static void presizeForSlowestTempo(OTSystemInfo& info, std::size_t firstListener = 0);
    // Deletes effect, LFO 1, LFO 2 and follower; the slot is unusable until init again.
    void deinit();

    // Replaces the effect by a new one of type fxType with audio blocked. Same type: nothing.
    // A type the factory does not create is refused and the slot keeps its effect.
    // Returns true when the slot holds an effect of fxType afterwards.
    bool allocNewFX(unsigned int fxType, bool unused = false);

    // Nine modulator settings from base, knob amount and curves; passes phase and rate to both
    // LFOs and attack and release to the follower.
    void calcAndSetModulaterInputParameter();
    // All five final destination values (nothing is sent to the effect).
    void calcAll();
    // Final value of destination j (0..3 effect parameter j + 1, 4 dry/wet).
    void calcFinalParamValue(unsigned int j);
    // A slot setting changed: recompute now when off, mark for the next tick when running.
    // Any thread, any number at once, never waiting: while one thread recomputes a stopped
    // slot, the others leave their change to it.
    void updateFromGui();
    // A modulation amount on destination j (0..4) changed, by whatever road: recompute now when
    // off, mark j for the next tick when running. The tick passes over a destination whose
    // amounts are all 0 unless it is marked, so an amount set back to 0 would otherwise leave
    // the last modulated value standing.
    void modulationAmountChanged(int j);
    // Modulator knob factors 2 a - 1 from the nine " KA" knob amounts.
    void updateAllFXKnobAmounts();
    // The knob moved: curves at the knob value, recompute flags of knob-driven destinations.
    void bigKnobValueChanged();
    // Evaluates the 20 behaviour curves at knob value v (through the knob threshold).
    void calcallbehaviors(float v);

    // Switching: fade in (restarting the modulators) and fade out.
    void turnOn();
    void turnOff();
    // Turns a fade-out back into a fade-in from the level it has reached, so a slot whose knob
    // returns keeps running without a restart; nothing while the slot is not fading out.
    // True when it turned a fade-out. Audio thread.
    bool resumeFadeIn();
    // The audio thread's switch-on: turnOn and run level 1. False, with nothing changed, while
    // another thread recomputes the stopped slot; the caller tries again at its next pass.
    bool switchOn();

    // Orders a knob store on one thread against a run-level store on another: each side
    // calls it between its store and its look at the other side's value, and of two such
    // calls the later one sees what came before the earlier (both run through one atomic).
    void knobHandshake() { knobSync.fetch_add(1, std::memory_order_acq_rel); }

    // The control tick; false at the tick that ends the fade-out.
    bool update();
    // Processes n samples in place. Returns -1 when all were processed with the slot still
    // running (or n < 1), else the offset at which the fade-out ended; samples from there on
    // are untouched. Blocks longer than 64 samples are processed in 64-sample pieces.
    int blockprocess(float* left, float* right, int n);
    // Scalar form of blockprocess (ignores "globalwetmode"); the reference of the mix.
    int blockprocessNoVec(float* left, float* right, int n);

    // Slot record.
    void write(OTChunk& chunk);
    // Reads one slot record. Returns 1 when it was applied, 0 when it was refused (effect type
    // the factory does not create, or a truncated record); a refused record with a valid
    // layout is still read to its end.
    int read(OTChunk& chunk, bool skipGlideBlocks);
    // The defaults of a fresh slot for its current effect type.
    void loadDefault();

    // Accessors for the plug-in and the editor.
    OTEffect* getEffect() const { return effect; }
    OTLfo* getLfo1() const { return lfo1; }
    OTLfo* getLfo2() const { return lfo2; }
    OTEnvFollower* getEnvFollower() const { return envFollower; }
    int getSlotIndex() const { return slotIndex; }
    float* getSlotParameters() const { return params; }
    float* getModulationAmounts() const { return modAmounts; }
    float* getKnob() const { return knob; }

    // --- State, in the order of the slot's data (shared with the plug-in and the editor). ---
    OTSystemInfo* sys = nullptr;
    OTEffect* effect = nullptr;
    KnobEngineOwner* owner = nullptr;
    alignas(16) float wetLeft[kMaxBlock];
    alignas(16) float wetRight[kMaxBlock];
    OTRelaxed<float> modKnobFactor[kNumModSettings];
    OTRelaxed<float> behaviorValue[kNumBehaviors];
    OTRelaxed<int> quantiseCountdown;
    OTLfo* lfo1 = nullptr;
    OTLfo* lfo2 = nullptr;
    OTEnvFollower* envFollower = nullptr;
    OTRelaxed<float> fadeLevel;
    OTRelaxed<float> fadeStep;
    OTRelaxed<float> mixValue;
    OTRelaxed<float> effectGain;
    OTRelaxed<bool> recompute[kNumDestinations];
    OTRelaxed<int> destinationBehavior[kNumDestinations];
    OTRelaxed<int> modulatorBehavior[kNumModSettings];
    OTRelaxed<int> mixMode;
    float* params = nullptr;
    float* modAmounts = nullptr;
    float* knob = nullptr;
    OTRelaxed<float> finalValue[kNumDestinations];
    OTRelaxed<float> lfo1Amount, lfo1Phase, lfo1Rate, lfo1Output;
    OTRelaxed<float> envAmount, envAttack, envRelease, envOutput;
    OTRelaxed<float> lfo2Amount, lfo2Phase, lfo2Rate, lfo2Output;
    OTRelaxed<int> activationRequest;
    OTRelaxed<int> startDue;
    OTRelaxed<float> runLevel;
    Ramp wetRamp;
    Ramp dryRamp;
    int slotIndex = 0;
    OTRelaxed<int> startQuantisation;
    OTRelaxed<int> samplesToNextTick;

private:
    void flagAllDestinations();
    void trackEnvelope(const float* left, int count);
    void setRampTargets(bool globalWet);
    void computeRampSteps();
    void mixChunk(float* left, float* right, int count, bool vectorised);
    int processPiece(float* left, float* right, int n, bool vectorised);
    int processBlock(float* left, float* right, int n, bool vectorised);
    void removeFromDynamicOrder();
    void applyTypeDefaults(int type);
    OTEffect* makeEffect(int type);
    float curve(int behavior) const;
    int sendCount() const;
    void blockAudio(bool& wasBlocked);
    void releaseAudio(bool wasBlocked);
    int readRecordBody(OTChunk& chunk, int version, int type, bool skipGlideBlocks);

    EffectFactory effectFactory;

    // Hand-over between the threads that recompute a stopped slot and the audio thread that
    // switches it on (updateFromGui, switchOn).
    static constexpr int kMaxRecomputeRounds = 32;
    std::atomic<int> recomputeRequests{0};
    std::atomic<bool> recomputing{false};
    std::atomic<bool> switchingOn{false};
    std::atomic<unsigned int> knobSync{0};
};

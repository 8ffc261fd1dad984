#pragma once
// What a slot needs of the plug-in object that owns it: the audio hand-over flags, a few
// options, the dynamic order table, the slot's preset name, its "FX Gain" parameter and
// whether a randomize waits for it to end.
// OTUniClient implements it; tests use a small double.

class KnobEngineOwner
{
public:
    virtual ~KnobEngineOwner() = default;

    // Audio hand-over. Implementations use sequentially consistent atomics: a blocker stores
    // the block flag and then loads the processing flag, the audio thread stores processing
    // and then loads block.
    virtual bool isAudioBlocked() const = 0;
    virtual void setAudioBlocked(bool blocked) = 0;
    virtual bool isProcessing() const = 0;

    // The knob threshold T, 0.01 .. 0.04.
    virtual float getKnobThreshold() const = 0;
    // Option "globalwetmode".
    virtual bool getGlobalWetMode() const = 0;
    // Option "dynamicsigflow".
    virtual bool getDynamicSignalFlow() const = 0;
    // Option "bypasslock": a loaded slot record keeps the slot's Bypass value.
    virtual bool getBypassLock() const = 0;
    // The 8 entries of the dynamic order table (slot index or -1); audio thread only.
    virtual int* getDynamicOrderTable() = 0;

    // The effect preset name shown for a slot (0..7).
    virtual const char* getSlotPresetName(int slot) const = 0;
    virtual void setSlotPresetName(int slot, const char* name) = 0;

    // Plug-in parameter 244 + slot ("FX Gain"), 0..1.
    virtual float getFxGainParameter(int slot) const = 0;
    virtual void setFxGainParameter(int slot, float value) = 0;

    // Asked after a slot restarted its fade-in off the audio thread (a record read into it):
    // true when a randomize is pending, whose fade-out the slot is to keep. Steps the same
    // atomic as Randomize between its pending store and its look at the run levels, so that
    // of the two at least one sees the other.
    virtual bool randomizeHoldsSlot() = 0;
};

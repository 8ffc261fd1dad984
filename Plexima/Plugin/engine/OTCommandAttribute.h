#pragma once
// "Attribute Change": one integer setting of a slot (LFO shape, quantisation, modes, rate
// multiplier, an effect menu, a behaviour curve choice, start quantisation, mix mode) or the
// Vedorave lock, before and after an edit.

#include "engine/OTCommandBase.h"

class OTCommandAttribute : public OTCommandBase
{
public:
    // Attribute ids.
    enum Id {
        kLfo1Shape = 253, kLfo1Quantise = 254, kLfo1Mode = 255,
        kLfo2Shape = 256, kLfo2Quantise = 257, kLfo2Mode = 258,
        kLfo1RateMultiplier = 259, kLfo2RateMultiplier = 260,
        kLfo1RateMode = 10026, kLfo2RateMode = 10027,
        kEffectAttribute = 10010,
        kDestinationBehavior = 10065,
        kLfo1Behavior = 10000, kLfo1BehaviorAlt = 13659,
        kLfo2Behavior = 10001, kLfo2BehaviorAlt = 13660,
        kStartQuantisation = 10028,
        kMixMode = 10030,
        kVedoraveLock = 8819
    };

    OTCommandAttribute(int slot, int id, int before, int after, int subIndex)
        : slot(slot), id(id), before(before), after(after), subIndex(subIndex)
    {
    }

    void undo(OTUniClient* plugin) override { apply(plugin, before); }
    void redo(OTUniClient* plugin) override { apply(plugin, after); }
    bool needReInit() override { return true; }
    const char* getName() const override { return "Attribute Change"; }

    // Sets the attribute to value. Slots, sub-indices and values outside the attribute's
    // range are ignored.
    void apply(OTUniClient* plugin, int value) const;

private:
    int slot;
    int id;
    int before;
    int after;
    int subIndex;
};

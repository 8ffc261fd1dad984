#pragma once
// A gesture of the Vedorave fader: the fader's value before and after it, and the eight knobs as
// they were before and after. Moving the fader sets every knob it drives, so undo and redo give
// those knobs back with the fader; the fader alone would leave them where its lanes put them.

#include "engine/OTCommandParameter.h"

class OTCommandVedoraveMove : public OTCommandParameter
{
public:
    static constexpr int kKnobs = 8;

    OTCommandVedoraveMove(float before, float after, const float (&knobsBefore)[kKnobs], const float (&knobsAfter)[kKnobs]);

    void undo(OTUniClient* plugin) override;
    void redo(OTUniClient* plugin) override;

private:
    static void restoreKnobs(OTUniClient* plugin, const float (&knobs)[kKnobs]);

    float knobsBefore[kKnobs];
    float knobsAfter[kKnobs];
};

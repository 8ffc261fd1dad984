/*
 * Configures ModulatorPanel for the first or second LFO; the behaviour itself is in the base
 * class.
 */
#pragma once
// The effect page's panel of one LFO: rate, phase and amount.

#include "editor/ModulatorPanel.h"

class LfoView : public ModulatorPanel {
public:
    static constexpr int kCurvePicture = 10003;  // + input
    static constexpr int kCurveButton = 13656;   // + input
    static constexpr int kCurveChooser = 13659;

    // The 6 or 0 is where this LFO's rate, phase and amount start in the table of
    // ModulatorPanel::effectiveInput.
    LfoView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, bool secondLfo)
        : ModulatorPanel(size, listener, tag, frame,
                         Layout{secondLfo ? 17 : 11, secondLfo ? 26 : 20, secondLfo ? 6 : 0, 3, 21, kCurvePicture, kCurveButton,
                                kCurveChooser, secondLfo ? 13660 : 13659, true}),
          secondLfo(secondLfo)
    {
    }
    bool isSecondLfo() const { return secondLfo; }

private:
    bool secondLfo;
};

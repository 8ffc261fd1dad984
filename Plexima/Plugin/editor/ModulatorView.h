#pragma once
// The effect page's panel of the envelope follower: attack, release and amount. Its curve
// choices leave no undo record.

#include "editor/ModulatorPanel.h"

class ModulatorView : public ModulatorPanel {
public:
    static constexpr int kCurvePicture = 9;  // + input
    static constexpr int kCurveButton = 6;   // + input
    static constexpr int kCurveChooser = 12;

    ModulatorView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame)
        : ModulatorPanel(size, listener, tag, frame,
                         Layout{14, 23, 3, 0, 19, kCurvePicture, kCurveButton, kCurveChooser, 0, false})
    {
    }
};

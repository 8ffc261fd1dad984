#pragma once
// A click button drawn from an image that changes while the pointer is over it; in hover-only
// mode an image that appears only under the pointer (slot edit overlay, logo highlight, the
// effect selector's drag images).

#include "OTLib/gui/OTControl.h"

class OnMouseOverButton : public OTControl {
public:
    OnMouseOverButton(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OnMouseOverButton() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    bool hovered = false;
    bool hoverOnly = false;
    // A frame row of the image; in hover-only mode a pixel offset.
    int row = 0;
    // Pixels from a row's normal image down to its hovered image (0: the frame below).
    int hoverShift = 0;
};

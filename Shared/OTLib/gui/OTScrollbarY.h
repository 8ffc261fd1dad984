#pragma once
// A vertical scroll bar that writes two floats its owner keeps (zoom and position, 0..1).
// Attached mode: it scrolls another control, the thumb's length following that control's virtual
// height over its visible height. Free mode: the thumb's length follows the zoom, and drags change
// zoom (horizontally) and position (vertically) at a fixed rate per pixel.

#include "OTLib/gui/OTControl.h"

// Thumb geometry of a bar in attached mode.
struct OTScrollThumb {
    float ratio;  // the attached control's virtual height over its visible height, at least 1
    int length;   // the thumb's length in pixels
    int top;
    int bottom;

    // bar: the bar's rectangle; pieces: the three thumb images (top may be null).
    static OTScrollThumb compute(const CRect& bar, OTControl* attached, float position, CBitmap* top,
                                 CBitmap* middle, CBitmap* bottom);
};

class OTScrollbarY : public OTControl {
public:
    OTScrollbarY(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& zoom, float& position);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    // Attached mode: the thumb's length; free mode: the bar's height.
    int getScrollBarHeight();

    // Set by the owner after construction.
    CColor barColour = VSTGUI::kWhiteCColor;
    CBitmap* topPiece = nullptr;
    CBitmap* middlePiece = nullptr;
    CBitmap* bottomPiece = nullptr;
    OTControl* attachedControl = nullptr;
    bool zoomDrag = true;

    int getThumbTop() const { return thumbTop; }
    int getThumbBottom() const { return thumbBottom; }
    bool isPressed() const { return pressed; }

private:
    OTScrollThumb thumb() const;
    void drawPieces(CDrawContext* context, long left, long right, int top, int bottom);
    void report();

    long lastX = 0;
    long lastY = 0;
    int thumbTop = 0;
    int thumbBottom = 0;
    float& zoom;
    float& position;
    bool pressed = false;
};

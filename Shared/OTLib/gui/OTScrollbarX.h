#pragma once
// The scroll bar of list and audio views: in attached mode a vertical bar for a scrolled control
// (reporting every change to its listener); in free mode a horizontal bar whose drags change the
// position (horizontally) and the zoom (vertically, up to maxZoom).

#include "OTLib/gui/OTScrollbarY.h"

class OTScrollbarX : public OTControl {
public:
    OTScrollbarX(CRect size, CControlListener* listener, int tag, OTFrame* frame, float& zoom, float& position);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    int getScrollBarHeight();

    // Set by the owner after construction.
    OTControl* attachedControl = nullptr;
    CBitmap* topPiece = nullptr;
    CBitmap* middlePiece = nullptr;
    CBitmap* bottomPiece = nullptr;
    float maxZoom = 1.0f;  // the largest zoom a drag reaches
    bool zoomDrag = true;
    bool keepDragAfterPage = false;

    int32_t getThumbTop() const { return thumbTop; }
    int32_t getThumbBottom() const { return thumbBottom; }
    bool isPressed() const { return pressed; }

private:
    OTScrollThumb thumb() const;
    void report();

    long lastX = 0;
    long lastY = 0;
    int32_t thumbTop = 0;
    int32_t thumbBottom = 0;
    float& zoom;
    float& position;
    bool pressed = false;
};

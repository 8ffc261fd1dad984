#pragma once
// An invisible handle that shows its image while the pointer is over it and follows the pointer
// while dragged, then returns home. The listener sees -1 when a drag starts, 0 before each step
// and 1 once the image is back home. The editor drags effects onto slots with it.

#include <string>

#include "OTLib/gui/OTControl.h"

class OTDragImage : public OTControl {
public:
    // The view messages of the base stay callable beside the value notice below.
    using OTControl::notify;
    OTDragImage(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override { updateInfo(); }
    // Placement moves the home rectangle with the view.
    void moveDrawingRect(long x, long y) override { home.moveTo(x, y); }

    void setText(const std::string& t) { text = t; }
    void setTextFlag(bool on) { textFlag = on; }
    void setSecondBitmap(CBitmap* b) { secondBitmap = b; }
    void setSecondBitmapFlag(bool on) { secondFlag = on; }
    void setDragAlpha(float a) { dragAlpha = a; }
    void setSourceOffsetY(int y) { sourceOffsetY = y; }
    void setHoverAlpha(int a) { hoverAlpha = a; }
    const CRect& getHome() const { return home; }
    // An image its owner moves along with another drag (a drag ghost) draws as a dragged one
    // while it follows; it takes no pointer events of its own for that.
    void setFollowing(bool on)
    {
        if (dragging != on) {
            dragging = on;
            setDirty(true);
        }
    }
    bool isDragging() const { return dragging; }
    bool isHovered() const { return hover; }
    // Where the pointer was at the last report (the press, or the last move).
    const CPoint& getCurrentMouse() const { return lastPoint; }

private:
    CBitmap* image() const;
    void paint(CDrawContext* context, const CRect& area, const CPoint& offset);
    void moveTo(const CRect& target);
    void notify(float v);

    CPoint lastPoint;
    std::string text;
    CBitmap* bitmap;
    CBitmap* secondBitmap = nullptr;
    float dragAlpha = 0.0f;
    CRect home;
    int sourceOffsetY = 0;
    int hoverAlpha = 0;
    bool hover = false;
    bool secondFlag = false;
    bool dragging = false;
    bool textFlag = false;
};

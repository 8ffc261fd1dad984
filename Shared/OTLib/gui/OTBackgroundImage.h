#pragma once
// A control that only draws a bitmap (from a source offset) and lets every click through to the
// views below it.

#include "OTLib/gui/OTControl.h"

class OTBackgroundImage : public OTControl {
public:
    // Takes a reference of the bitmap until destruction.
    OTBackgroundImage(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Never handled: clicks reach the views below.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    const CPoint& getSourceOffset() const { return sourceOffset; }
    void setSourceOffset(const CPoint& p) { sourceOffset = p; }

private:
    CPoint sourceOffset;
};

#pragma once
// A scrolling scope over a ring buffer of 0..1 values its owner writes: rendered at most once per
// idle into raw pixels (filled, inverted or bipolar) and copied once per render while shown.
// User-interface thread only.

#include "OTLib/gui/OTControl.h"
#include "OTLib/views/OTBufferDrawAuto.h"

class OTScopeView : public OTControl {
public:
    enum { kFilled = 0, kInverted = 1, kBipolar = 2 };

    OTScopeView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTScopeView() override = default;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setColors(CColor line, CColor back, CColor fill) { autoDraw.bufferDraw.setColors(line, back, fill); }

    bool isRendered() const { return rendered; }

    // The owner sets the source fields of autoDraw and the mode.
    OTBufferDrawAuto autoDraw;
    uint8_t drawMode = kFilled;

private:
    void firstDraw(CDrawContext* context);

    bool firstDrawn = false;
    bool rendered = false;
};

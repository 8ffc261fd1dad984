#pragma once
// A read-only anti-aliased curve of any flex source: resampled to one value per pixel column at
// every idle, filled with the library's buffer renderer, a fading frame blended into its border,
// and copied to the screen from an offscreen. Takes no mouse input.

#include <cstdint>

#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTControl.h"

class OTFlexSource;

class OTTableFlexView : public OTControl {
public:
    OTTableFlexView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTTableFlexView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    using OTControl::setViewSize;
    void setViewSize(CRect& rect, bool invalid = true) override;

    void updateGraphBuffer();

    OTBufferDraw bufferDraw;
    std::uint32_t fadeWidth = 0;
    CColor fadeColor = VSTGUI::MakeCColor(0, 0, 0, 255);
    OTFlexSource* source = nullptr;

private:
    // The offscreen is made by the raw buffer's first draw, which shows nothing.
    bool ensureOffscreen(CDrawContext* context);
};

#pragma once
// A row of bitmap buttons editing a button-line model: a click cycles a step through its values,
// a drag paints the pressed value, the wheel steps, and in one-hot mode at most one step is lit.
// The step at the play position is drawn with a second strip. User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTBtnLine;

class OTBtnLineView : public OTControl, public CControlListener {
public:
    OTBtnLineView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTBtnLineView() override;

    void valueChanged(CControl* sender) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(OTControl* m) override { menu = m; }

    OTControl* menu = nullptr;
    OTBtnLine* model = nullptr;
    CBitmap* stepBitmap = nullptr;
    CBitmap* highlightBitmap = nullptr;
    std::int64_t positionSeen = 0;
    std::int64_t layerSeen = 0;
    std::uint64_t pressedStep = 0;
    float paintValue = 0.0f;
    std::int32_t mode = 0;  // 1: one-hot row
    bool moved = false;
    bool dragging = false;
    bool toggled = false;
    bool notifyListener = false;
    bool drawZeroFrame = false;

private:
    float* values() const;
    void oneHot(long step);
    void changed();
};

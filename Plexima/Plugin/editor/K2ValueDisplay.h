#pragma once
// A text display bound to a float and to the effect (or LFO) that formats it: shows the
// effect's text for the value and changes the value by drag or wheel.

#include "OTLib/gui/OTControl.h"

class OTEffect;

class K2ValueDisplay : public OTControl {
public:
    K2ValueDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool centred);
    ~K2ValueDisplay() override = default;

    // Binds the value, its formatter and the formatter's parameter; the next poll redraws.
    void attach(float* source, OTEffect* formatter, unsigned int index);
    void detach();
    // Stored for the page; the display itself does not use it.
    void addMenu(OTControl* m) override { menu = m; }
    OTControl* getMenu() const { return menu; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;

    float getLastDrawnValue() const { return lastDrawnValue; }
    bool isCentred() const { return centred; }

    CControlListener* editListener = nullptr;  // told begin/end around presses and wheel steps

private:
    float lastDrawnValue = 0.0f;
    float* valueSource = nullptr;
    OTEffect* effect = nullptr;
    unsigned int parameterIndex = 0;
    OTControl* menu = nullptr;
    CPoint lastMouse;
    bool dragging = false;
    bool centred;
};

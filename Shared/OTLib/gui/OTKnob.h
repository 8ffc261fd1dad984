#pragma once
// The library's continuous control: a rotary knob or a slider drawn from a filmstrip (one frame
// per step) or as a sliding handle, with drag, wheel, reset to default, an optional right-click
// menu, an optional overlay that shows a modulated position and an optional float of its owner
// that it follows. The bitmaps belong to the owner.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTOptionMenu;

class OTKnob : public OTControl {
public:
    enum Behaviour { kKnob = 0, kSlider = 1, kHandleSlider = 2 };
    enum Movement { kNoMovement = 0, kHorizontal = 1, kVertical = 2, kFrames = 3 };
    enum DrawKind { kPlainDraw = 0, kAlphaDraw = 1, kTransparentDraw = 2 };

    OTKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap, int frameHeight,
           int frameCount, float sensitivity);
    ~OTKnob() override = default;

    void addMenu(OTControl* menu) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setViewAndMouseSize(CRect rect) override { setViewSize(rect); }
    CRect getSizeDirect() override;
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;

    // The value shown: the scaled external value when one is set, else the control value.
    float shownValue() const;
    // The filmstrip frame of a value.
    int frameIndex(float v) const;
    bool isPressed() const { return pressed; }
    // The strip (or handle image) the knob draws; not owned.
    CBitmap* getKnobBitmap() const { return knobBitmap; }
    void setKnobBitmap(CBitmap* bitmap) { knobBitmap = bitmap; }
    OTOptionMenu* getMenu() const { return menu; }

    CBitmap* underlay = nullptr;
    CBitmap* overlay = nullptr;
    float* externalValue = nullptr;
    float* overlayValue = nullptr;
    float* touchFlag = nullptr;
    int wheelTouchTime = 0;
    int64_t touchReleaseTime = -1;
    int movementKind = kNoMovement;
    int drawKind = kPlainDraw;
    unsigned char alpha = 0;
    int mouseMargin = 0;
    float lastOverlayValue = 0.0f;
    float externalMaximum = 1.0f;
    float externalMinimum = 0.0f;
    float sensitivity;
    int behaviour = kKnob;
    int64_t menuId = -1;
    int dragDirection = 0;
    bool springToCentre = false;
    bool hidden = false;
    bool evenFrames = false;
    bool menuAtPointer = true;
    bool horizontalStrip = false;
    bool relativeSlider = false;

private:
    // The value under the pointer for the slider behaviours.
    float pointerValue(const CPoint& where) const;
    void report();
    void holdCompanions();
    void setTouch(float v);
    void paint(CDrawContext* context, const CRect& clip, bool partial);
    void drawBitmap(CDrawContext* context, CBitmap* bitmap, CRect dest, CPoint offset, int kind,
                    const CRect& clip, bool partial);

    CPoint lastPoint;
    OTOptionMenu* menu = nullptr;
    CBitmap* knobBitmap;
    int frameHeight;
    int frameCount;
    bool pressed = false;
};

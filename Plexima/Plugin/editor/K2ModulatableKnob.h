#pragma once
// The knob of a modulated input on the effect page and its modulator panels: the base value as a
// filmstrip knob, the range the modulators sweep as two marks and the modulated value as a
// needle. Drag or wheel change the base value, a double click restores the default, a right
// click opens the MIDI-learn menu. The page binds the sources and writes the range bounds.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class K2ModulatableKnob : public OTControl {
public:
    K2ModulatableKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~K2ModulatableKnob() override = default;

    // The knob strip becomes the background; the needle strip and the frame count are stored.
    void init(CBitmap* knob, CBitmap* needleStrip, unsigned int frames);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    // The value a double click restores (not the kit's default).
    void setDefaultValue(float value) override { defaultValue = value; }
    float getDefaultValue() const override { return defaultValue; }
    void update(CDrawContext* context) override;
    // Places the range-mark square and the needle square inside the new rectangle.
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;

    const CRect& getRangeMarkRect() const { return rangeMarkRect; }
    const CRect& getNeedleRect() const { return needleRect; }
    int getLastNeedleOffset() const { return lastNeedleOffset; }
    int getLastKnobOffset() const { return lastKnobOffset; }
    bool isDragging() const { return dragging; }

    // Written by the pages.
    int rangeMarkSize = 27;         // 37 for the big knobs
    CBitmap* lowerMark = nullptr;   // strip drawn at the range's lower value
    CBitmap* upperMark = nullptr;   // strip drawn at the range's upper value
    CBitmap* needle = nullptr;
    float* modulationSource = nullptr;  // the modulated value, 0..1
    float* valueSource = nullptr;       // the base value (a plug-in parameter), 0..1
    float rangeLower = 0.0f;
    float rangeUpper = 0.0f;
    CControlListener* editListener = nullptr;  // told begin/end around a double-click reset
    OTControl* learnMenu = nullptr;
    uint32_t frameCount = 127;
    float dragSensitivity = 1.0f;
    int needleInsetX = 0;
    int needleInsetY = 0;

private:
    struct Layer {
        CBitmap* bitmap;
        CRect dest;
        long offset;
    };
    // The four layers in drawing order (knob, upper mark, lower mark, needle); the knob's and
    // the needle's offsets are remembered for the poll.
    void layers(Layer out[4]);
    long knobOffset(float base) const;
    long needleOffset(float modulated) const;
    long stripOffset(const CBitmap* strip, long height, float v) const;

    CRect rangeMarkRect;
    CRect needleRect;
    float defaultValue = 0.5f;
    int lastNeedleOffset = 0;
    CPoint lastMouse;
    int lastKnobOffset = 0;
    bool dragging = false;
};

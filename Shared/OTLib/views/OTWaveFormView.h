#pragma once
// Shows an oscillator shape (sine, square, saw, triangle or sixteen random steps) over a number
// of cycles a shape value sets, rendered into raw pixels with a fading frame; redrawn only when
// the owner's shape or wave value changes. User-interface thread only.

#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTControl.h"

class OTWaveFormView : public OTControl {
public:
    static constexpr int kRandomSteps = 16;

    OTWaveFormView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTWaveFormView() override = default;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setColors(CColor line, CColor back, CColor fill) { bufferDraw.setColors(line, back, fill); }

    // Renders the current inputs into the pixel buffer.
    void updateGraphBuffer();
    OTBufferDraw& getBufferDraw() { return bufferDraw; }
    const float* getRandomSteps() const { return randomSteps; }

    // Set by the owner: the shape 0..1 and the wave selector 0..4.
    float* shapeRef = nullptr;
    float* waveRef = nullptr;
    int32_t frameWidth = 0;
    uint32_t frameColor = 0;

private:
    bool inputsChanged() const;
    // Creates the pixel buffer's offscreen on the first draw; true when it was just made.
    bool ensureOffscreen(CDrawContext* context);

    OTBufferDraw bufferDraw;
    float lastShape = -1.0f;
    float lastWave = -1.0f;
    float randomSteps[kRandomSteps];
};

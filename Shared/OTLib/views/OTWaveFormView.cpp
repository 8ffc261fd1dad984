/*
 * Renders one oscillator shape as a column graph and renders it again only when an input has
 * moved. The idle update and both draw paths compare the owner's values with those last rendered
 * and call updateGraphBuffer on a difference; it fills one value per pixel column and lets the
 * buffer draw them. Both draw paths first make sure the offscreen exists, and a newly made one
 * forces a render even if the inputs stand still.
 */
#include "OTLib/views/OTWaveFormView.h"

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTWaveTables.h"
#include "OTLib/views/OTRawViewHelpers.h"

OTWaveFormView::OTWaveFormView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame), bufferDraw(size)
{
    for (float& step : randomSteps)
        step = OTLIB::getRandValue1_1();
}

bool OTWaveFormView::inputsChanged() const
{
    return (shapeRef && *shapeRef != lastShape) || (waveRef && *waveRef != lastWave);
}

void OTWaveFormView::updateGraphBuffer()
{
    if (!shapeRef || !waveRef)
        return;
    // Remembered before the selector is checked, so a selector out of range keeps the old picture
    // and is not tried again at each idle.
    lastShape = *shapeRef;
    lastWave = *waveRef;
    const float selector = *waveRef;
    // Written as a negated range so that NaN is turned away too, before the cast to int.
    if (!(selector >= 0.0f && selector < 5.0f))
        return;
    const float* table = nullptr;
    int length = kWaveTableLength;
    switch (static_cast<int>(selector)) {
    case 0: table = audiotable[1]; break;
    case 1: table = pureSquare; break;
    case 2: table = audiotable[0]; break;
    case 3: table = audiotable[3]; break;
    default:
        table = randomSteps;
        length = kRandomSteps;
        break;
    }
    const long n = bufferDraw.getSize().width();
    if (n <= 0)
        return;
    const float L = static_cast<float>(length);
    // Shape 0 shows 1 / 0.95, about 1.05 cycles, across the width; 0.5 shows 2 and 1 shows 20.
    const float step = (L / static_cast<float>(n)) / (0.95f - 0.9f * lastShape);
    float* values = bufferDraw.getValues();
    float phase = 0.0f;
    for (long c = 0; c < n; ++c) {
        const int index = static_cast<int>(phase);
        values[c] = table[index >= length || index < 0 ? 0 : index] * 0.5f + 0.5f;
        phase += step;
        // Subtracting keeps the phase's fraction. Phase may stay at exactly L, one past the table,
        // which the index test above turns into entry 0.
        while (phase > L)
            phase -= L;
    }
    bufferDraw.bufferDrawFillBipolarRaw();
    if (frameWidth > 0)
        bufferDraw.getBlit()->drawFadingFrame(frameColor, frameWidth);
}

bool OTWaveFormView::ensureOffscreen(CDrawContext* context)
{
    OTRawBlit* blit = bufferDraw.getBlit();
    if (blit->getOffscreen())
        return false;
    blit->draw(context, size, CPoint(0, 0));
    return blit->getOffscreen() != nullptr;
}

void OTWaveFormView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    if (ensureOffscreen(context) || inputsChanged())
        updateGraphBuffer();
    bufferDraw.getBlit()->draw(context, size, CPoint(0, 0));
}

void OTWaveFormView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    if (ensureOffscreen(context) || inputsChanged())
        updateGraphBuffer();
    rawview::copyPart(bufferDraw.getBlit(), context, size, updateRect);
    setDirty(false);
}

CMouseEventResult OTWaveFormView::onMouseDown(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }
CMouseEventResult OTWaveFormView::onMouseUp(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }
CMouseEventResult OTWaveFormView::onMouseMoved(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }

void OTWaveFormView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (inputsChanged()) {
        updateGraphBuffer();
        setDirty(true);
    }
}

void OTWaveFormView::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    bufferDraw.setSize(rect);
    setDirty(true);
}

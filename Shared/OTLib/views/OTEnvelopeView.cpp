/*
 * Turns five envelope values into one level per pixel column and shows them in two views. update()
 * polls the referenced values, and only a change rebuilds the columns through otBuildEnvelope and
 * marks the view dirty for draw(). The rebuild reads the copies that poll() stored, not the
 * references, so without a poll before it the older values are used.
 */
#include "OTLib/views/OTEnvelopeView.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"

void otBuildEnvelope(float* v, long w, float attack, float hold, float decay, float sustain, float release,
                     bool atLeastOneAttack)
{
    if (!v || w <= 0)
        return;
    // One unit is a fifth of the width: 500 columns give 100 per unit, so an attack of 0.5 rises
    // over 50 columns.
    const float u = 0.2f * static_cast<float>(w);
    long attackColumns = static_cast<long>(attack * u);
    if (atLeastOneAttack)
        attackColumns = std::max(attackColumns, 1L);
    else if (attackColumns < 1)
        attackColumns = 0;
    long c = 0;
    for (; c < attackColumns && c < w; ++c)
        v[c] = static_cast<float>(c) / static_cast<float>(attackColumns);
    c = std::max(c, std::min(attackColumns, w));

    const long holdEnd = std::min(attackColumns + static_cast<long>(hold * u), w);
    for (; c < holdEnd; ++c)
        v[c] = 1.0f;

    const float d = decay * u;
    const long decayEnd = std::min(attackColumns + static_cast<long>(hold * u) + static_cast<long>(d), w);
    // No decay means no slope, which avoids a division by zero.
    const float slope = d == 0.0f ? 0.0f : (1.0f - sustain) / d;
    for (long k = 0; c < decayEnd; ++c, ++k)
        v[c] = 1.0f - static_cast<float>(k) * slope;

    // The sustain gets what the other times leave of five units: attack 0.5, hold 0, decay 1 and
    // release 1.5 leave 2, so at 100 columns per unit it runs from column 150 to 350. Times adding
    // up to more than five make the term negative, and the loop below does nothing.
    const long sustainEnd = std::min(
        attackColumns + static_cast<long>(hold * u) + static_cast<long>(d) +
            static_cast<long>(u * (5.0f - attack - hold - decay - release)),
        w);
    for (; c < sustainEnd; ++c)
        v[c] = sustain;

    const float fall = w - sustainEnd > 0 ? sustain / static_cast<float>(w - sustainEnd) : 0.0f;
    for (long k = 0; c < w; ++c, ++k)
        v[c] = sustain - static_cast<float>(k) * fall;
}

bool OTEnvelopeInputs::poll()
{
    if (!attached())
        return false;
    // NaN differs from everything, so copies started at NaN make the first poll report a change;
    // copies started at 0 do so only if some value is not 0.
    const bool changed = *attackRef != attack || *holdRef != hold || *decayRef != decay ||
                         *sustainRef != sustain || *releaseRef != release;
    attack = *attackRef;
    hold = *holdRef;
    decay = *decayRef;
    sustain = *sustainRef;
    release = *releaseRef;
    return changed;
}

// ---- OTEnvelopeView ----

OTEnvelopeView::OTEnvelopeView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame), OTEnvelopeInputs(NAN), bufferDraw(size)
{
}

void OTEnvelopeView::updateGraphBuffer()
{
    const long w = bufferDraw.getSize().width();
    if (w <= 0)
        return;
    float* v = bufferDraw.getValues();
    otBuildEnvelope(v, w, attack, hold, decay, sustain, release, true);
    // Closes the curve at the right edge, where the release stops just short of 0.
    v[w - 1] = 0.0f;
    bufferDraw.bufferDrawFillRaw(0);
}

void OTEnvelopeView::update(CDrawContext* context)
{
    // poll() comes last because it overwrites the copies: run while hidden or without pixels, it
    // would use up a change that was not rendered.
    if (isVisible() && bufferDraw.getBlit()->getPixels() && poll()) {
        updateGraphBuffer();
        setDirty(true);
    }
    updateInfo();
}

void OTEnvelopeView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    bufferDraw.getBlit()->draw(context, bufferDraw.getSize(), CPoint(0, 0));
}

void OTEnvelopeView::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    setDirty(true);
    bufferDraw.setSize(rect);
}

// ---- OTAHDSRView ----

OTAHDSRView::OTAHDSRView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool)
    : OTControl(size, listener, tag, frame), OTEnvelopeInputs(0.0f), bufferDraw(size)
{
}

OTAHDSRView::~OTAHDSRView()
{
    if (offscreenBitmap)
        offscreenBitmap->forget();
}

void OTAHDSRView::updateBuffer()
{
    otBuildEnvelope(bufferDraw.getValues(), bufferDraw.getSize().width(), attack, hold, decay, sustain, release,
                    false);
}

void OTAHDSRView::update(CDrawContext* context)
{
    if (isVisible() && poll()) {
        updateBuffer();
        setDirty(true);
    }
}

void OTAHDSRView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!visibleFlag)
        return;
    bufferDraw.bufferDrawFill(context);
}

CMouseEventResult OTAHDSRView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!visibleFlag || !attackRef || !size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    clickX = where.x;
    clickY = where.y;
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTAHDSRView::onMouseUp(CPoint&, const long&) { return VSTGUI::kMouseEventHandled; }

CMouseEventResult OTAHDSRView::onMouseMoved(CPoint&, const long&)
{
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

uint32_t* OTAHDSRView::createOffScreen()
{
    if (!offscreenBitmap) {
        // The bitmap is made on first use and kept at the size the view has then; the destructor
        // gives up the reference.
        if (!otFrame)
            return nullptr;
        offscreenBitmap = new CBitmap(*otFrame, size.width(), size.height());
        offscreenBitmap->setTransparentColor(VSTGUI::MakeCColor(255, 255, 255, 0));
    }
    cairo_surface_t* surface = offscreenBitmap->getSurface();
    if (!surface)
        return nullptr;
    // cairo needs a flush before the pixels are touched directly. The memory stays the bitmap's,
    // so the caller must not free it.
    cairo_surface_flush(surface);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
}

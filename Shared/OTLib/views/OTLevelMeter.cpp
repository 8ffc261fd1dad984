/*
 * Shows a signal level either as a colour-ramp bar or as one frame of a bitmap strip, both polled
 * through update. The bar compares the fourth root of the level with the value it last drew and
 * repaints on a difference, copying from a cached image of its own size. The strip meter takes the
 * square root of the accumulated peak, clears the peak and marks itself dirty; its draw then picks
 * the frame and lets the held value fall by one step. Its speed of fall therefore depends on how
 * often it is drawn.
 */
#include "OTLib/views/OTLevelMeter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using VSTGUI::COffscreenContext;

// ---------------------------------------------------------------- colour ramp

OTLevelMeter::OTLevelMeter(CRect& size, CControlListener* listener, long tag, OTFrame* frame, float* level,
                           bool horizontal)
    : OTControl(size, listener, tag, frame), level(level), horizontal(horizontal)
{
}

// The ramp image is owned here, while the level float stays with the caller.
OTLevelMeter::~OTLevelMeter() { delete ramp; }

// The fourth root widens the low end: a level of 0.0625 fills half the bar. A null pointer, zero
// or a negative level gives an empty bar.
float OTLevelMeter::target() const
{
    const float l = level ? *level : 0.0f;
    return l > 0.0f ? std::sqrt(std::sqrt(l)) : 0.0f;
}

namespace {

// An opaque pixel of the ramp as the image stores it (cairo's native 0xAARRGGBB).
std::uint32_t rampPixel(long red, long green)
{
    // Only the low byte of each colour is kept, so a red of 254 - k reaches 0 at k = 254 and
    // starts again from 255 at k = 255.
    return 0xFF000000u | (static_cast<std::uint32_t>(red & 0xFF) << 16) | (static_cast<std::uint32_t>(green & 0xFF) << 8);
}

std::uint32_t* imageRow(cairo_surface_t* surface, long y)
{
    // The stride is in bytes and may exceed four times the width, so the row offset is added
    // before the cast to pixels.
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                            static_cast<std::size_t>(y) * static_cast<std::size_t>(cairo_image_surface_get_stride(surface)));
}

}  // namespace

COffscreenContext* OTLevelMeter::rampImage(long w, long h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    // The cached image is reused until the size or orientation changes. The returned pointer
    // remains the meter's and is invalid once a later call replaces the image.
    if (ramp && w == rampWidth && h == rampHeight && horizontal == rampHorizontal)
        return ramp;
    delete ramp;
    ramp = new COffscreenContext(otFrame, w, h, backgroundColor);
    rampWidth = w;
    rampHeight = h;
    rampHorizontal = horizontal;
    cairo_surface_t* surface = ramp->getSurface();
    if (horizontal && surface && ramp->getWidth() > 0) {
        // Column k's colour depends only on k and the width, so the whole ramp is painted once.
        cairo_surface_flush(surface);
        for (long y = 0; y < ramp->getHeight(); ++y) {
            std::uint32_t* row = imageRow(surface, y);
            // Green falls from left to right while red drops by one per column: at w = 100 the
            // first pixel has red 254 and green 252, the last red 155 and green 0.
            for (long k = 0; k < ramp->getWidth(); ++k)
                row[k] = rampPixel(254 - k, static_cast<long>(255.0f - static_cast<float>((k + 1) * 255) / static_cast<float>(w)));
        }
        cairo_surface_mark_dirty(surface);
    }
    return ramp;
}

void OTLevelMeter::draw(CDrawContext* context)
{
    // The level is sampled once and the whole bar is drawn from that copy, so a change by the
    // signal side during drawing cannot mix two values; update sees it at the next idle.
    shownValue = target();
    setDirty(false);
    if (!isVisible() || !context)
        return;
    context->setFillColor(backgroundColor);
    context->fillRect(size);
    const long left = static_cast<long>(size.left), top = static_cast<long>(size.top);
    const long right = static_cast<long>(size.right), bottom = static_cast<long>(size.bottom);
    COffscreenContext* image = rampImage(right - left, bottom - top);
    if (!image || !image->getSurface())
        return;
    if (horizontal) {
        const long w = right - left;
        // A level above unity draws no further than the meter's own edge.
        const long n = std::min(static_cast<long>(shownValue * static_cast<float>(w)), w);
        if (n > 0)
            image->copyFrom(context, CRect(left, top, left + n, bottom), CPoint(0, 0));
    } else {
        const long h = bottom - top;
        // With top 10, bottom 110 and a shown value of 0.5 the bar starts at y = 60. The maximum
        // stops a level above unity at the meter's top.
        const long y0 = std::max(top, static_cast<long>(static_cast<float>(bottom) - shownValue * static_cast<float>(h)));
        if (y0 >= bottom)
            return;
        // The ramp starts at the bar's top, so its rows are rewritten whenever the bar moves.
        const long g0 = 255 - (static_cast<long>(static_cast<float>((bottom - y0) * 255) / static_cast<float>(h)) & 0xFF);
        cairo_surface_t* surface = image->getSurface();
        // Cairo requires a flush before its pixels are written directly and a mark_dirty
        // afterwards, or the copy may use stale contents.
        cairo_surface_flush(surface);
        // Limits the rows to those the image has below the bar's top, so the loop cannot write
        // past its end.
        const long rows = std::min(bottom - y0, image->getHeight() - (y0 - top));
        for (long k = 0; k < rows; ++k) {
            // For a bar of 50 rows in a height of 100, g0 is 255 - 127 = 128, and green runs from
            // 130 in the first row to 255 in the last.
            const std::uint32_t pixel = rampPixel(
                254 - k, static_cast<long>(static_cast<float>(g0) + static_cast<float>((k + 1) * 255) / static_cast<float>(h)));
            std::uint32_t* row = imageRow(surface, y0 - top + k);
            std::fill(row, row + image->getWidth(), pixel);
        }
        cairo_surface_mark_dirty(surface);
        // The bar sits in the image at the same height as in the meter, hence the source offset y0
        // - top.
        image->copyFrom(context, CRect(left, y0, right, bottom), CPoint(0, y0 - top));
    }
}

void OTLevelMeter::update(CDrawContext* context)
{
    if (isVisible() && target() != shownValue) {
        // The idle may come without a context of its own: the next frame draw then shows it.
        if (context)
            draw(context);
        else
            setDirty(true);
    }
    OTControl::update(context);
}

// ---------------------------------------------------------------- bitmap strip

OTLevelMeterPic::OTLevelMeterPic(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                 CBitmap* strip, unsigned frames, float* level)
    : OTControl(size, listener, tag, frame), frameCount(frames), unityFrame(frames), level(level)
{
    setBackground(strip);
    setDirty(true);
}

OTLevelMeterPic::~OTLevelMeterPic() = default;

float OTLevelMeterPic::getMaxValue() { return level ? *level : 0.0f; }

void OTLevelMeterPic::resetMaxValue()
{
    if (level)
        *level = 0.0f;
}

float OTLevelMeterPic::framePosition(float value) const
{
    // The limit keeps the unsigned subtraction below from wrapping when unityFrame is set above
    // frameCount.
    const std::uint32_t unity = std::min(unityFrame, frameCount);
    if (value <= 1.0f)
        return value * static_cast<float>(unity);
    // The factor is close to 1 / 0.414, so 1.414 lands just under the frame count: with 100 frames
    // and unity at 80 it gives 99.95, frame 99.
    return static_cast<float>(unity) + (value - 1.0f) * static_cast<float>(frameCount - unity) * 2.41f;
}

void OTLevelMeterPic::update(CDrawContext* context)
{
    const float peak = getMaxValue();
    // A peak of 0.25 becomes 0.5, and peaks of 2 or more stop at 1.414.
    const float v = peak > 0.0f ? std::min(std::sqrt(peak), 1.414f) : 0.0f;
    // The estimate uses the frame count, not the unity frame: with reserved frames above unity
    // it may differ from the frame draw picks, which only costs an extra redraw.
    if (static_cast<std::int32_t>(static_cast<float>(frameCount) * v) != frameShown) {
        currentValue = v;
        if (v > holdValue)
            holdValue = v;
        // The peak is cleared only after it was taken for display; while the estimate equals the
        // shown frame it goes on accumulating.
        resetMaxValue();
        setDirty(true);
    }
    OTControl::update(context);
}

void OTLevelMeterPic::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !context || frameCount == 0)
        return;
    const long top = static_cast<long>(frameCount) - 1;
    long frame = std::min(static_cast<long>(framePosition(currentValue)), top);
    // After a peak the frame follows the held value, which loses 0.055 per draw. frameShown then
    // differs from the estimate in update, which keeps requesting draws until the fall ends: from
    // 1.0 to silence takes at most 19 draws.
    if (currentValue < holdValue) {
        holdValue = std::max(0.0f, holdValue - 0.055f);
        frame = static_cast<long>(framePosition(holdValue));
    }
    // With unityFrame equal to frameCount a value of 1.0 gives frameCount itself, one past the
    // last frame, so the held frame needs this limit too.
    frame = std::min(frame, top);
    frameShown = static_cast<std::int32_t>(frame);
    if (CBitmap* strip = getBackground()) {
        const CPoint source = horizontalFrames ? CPoint(frame * static_cast<long>(size.width()), 0)
                                               : CPoint(0, frame * static_cast<long>(size.height()));
        if (getTransparency())
            strip->drawTransparent(context, size, source);
        else
            strip->draw(context, size, source);
    }
}

/*
 * Renders a whole sample and its selected range into an offscreen picture, and turns mouse, wheel
 * and drop input into edits. preDraw() does the rendering and draw() only copies the result, so a
 * new range shows only after preDraw() has run and the view is redrawn. The sampler's rangeStart
 * and rangeEnd are the shared state: the input handlers write them in frames, and preDraw() scales
 * them to pixels. update() renders again when the sampler's change counter differs from the last
 * value seen.
 */
#include "OTLib/views/OTAudioZoomView.h"

#include <algorithm>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/views/OTSliceViewHelpers.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

OTAudioZoomView::OTAudioZoomView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                 OTSliceSampler* sampler)
    : OTControl(size, listener, tag, frame), sampler(sampler)
{
    audioDraw.backColor = VSTGUI::MakeCColor(32, 53, 64, 255);
    audioDraw.windowColor = VSTGUI::MakeCColor(0, 0, 0, 255);
    audioDraw.lineColor = VSTGUI::MakeCColor(135, 147, 153, 255);
    layoutCounterRef = sampler ? &sampler->changeCount : nullptr;
    // Starting one behind the counter makes the first update() see a difference and render; a
    // counter of 0 wraps to the largest 32-bit value, which still differs. The reference points
    // into the sampler, so the sampler must outlive its use here.
    lastLayout = layoutCounterRef ? static_cast<uint32_t>(*layoutCounterRef) - 1 : 0;
}

CRect OTAudioZoomView::overviewRect() const
{
    return CRect(size.left + kMargin, size.top + kTopMargin, size.right - kMargin, size.bottom);
}

void OTAudioZoomView::preDraw()
{
    const OTSliceLayerView layer(sampler);
    const CRect r = overviewRect();
    const long w = r.width();
    if (!layer.loaded || layer.frames == 0 || w <= 0 || r.height() <= 0)
        return;
    const double n = static_cast<double>(layer.frames);
    const uint64_t zoomStart = sampler->rangeStart[layer.layer];
    const uint64_t zoomEnd = sampler->rangeEnd[layer.layer];
    // Scales frames to columns counted from the overview's left edge: with 100000 frames over 500
    // pixels, a start at 25000 gives column 125.
    const int from = static_cast<int>(static_cast<double>(zoomStart) / n * static_cast<double>(w));
    const int to = static_cast<int>(static_cast<double>(zoomEnd) / n * static_cast<double>(w));
    audioDraw.preDraw(r, layer.buffer, layer.bufferFrames, otFrame, windowBitmap, from, to, overlayBitmap);
    VSTGUI::COffscreenContext* c = audioDraw.offscreen;
    if (!c)
        return;
    if (markerBitmap) {
        const long bw = markerBitmap->getWidth();
        const long bh = markerBitmap->getHeight();
        // The count is capped at kMarkers so that the loop stays inside the marker array.
        const uint64_t count = std::min<uint64_t>(sampler->sliceCount[layer.layer], OTSliceSampler::kMarkers);
        for (uint64_t i = 0; i < count; ++i) {
            // Scaling by w - 1 puts a marker at the very end of the sample on the last column
            // instead of one past it.
            const long x = static_cast<long>(static_cast<double>(sampler->markers[layer.layer][i]) / n *
                                             static_cast<double>(w - 1));
            markerBitmap->draw(c, CRect(x - 1, 0, x - 1 + bw, bh), CPoint(0, 0));
        }
    }
    if (startHandle) {
        const long xs = static_cast<long>(static_cast<double>(zoomStart) / n * static_cast<double>(w));
        startHandle->draw(c, CRect(xs - 1, 0, xs + 4, 23), CPoint(0, 0));
    }
    if (endHandle) {
        const long xe = static_cast<long>(static_cast<double>(zoomEnd) / n * static_cast<double>(w));
        // Mirrors the start handle: both pictures are five pixels wide and reach one pixel outside
        // the range, with the rest inside it.
        endHandle->draw(c, CRect(xe - 4, 0, xe + 1, 23), CPoint(0, 0));
    }
}

void OTAudioZoomView::draw(CDrawContext* context)
{
    setDirty(false);
    const OTSliceLayerView layer(sampler);
    if (layer.frames == 0 || !layer.loaded || !startHandle || !audioDraw.offscreen)
        return;
    audioDraw.copyTo(context, overviewRect());
}

int64_t OTAudioZoomView::frameAt(long x, uint64_t frames) const
{
    // The left edge and width must match overviewRect(), or a click would land on a different
    // frame than the one drawn under it.
    return sliceview::frameAt(x, size.left + kMargin, size.width() - 2 * kMargin, 0, frames);
}

// Callers use the sampler without a further null test once this returns true, and onWheel()
// divides by the width checked here. The frame count is written even when the answer is false.
bool OTAudioZoomView::acceptsMouse(uint64_t& frames) const
{
    const OTSliceLayerView layer(sampler);
    frames = layer.frames;
    return sampler && size.width() > 2 * kMargin && isVisible() && getMouseEnabled() && layer.loaded &&
           layer.frames > 0;
}

void OTAudioZoomView::report()
{
    if (listener)
        listener->valueChanged(this);
}

CMouseEventResult OTAudioZoomView::onMouseDown(CPoint& where, const long& buttons)
{
    uint64_t n = 0;
    if (!size.pointInsideWithEdges(where) || !acceptsMouse(n))
        return kMouseEventNotHandled;
    const int layer = OTSliceLayerView(sampler).layer;
    const int64_t f = frameAt(where.x, n);
    const int64_t zs = static_cast<int64_t>(sampler->rangeStart[layer]);
    const int64_t ze = static_cast<int64_t>(sampler->rangeEnd[layer]);
    const int64_t len = ze - zs;
    // The outer thirds of the range take its edges and the middle moves it whole. For a range of
    // 3000 to 9000, a press below frame 5000 takes the start and one above 7000 the end; presses
    // outside the range therefore take the nearer edge.
    if (f < zs + len / 3) {
        dragMode = kStartEdge;
    } else if (f > ze - len / 3) {
        dragMode = kEndEdge;
    } else {
        dragMode = kWholeWindow;
        grabOffset = f - zs;
        windowLength = len;
    }
    // An edge jumps to the pointer at once, while a whole-range drag waits for movement.
    if (dragMode != kWholeWindow)
        onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult OTAudioZoomView::onMouseMoved(CPoint& where, const long& buttons)
{
    setDirty(true);
    uint64_t n = 0;
    if (!acceptsMouse(n))
        return kMouseEventHandled;
    const int layer = OTSliceLayerView(sampler).layer;
    uint64_t& start = sampler->rangeStart[layer];
    uint64_t& end = sampler->rangeEnd[layer];
    const int64_t frames = static_cast<int64_t>(n);
    const int64_t f = frameAt(where.x, n);
    const int64_t zs = static_cast<int64_t>(start);
    const int64_t ze = static_cast<int64_t>(end);
    bool changed = false;
    // A position that would bring the edges within kMinimumSpan is ignored, not clamped, so the
    // edge stays at its last accepted place.
    if (dragMode == kStartEdge && f < ze - kMinimumSpan) {
        start = static_cast<uint64_t>(std::max<int64_t>(f, 0));
        changed = true;
    } else if (dragMode == kEndEdge && f > zs + kMinimumSpan) {
        end = static_cast<uint64_t>(std::min(f, frames));
        changed = true;
    } else if (dragMode == kWholeWindow && f >= 1 && f < frames) {
        // grabOffset keeps the grabbed frame under the pointer. The end is cut at the sample's
        // end, but the length comes from the press, so dragging back restores it.
        const int64_t newStart = std::clamp<int64_t>(f - grabOffset, 0, frames);
        start = static_cast<uint64_t>(newStart);
        end = static_cast<uint64_t>(std::min(newStart + windowLength, frames));
        changed = true;
    }
    if (changed)
        preDraw();
    report();
    return kMouseEventHandled;
}

CMouseEventResult OTAudioZoomView::onMouseUp(CPoint& where, const long& buttons)
{
    dragMode = kNone;
    setDirty(true);
    return kMouseEventNotHandled;
}

bool OTAudioZoomView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    uint64_t n = 0;
    if (!size.pointInsideWithEdges(where) || !acceptsMouse(n))
        return false;
    const int layer = OTSliceLayerView(sampler).layer;
    const int64_t frames = static_cast<int64_t>(n);
    const int64_t width = size.width() - 2 * kMargin;
    // One unit of distance moves the range by four pixels' worth of frames: 800 for 100000 frames
    // over 500 pixels.
    const int64_t delta =
        static_cast<int64_t>(static_cast<double>(distance) * 4.0 * static_cast<double>(frames) / static_cast<double>(width));
    int64_t start = static_cast<int64_t>(sampler->rangeStart[layer]) + delta;
    int64_t end = std::max(std::min(static_cast<int64_t>(sampler->rangeEnd[layer]) + delta, frames),
                           start + kMinimumSpan);
    // Near the sample's start the window keeps its shortest span behind its end.
    if (start < kMinimumSpan)
        start = end - kMinimumSpan;
    // Taking the smaller lower bound keeps the clamp valid for samples shorter than kMinimumSpan;
    // with 1500 frames the end becomes 1500, and the last correction below sets the start to 0.
    end = std::clamp<int64_t>(end, std::min(kMinimumSpan, frames), frames);
    start = std::clamp<int64_t>(start, 0, end);
    if (end - start < kMinimumSpan)
        start = std::max<int64_t>(end - kMinimumSpan, 0);
    sampler->rangeStart[layer] = static_cast<uint64_t>(start);
    sampler->rangeEnd[layer] = static_cast<uint64_t>(end);
    report();
    preDraw();
    setDirty(true);
    return true;
}

bool OTAudioZoomView::onDrop(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    // A failed load leaves the listener untold.
    if (!otLoadDropIntoCurrentLayer(sampler, drag))
        return false;
    report();
    return true;
}

void OTAudioZoomView::update(CDrawContext* context)
{
    if (layoutCounterRef && static_cast<uint32_t>(*layoutCounterRef) != lastLayout) {
        lastLayout = static_cast<uint32_t>(*layoutCounterRef);
        preDraw();
        // preDraw() changes only the offscreen picture, so the view must also be marked for
        // redrawing.
        setDirty(true);
    }
    updateInfo();
}

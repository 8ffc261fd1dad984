/*
 * Shows the zoomed range of the sampler's current layer and edits its slice boundaries in place.
 * update compares the sampler's counters with the values last seen and only sets flags; draw then
 * renders the waveform if that is due, copies it, and paints boundaries and play cursors on top
 * each time. A press in the bottom strip picks the nearest boundary, moves write it straight into
 * the sampler's markers, and the listener gets its index through value. Pixels and frames are
 * converted through the layer's rangeStart and rangeEnd, which the render first pulls into the
 * audio present.
 */
#include "OTLib/views/OTAudioSliceView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTSliceViewHelpers.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

OTAudioSliceView::OTAudioSliceView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                   OTSliceSampler* sampler)
    : OTControl(size, listener, tag, frame), sampler(sampler)
{
    audioDraw.backColor = VSTGUI::MakeCColor(86, 100, 108, 255);
    audioDraw.lineColor = VSTGUI::MakeCColor(110, 111, 112, 255);
    layoutCounterRef = sampler ? &sampler->changeCount : nullptr;
    triggerCounterRef = sampler ? &sampler->playCount : nullptr;
    // The remembered counters start one behind the sampler's, so the first update sees all of them
    // as changed and sets up the current layer. A counter of 0 wraps to the largest value, which
    // still differs.
    lastLayout = sampler ? static_cast<uint32_t>(sampler->changeCount) - 1 : 0;
    lastTrigger = sampler ? static_cast<uint32_t>(sampler->playCount) - 1 : 0;
    lastView = sampler ? sampler->viewCounter - 1 : 0;
    if (sampler) {
        zoomStartRef = &sampler->rangeStart[0];
        zoomEndRef = &sampler->rangeEnd[0];
    }
}

CRect OTAudioSliceView::renderRect() const
{
    // OTAudioDraw::preDraw takes only the width and height from this rectangle; the position on
    // screen comes from the copy in draw.
    return CRect(size.left + kMargin, size.top, size.right - kMargin, size.bottom - 11);
}

void OTAudioSliceView::preDraw()
{
    rerender = true;
    setDirty(true);
}

void OTAudioSliceView::preDrawDo()
{
    const OTSliceLayerView layer(sampler);
    if (!layer.loaded || layer.frames == 0)
        return;
    uint64_t& zoomStart = sampler->rangeStart[layer.layer];
    uint64_t& zoomEnd = sampler->rangeEnd[layer.layer];
    const uint64_t slot = sampler->layerAudio[layer.layer];
    if (slot >= static_cast<uint64_t>(OTSliceSampler::kSlots) || !layer.buffer)
        return;
    const uint64_t slotFrames = sampler->audioData[slot].length;
    // The range is corrected in the sampler itself, through the references, so draw and frameAt
    // work with the same values as the render. For a slot of 1000 frames, a range of 2000 to 5000
    // first becomes 2000 to 999 and then 0 to 999.
    if (zoomEnd > slotFrames)
        zoomEnd = slotFrames > 0 ? slotFrames - 1 : 0;
    if (zoomStart > zoomEnd)
        zoomStart = 0;
    // The buffer is advanced to the start of the range, so the render sees only the zoomed part.
    // The -1 stands for no zoom window, which leaves a plain background.
    audioDraw.preDraw(renderRect(), layer.buffer + zoomStart, zoomEnd - zoomStart, otFrame, nullptr, -1, -1,
                      overlayBitmap);
}

void OTAudioSliceView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!sampler)
        return;
    const OTSliceLayerView layer(sampler);
    if (layer.frames == 0 || !layer.loaded) {
        const std::string& file = sampler->layerPath[layer.layer];
        // A layer without audio shows its path instead. The word "empty" has five characters and
        // would pass the length test, so it is excluded by name.
        if (file.size() > 4 && file != "empty") {
            VSTGUI::CFontDesc font("Sans", 14);
            context->setFont(&font, 14);
            context->setFontColor(VSTGUI::kWhiteCColor);
            context->drawStringUTF8(file.c_str(), CRect(size.left + 15, size.bottom - 40, size.right, size.bottom),
                                    VSTGUI::kLeftText, true);
        }
        return;
    }
    if (rerender) {
        rerender = false;
        preDrawDo();
    }
    audioDraw.copyTo(context, CRect(size.left + kMargin, size.top, size.right - kMargin, size.bottom - 8));

    const uint64_t zoomStart = sampler->rangeStart[layer.layer];
    const uint64_t zoomEnd = sampler->rangeEnd[layer.layer];
    const double zs = static_cast<double>(std::min(zoomStart, zoomEnd));
    const double len = std::fabs(static_cast<double>(zoomEnd) - static_cast<double>(zoomStart));
    // An empty range has no scale, and the divisions by len below depend on this return.
    if (len == 0.0)
        return;
    const double ws = static_cast<double>(size.width() - 25);
    const long origin = size.left + kMargin;
    context->setFrameColor(VSTGUI::MakeCColor(237, 251, 255, 255));
    context->setLineWidth(1);
    // The slice count is capped at the size of the marker array before it serves as a loop bound.
    const uint64_t count = std::min<uint64_t>(sampler->sliceCount[layer.layer], OTSliceSampler::kMarkers);
    const float shown = sampler->highlightSlice;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t p = sampler->markers[layer.layer][i];
        if (p < zoomStart || p > zoomEnd)
            continue;
        long row = 0;
        // The first active voice that fits this boundary draws the cursor and ends the search. A
        // preview voice fits every boundary, counts its position from the start of the zoom range
        // and leaves the sprite in its normal row.
        for (const OTSliceSampleReader& voice : sampler->voices) {
            if (!voice.active || (voice.slice != i && voice.slice != OTSliceSampler::kPreviewSlice))
                continue;
            const double played = static_cast<double>(static_cast<int64_t>(voice.position));
            const double from = voice.slice == i ? static_cast<double>(p) : static_cast<double>(zoomStart);
            // In a view 525 pixels wide ws is 500. With a range of 1000 to 2000, a slice at 1200
            // and 300 frames played, the cursor stands at 500 / 1000 * 500 = 250 pixels from
            // origin.
            const long x = static_cast<long>((from + played - zs) / len * ws) + origin;
            context->moveTo(CPoint(x, size.top));
            context->lineTo(CPoint(x, size.bottom - 11));
            row = voice.slice == i ? kRowPlaying : 0;
            break;
        }
        // highlightSlice is a float where a negative value means none; adding 0.5 rounds it to the
        // nearest index. The highlight replaces the row for a playing slice.
        if (shown >= 0.0f && static_cast<uint64_t>(shown + 0.5f) == i)
            row = kRowHighlighted;
        if (!markerSheet)
            continue;
        // Each boundary takes the sprite column of its index, so index 3 starts at 63, while the
        // last boundary takes the fixed last column whatever its index.
        const long column = i == count - 1 ? kLastSpriteColumn : kSpriteWidth * static_cast<long>(i);
        const long m = static_cast<long>((static_cast<double>(p) - zs) / len * ws) + origin;
        markerSheet->draw(context, CRect(m - 10, size.top, m + 11, size.bottom), CPoint(column, row));
    }
}

int64_t OTAudioSliceView::frameAt(long x) const
{
    // The sampler is dereferenced here without a test, so callers check it first.
    const int layer = OTSliceLayerView(sampler).layer;
    return sliceview::frameAt(x, size.left + kMargin, size.width() - 2 * kMargin, sampler->rangeStart[layer],
                              sampler->rangeEnd[layer]);
}

void OTAudioSliceView::report()
{
    if (listener)
        listener->valueChanged(this);
}

CMouseEventResult OTAudioSliceView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!sampler || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    const OTSliceLayerView layer(sampler);
    if (!layer.loaded)
        return kMouseEventNotHandled;
    // The undo step is created before a marker is written, so it can hold the boundaries as they
    // were before the drag.
    if (sampler->systemInfo.undoManager)
        sampler->systemInfo.undoManager->createUndo(static_cast<OTChunkableClass*>(sampler));
    draggedMarker = -1;
    const int64_t q = frameAt(where.x);
    const int64_t c = static_cast<int64_t>(std::min<uint64_t>(sampler->sliceCount[layer.layer], OTSliceSampler::kMarkers));
    uint64_t* markers = sampler->markers[layer.layer];
    // k stays at c when the frame lies in no slice. A slice includes its start and excludes its
    // end: with boundaries 0, 100 and 200, frame 100 gives 1 and frame 250 gives 3.
    int64_t k = c;
    for (int64_t j = 0; j + 1 < c; ++j) {
        if (static_cast<int64_t>(markers[j]) <= q && q < static_cast<int64_t>(markers[j + 1])) {
            k = j;
            break;
        }
    }
    // Above the strip the press only hands k to the sampler, including the value c for no slice,
    // and the return code declines the move and release events.
    if (where.y < size.bottom - kStripHeight) {
        sampler->auditionSlice.store(static_cast<float>(k));
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (c <= 0)
        return kMouseEventHandled;
    int64_t nearest;
    // The closer of the slice's two boundaries is taken, the left one on a tie: between 100 and
    // 200, frame 160 picks 200 and frame 150 picks 100.
    if (k < c) {
        nearest = static_cast<int64_t>(markers[k + 1]) - q < q - static_cast<int64_t>(markers[k]) ? k + 1 : k;
    } else {
        nearest = q < static_cast<int64_t>(markers[0]) ? 0 : c - 1;
    }
    draggedMarker = static_cast<int32_t>(nearest);
    // The boundary jumps to the pointer at once. No other boundary lies between the two, so sorted
    // markers stay sorted.
    markers[nearest] = static_cast<uint64_t>(q);
    value = static_cast<float>(nearest);
    report();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTAudioSliceView::onMouseMoved(CPoint& where, const long& buttons)
{
    // A release outside the view may not arrive as a mouse-up, so a move without the left button
    // ends the drag as well.
    if (!(buttons & VSTGUI::kLButton))
        draggedMarker = -1;
    if (!sampler || !getMouseEnabled() || draggedMarker < 0)
        return kMouseEventHandled;
    const OTSliceLayerView layer(sampler);
    const int64_t c = static_cast<int64_t>(std::min<uint64_t>(sampler->sliceCount[layer.layer], OTSliceSampler::kMarkers));
    int64_t d = draggedMarker;
    // The slice count can shrink while the button is held, for instance when another file is
    // loaded, and the old index would then point past the boundaries in use.
    if (d >= c) {
        draggedMarker = -1;
        return kMouseEventHandled;
    }
    uint64_t* markers = sampler->markers[layer.layer];
    const int64_t q = frameAt(where.x);
    // A boundary that meets its neighbour takes the neighbour's place, so they stay sorted.
    if (d > 0 && static_cast<int64_t>(markers[d - 1]) >= q) {
        markers[d] = markers[d - 1];
        --d;
    }
    if (d < c - 1 && static_cast<int64_t>(markers[d + 1]) <= q) {
        markers[d] = markers[d + 1];
        ++d;
    }
    markers[d] = static_cast<uint64_t>(q);
    // The drag goes on under the new index. With boundaries 100, 200 and 300, moving the middle
    // one to 90 gives 90, 100 and 300, and the dragged index changes from 1 to 0.
    draggedMarker = static_cast<int32_t>(d);
    value = static_cast<float>(d);
    report();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTAudioSliceView::onMouseUp(CPoint& where, const long& buttons)
{
    draggedMarker = -1;
    setDirty(true);
    return kMouseEventNotHandled;
}

bool OTAudioSliceView::onDrop(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    if (!otLoadDropIntoCurrentLayer(sampler, drag))
        return false;
    report();
    return true;
}

void OTAudioSliceView::update(CDrawContext* context)
{
    if (sampler) {
        // A changed viewCounter calls for a repaint only; the rendered waveform is used again.
        if (sampler->viewCounter != lastView) {
            lastView = sampler->viewCounter;
            setDirty(true);
        }
        // After a layout change the zoom pointers are bound to the layer that is current now, its
        // name becomes the preset name, and the whole frame is repainted along with a new render.
        if (static_cast<uint32_t>(*layoutCounterRef) != lastLayout) {
            const int layer = OTSliceLayerView(sampler).layer;
            zoomStartRef = &sampler->rangeStart[layer];
            zoomEndRef = &sampler->rangeEnd[layer];
            lastLayout = static_cast<uint32_t>(*layoutCounterRef);
            rerender = true;
            sampler->presetName = sampler->layerName[layer];
            if (otFrame)
                otFrame->setDirty(true);
            setDirty(true);
        }
        if (static_cast<uint32_t>(*triggerCounterRef) != lastTrigger) {
            lastTrigger = static_cast<uint32_t>(*triggerCounterRef);
            setDirty(true);
        }
        // While a voice is active every update marks the view dirty, which keeps the cursors
        // moving.
        for (const OTSliceSampleReader& voice : sampler->voices)
            if (voice.active)
                setDirty(true);
    }
    updateInfo();
}

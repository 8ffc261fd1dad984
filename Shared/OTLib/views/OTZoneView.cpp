/*
 * Shows zones as bars or bitmap strips over a row of key slots and lets the mouse create, move,
 * resize and delete them through the handler. A press finds or makes a zone and passes it to grab,
 * which fixes the drag state; moves act on that state until the release clears dragZone. Slots
 * count from the view's left edge and keys from offset(), so code must convert between the two.
 * Dragged-in zone types take a separate path with a preview range that drawing paints last. The
 * idle update asks the handler whether a redraw is due.
 */
#include "OTLib/views/OTZoneView.h"

#include <cstdio>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTZone.h"
#include "OTLib/models/OTZoneHandlerInterface.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"

namespace {

constexpr long kAppleKey = 128;

// Goes linearly from low to high: 100 and 200 give 150 at f 0.5, while f 2 gives 300, clamped to
// 255.
unsigned char rampChannel(unsigned char low, unsigned char high, double f)
{
    // Zones above the visible key count take f beyond 1; the channel stays a colour.
    const int v = static_cast<int>(low + (static_cast<int>(high) - static_cast<int>(low)) * f);
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

OTZoneView::OTZoneView(CRect size, CControlListener* listener, int tag, OTFrame* frame, OTZoneHandlerInterface* handler)
    : OTControl(size, listener, tag, frame), handler(handler)
{
}

OTZoneView::~OTZoneView() = default;

// The key shown in slot 0. Add it to turn a slot into a key, subtract it for the reverse.
int OTZoneView::offset() const { return keyOffset ? static_cast<int>(*keyOffset) : 0; }

// Truncates after multiplying, so rounding does not add up from slot to slot: a width of 7.5 puts
// slots 0 to 3 at 0, 7, 15 and 22 from the left edge.
long OTZoneView::slotLeft(int i) const { return static_cast<long>(size.left) + static_cast<long>(i * keyWidth()); }

// Both edges count as inside, which covers the pixel lost by truncating the width: at width 7.5,
// slot 1 spans 7 to 14 and slot 2 starts at 15. A shared edge goes to the lower slot, as the first
// match wins. Returns -1 outside the row, so callers must test before adding the offset.
int OTZoneView::slotAt(double x) const
{
    const long w = static_cast<long>(keyWidth());
    for (int i = 0; i < numKeys; ++i) {
        const long left = slotLeft(i);
        if (x >= left && x <= left + w)
            return i;
    }
    return -1;
}

// The listener hears 1 when a press grabs or deletes a zone and 0 on release.
void OTZoneView::report(float value)
{
    setValue(value);
    if (listener)
        listener->valueChanged(this);
}

// Must run before the edit it is to undo. The undo step covers just the handler's own block if it
// offers one. The handler is used untested here; onMouseDown has checked it.
void OTZoneView::createUndo()
{
    if (getUndoMode() == 0 || !otFrame || !otFrame->getPlugin())
        return;
    OTSystemInfo* info = otFrame->getPlugin()->getSysInfo();
    OTUndoManager* manager = info ? info->undoManager : nullptr;
    if (!manager)
        return;
    if (OTChunkableClass* block = handler->getChunkInterface())
        manager->createUndo(block);
    else
        manager->createUndo();
}

// Starts a drag; key must already lie inside the zone. Zone 40..49 pressed at 43 gives grabOffset
// 3, lowerHalf true and a move, as 43 is no edge; pressed at 49 it resizes the high end. In a
// one-key zone the key is an edge, so only Control moves it.
CMouseEventResult OTZoneView::grab(OTZone* zone, int key, long buttons)
{
    dragZone = zone;
    clickedKey = moveKey = key;
    grabOffset = key - zone->lowKey;
    const int width = zone->highKey - zone->lowKey + 1;
    lowerHalf = key < zone->lowKey + width / 2;
    const bool atEdge = key == zone->lowKey || key == zone->highKey;
    moveMode = !atEdge || (buttons & VSTGUI::kControl);
    // Read once at the press; changing Shift during the drag has no effect.
    pushNeighbours = alwaysPush || (buttons & VSTGUI::kShift);
    handler->keyClicked(key);
    if (VSTGUI::CFrame* frame = getFrame())
        frame->setCursor(moveMode ? VSTGUI::CFrame::kCursorHand : VSTGUI::CFrame::kCursorHSize);
    report(1.0f);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTZoneView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!hitTest(where, buttons) || !isVisible() || !handler)
        return VSTGUI::kMouseEventNotHandled;
    // A press above or below the keys counts as no slot and falls through to the single-zone
    // handling at the end.
    const int slot = (numKeys > 0 && where.y >= size.top && where.y <= size.bottom) ? slotAt(where.x) : -1;
    if (slot >= 0) {
        const int k = slot + offset();
        showInfo();
        OTZone* zone = handler->keyToZone(k);
        // Comes before the undo step and the delete test: with a menu attached, a right click
        // opens it and never deletes.
        if (menu && (buttons & (VSTGUI::kRButton | kAppleKey))) {
            handler->keyClicked(k);
            invalidRect(size);
            CRect r = menu->getViewSize();
            r.moveTo(where.x, where.y);
            menu->setViewAndMouseSize(r);
            CPoint at = where;
            menu->showModal(kOTModalCloseOutside, &at, tag, nullptr, false);
            menu->setAdditionalID(k);
            return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        createUndo();
        if (zone && deleteEnabled &&
            ((buttons & VSTGUI::kRButton) || ((buttons & VSTGUI::kDoubleClick) && doubleClickDeletes))) {
            handler->remZone(zone);
            report(1.0f);
            setDirty();
            return VSTGUI::kMouseEventHandled;
        }
        if (zone)
            return grab(zone, k, buttons);
        if (buttons & VSTGUI::kLButton) {
            // The new zone is one key wide, so grab takes the key as an edge and the same drag
            // stretches the zone, unless Control is held.
            if (multiZone) {
                OTZone* created = handler->createZone(zoneType);
                if (created) {
                    created->setHiLoKey(k, k);
                    if (handler->addZone(created)) {
                        setDirty();
                        return grab(created, k, buttons);
                    }
                    delete created;  // refused: the audio side held on
                }
                setDirty();
            } else {
                OTZone* first = handler->IndexToZone(0);
                if (!first)
                    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
                // The only zone stretches to the pressed key, which becomes its edge: 40..50
                // pressed at 60 turns into 40..60, and the drag goes on resizing from there.
                if (k < first->lowKey)
                    first->setHiLoKey(k, first->highKey);
                else if (k > first->highKey)
                    first->setHiLoKey(first->lowKey, k);
                return grab(first, k, buttons);
            }
        }
    }
    // Reached with x outside the view only when hitTest accepts such points. The zone then
    // stretches to the first or last visible key; with offset 36 and 61 keys that is 36 or 96.
    if (!multiZone) {
        if (OTZone* first = handler->IndexToZone(0)) {
            if (where.x < size.left) {
                first->setHiLoKey(offset(), first->highKey);
                return grab(first, offset(), buttons);
            }
            if (where.x > size.right) {
                first->setHiLoKey(first->lowKey, offset() + numKeys - 1);
                return grab(first, offset() + numKeys - 1, buttons);
            }
        }
    }
    return VSTGUI::kMouseEventHandled;
}

// The dragged zone does not block itself, so it can shift by less than its own width.
bool OTZoneView::keysFree(int first, int last) const
{
    for (int key = first; key <= last; ++key) {
        OTZone* z = handler->keyToZone(key);
        if (z && z != dragZone)
            return false;
    }
    return true;
}

// Moves the low edge to k or leaves everything as it is; a refused step is not shortened to fit.
// Growing is refused if another zone holds a key on the way, except a pushed neighbour that keeps
// at least one key. Dragging 50..60 to 45 with Shift cuts a neighbour 40..49 to 40..44, while k =
// 40 is refused.
void OTZoneView::resizeLow(int k)
{
    const int low = dragZone->lowKey;
    OTZone* neighbour = handler->keyToZone(low - 1);
    if (neighbour == dragZone)
        neighbour = nullptr;
    // Empty when the zone shrinks, so shrinking is never refused.
    for (int key = k; key < low; ++key) {
        OTZone* z = handler->keyToZone(key);
        if (z && z != dragZone && !(pushNeighbours && z == neighbour && neighbour->lowKey < k))
            return;
    }
    // Also runs when the zone shrinks, so the neighbour follows and no gap opens. When the zone
    // grows, the neighbour gives up its keys first and the two never overlap.
    if (pushNeighbours && neighbour && neighbour->highKey != k - 1)
        neighbour->setHi(k - 1);
    if (k != low)
        dragZone->setLo(k);
}

// Mirror of resizeLow: with Shift, dragging 50..60 up to 65 cuts a neighbour 61..70 to 66..70, and
// k = 70 is refused because nothing would be left of it.
void OTZoneView::resizeHigh(int k)
{
    const int high = dragZone->highKey;
    OTZone* neighbour = handler->keyToZone(high + 1);
    if (neighbour == dragZone)
        neighbour = nullptr;
    for (int key = high + 1; key <= k; ++key) {
        OTZone* z = handler->keyToZone(key);
        if (z && z != dragZone && !(pushNeighbours && z == neighbour && neighbour->highKey > k))
            return;
    }
    if (pushNeighbours && neighbour && neighbour->lowKey != k + 1)
        neighbour->setLo(k + 1);
    if (k != high)
        dragZone->setHi(k);
}

CMouseEventResult OTZoneView::onMouseMoved(CPoint& where, const long& buttons)
{
    // Only x matters during a drag. Beyond the slots the zone keeps its last accepted range.
    const int slot = slotAt(where.x);
    if (slot < 0 || !dragZone || !handler)
        return VSTGUI::kMouseEventHandled;
    const int k = slot + offset();
    const int width = dragZone->highKey - dragZone->lowKey + 1;
    if (moveMode) {
        // Stored before the checks, so that drawing can show the ghost when the move is refused.
        moveKey = k;
        const int low = k - grabOffset;
        // maxKey is an exclusive limit, as the last key is low + width - 1. Only the target range
        // must be free, so a zone can jump over another one.
        if (low >= minKey && low + width <= maxKey && keysFree(low, low + width - 1))
            dragZone->setHiLoKey(low, low + width - 1);
    } else {
        // Swaps the dragged edge once the pointer passes the opposite one. This keeps k at or
        // below highKey for resizeLow and at or above lowKey for resizeHigh, so a range never
        // turns inside out.
        if (lowerHalf && k > dragZone->highKey)
            lowerHalf = false;
        else if (!lowerHalf && k < dragZone->lowKey)
            lowerHalf = true;
        if (lowerHalf)
            resizeLow(k);
        else
            resizeHigh(k);
    }
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTZoneView::onMouseUp(CPoint& where, const long& buttons)
{
    // Cleared before the report, so a listener that looks at the view finds the drag over.
    dragZone = nullptr;
    if (VSTGUI::CFrame* frame = getFrame())
        frame->setCursor(VSTGUI::CFrame::kCursorDefault);
    report(0.0f);
    hideInfo();
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

// Redraws only if a preview was showing; -1 in both fields means none.
void OTZoneView::clearPreview()
{
    if (previewLow >= 0 || previewHigh >= 0)
        invalidRect(size);
    previewLow = previewHigh = -1;
}

// Serves both hovering and the final drop. False means the item is of another kind or the pointer
// is outside; a key without a possible range still returns true.
bool OTZoneView::dropRequest(void** data, int type, int kind, CPoint& where, bool drop)
{
    if (kind != kOTZoneDragKind || !handler)
        return false;
    if (!size.pointInsideWithEdges(where) || size.width() <= 0 || size.height() <= 0) {
        clearPreview();
        return false;
    }
    const int k = static_cast<int>(numKeys * static_cast<double>(where.x - size.left) / static_cast<double>(size.width())) +
                  offset();
    int highest = 0;
    if (!handler->getPossibleRange(k, highest)) {
        clearPreview();
        return true;
    }
    // The pointer's height sets the zone's length: at mid-height rows is 6, so key 60 previews
    // 60..66, cut at highest. The top thirteenth of the view gives 12 or more and takes the whole
    // range.
    const int rows =
        static_cast<int>((1.0 - static_cast<double>(where.y - size.top) / static_cast<double>(size.height())) * 13);
    const int high = rows < 12 ? std::min(k + rows, highest) : highest;
    if (k != previewLow || high != previewHigh || type != previewType) {
        previewLow = k;
        previewHigh = high;
        previewType = type;
        invalidRect(size);
    }
    if (drop) {
        OTZone* zone = handler->createZone(type);
        if (zone) {
            // Uses the preview range just computed, so clearPreview has to come later.
            zone->setHiLoKey(previewLow, previewHigh);
            if (!handler->addZone(zone))
                delete zone;
        }
        clearPreview();
        setDirty();
    }
    return true;
}

void OTZoneView::update(CDrawContext* context)
{
    updateInfo();
    if (!handler)
        return;
    handler->tryCleanUp();
    const intptr_t ident = handler->getRedrawIdent();
    // This branch leaves redrawFlag alone, so a flag set at the same time causes another redraw at
    // the next idle.
    if (ident != redrawIdent) {
        redrawIdent = ident;
        setDirty();
    } else if (handler->redrawFlag.load()) {
        setDirty();
        handler->redrawFlag.store(0);
    }
}

void OTZoneView::valueChanged(CControl* sender)
{
    // Menu commands act on the value 1 only; other values just cause the redraw below.
    if (handler && sender->getValue() == 1.0f) {
        switch (sender->getTag()) {
        case kOTZoneViewClear:
            handler->clearZones(false);
            break;
        case kOTZoneViewCopy:
            handler->copyDimensional(0, 0);
            break;
        case kOTZoneViewPaste:
            handler->pasteDimensional(0, 0);
            break;
        default:
            break;
        }
    }
    setDirty();
    if (otFrame)
        otFrame->setDirty();
}

void OTZoneView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (pBackground)
        pBackground->draw(context, size);
    if (handler)
        zonedraw(context);
    setDirty(false);
}

// Paints in layers: zones in list order, then the ghost of a refused move, then the drop preview
// on top.
void OTZoneView::zonedraw(CDrawContext* context)
{
    const double w = keyWidth();
    const int first = offset();
    context->setFrameColor(VSTGUI::kBlackCColor);
    if (!zoneBitmap) {
        context->setFont(getFont(), getFontSize());
        context->setFontColor(VSTGUI::kBlackCColor);
    }
    const unsigned long n = handler->getNumZones();
    std::vector<OTZone*>* list = handler->getZones();
    // Count and list come from separate calls, so a list shorter than the count is not indexed.
    if (!list || list->size() < n) {
        setDirty();
        return;
    }
    const double frameHeight = static_cast<double>(size.height());
    // The bitmap is a column of frames, each as tall as the view: at height 20, frame 6 starts at
    // y 120. A bitmapAlpha of 0 means plain drawing, not an invisible zone.
    auto drawFrame = [&](const CRect& r, int frame) {
        const CPoint from(0, frame * frameHeight);
        if (bitmapAlpha == 0)
            zoneBitmap->draw(context, r, from);
        else
            zoneBitmap->drawAlphaBlend(context, r, from, static_cast<unsigned char>(bitmapAlpha & 0xFF));
    };
    for (unsigned long i = 0; i < n; ++i) {
        // Asked again before each zone; once locked, the remaining zones, the ghost and the
        // preview are left out of this pass.
        if (handler->isAudioLocked())
            return;
        OTZone* zone = (*list)[i];
        // A skipped zone still uses up its index, so labels and view offsets follow list
        // positions.
        if (zone->markedForRemoval.load())
            continue;
        if (drawZoneCallback) {
            drawZoneCallback(context, zone);
            continue;
        }
        const int relLo = zone->lowKey - first, relHi = zone->highKey - first;
        if (relHi < 0 || relLo >= numKeys)
            continue;
        // Cut to the view. With offset 36, zone 30..40 has relLo -6 and relHi 4 and runs from the
        // left edge to the end of slot 4; the + 1 is there because highKey is inclusive.
        CRect r(relLo < 0 ? size.left : size.left + static_cast<long>(relLo * w), size.top,
                relHi >= numKeys ? size.right : size.left + static_cast<long>((relHi + 1) * w), size.bottom);
        if (!zoneBitmap) {
            // Takes the middle key itself, not its slot, so scrolling does not recolour a zone:
            // 40..49 with 61 keys gives 45 / 61, about 0.74.
            const double f = (zone->lowKey + (zone->highKey - zone->lowKey + 1) / 2) / static_cast<double>(numKeys);
            context->setFillColor(VSTGUI::MakeCColor(rampChannel(lowColor.red, highColor.red, f),
                                                     rampChannel(lowColor.green, highColor.green, f),
                                                     rampChannel(lowColor.blue, highColor.blue, f), lowColor.alpha));
            context->fillRect(r);
            char text[32];
            std::snprintf(text, sizeof(text), "%zu", static_cast<size_t>(i));
            context->drawString(text, r);
        } else {
            // Each look has four frames: single key, left end, middle, right end. Offsets 1 and 2
            // add up to group 12, hence frames 12 to 15.
            const int group = 4 * (handler->getViewOffset(static_cast<int>(i)) + handler->getStateOffset());
            const int firstKey = relLo < 0 ? 0 : relLo;
            const int lastKey = relHi >= numKeys ? numKeys - 1 : relHi;
            for (int key = firstKey; key <= lastKey; ++key) {
                int frame = group + 2;
                if (firstKey == lastKey)
                    frame = group;
                else if (key == firstKey)
                    frame = group + (relLo < 0 ? 2 : 1);
                else if (key == lastKey)
                    frame = group + 3;
                // Ends where the next slot begins, so truncated widths leave no gaps between
                // pieces.
                drawFrame(CRect(slotLeft(key), size.top, slotLeft(key + 1), size.bottom), frame);
            }
            if (drawOverlayCallback)
                drawOverlayCallback(context, zone, CRect(slotLeft(firstKey), size.top, slotLeft(lastKey + 1), size.bottom),
                                    firstKey + first, lastKey - firstKey + 1);
        }
        if (drawFrames) {
            context->setFrameColor(frameColor);
            context->drawRect(r);
            context->setFrameColor(VSTGUI::kBlackCColor);
        }
    }
    // The ghost shows where a refused move wanted the zone.
    if (dragZone && moveMode && zoneBitmap && moveKey - grabOffset != dragZone->lowKey) {
        // Where the pointer wants the low key. The ghost uses the middle frame for each key, half
        // transparent; keys left of the view are skipped and the first one past the right side
        // ends the loop.
        const int wanted = moveKey - grabOffset;
        const int width = dragZone->highKey - dragZone->lowKey + 1;
        const int group = 4 * (handler->getViewOffset(static_cast<int>(handler->zoneToIndex(dragZone))) +
                               handler->getStateOffset());
        for (int key = wanted; key < wanted + width; ++key) {
            const int rel = key - first;
            if (rel >= numKeys)
                break;
            if (rel < 0)
                continue;
            const long left = wanted < minKey ? static_cast<long>(size.left) : slotLeft(rel);
            zoneBitmap->drawAlphaBlend(context, CRect(left, size.top, slotLeft(rel + 1), size.bottom),
                                       CPoint(0, (group + 2) * frameHeight), 128);
        }
    }
    if (previewLow >= 0 && previewHigh >= 0) {
        // With offset 36 and 10-pixel keys, preview 60..66 covers 240 to 310 from the left edge.
        const CRect r(size.left + static_cast<long>((previewLow - first) * w), size.top,
                      size.left + static_cast<long>((previewHigh + 1 - first) * w), size.bottom);
        context->setFillColor(VSTGUI::MakeCColor(255, 0, 0, 255));
        context->fillRect(r);
        if (const char* text = handler->getTypeString(previewType)) {
            // Set again here because with a zone bitmap the font was not set at the start.
            context->setFont(getFont(), getFontSize());
            context->setFontColor(VSTGUI::kBlackCColor);
            context->drawString(text, r, false, VSTGUI::kLeftText);
        }
    }
}

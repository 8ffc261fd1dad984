/*
 * Shows a scrolling list of rows, with an optional scroll bar, and reports the row the user
 * chooses. The position is kept as a fraction from 0 to 1, which is turned into a first row for
 * drawing and choosing. Drags, the wheel and inertia change that fraction and set the list's
 * redraw flag; the list then repaints its offscreen bitmap at the next draw and otherwise copies
 * the old one. A choice travels from the row area to the list, which records it and tells its own
 * listener. Code that changes entries or scroll directly has to set redraw as well, or the old
 * picture stays.
 */
#include "OTLib/views/OTListView.h"

#include <algorithm>
#include <cmath>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "corefoundation/CFRunLoop.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

// ---------------------------------------------------------------- row area

OTListViewDetail::OTListViewDetail(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
    // Assumes rows 16 pixels high until setEntryHeight works out the count for the real height.
    visibleRows = static_cast<std::uint64_t>(std::max(0L, static_cast<long>(size.height()) / 16));
}

OTListViewDetail::~OTListViewDetail() = default;

std::int64_t OTListViewDetail::nowMs()
{
    // The run loop's clock: injectable in tests, so intervals come from one time line.
    return static_cast<std::int64_t>(std::floor(CFAbsoluteTimeGetCurrent() * 1000.0));
}

void OTListViewDetail::setEntryHeight(unsigned long h)
{
    entryHeight = h;
    const long height = static_cast<long>(size.height());
    // Only whole rows count: 100 pixels hold 6 rows of 16. A row height of 0 gives 0 rows instead
    // of a division by zero.
    visibleRows = h > 0 && height > 0 ? static_cast<std::uint64_t>(height) / h : 0;
}

// Scroll 0 puts the first entry on top and 1 shows the last full window: with 30 entries and 10
// visible, 0.5 gives first row 10. A list shorter than the window starts at 0.
int OTListViewDetail::relToAbs(float rel) const
{
    const long n = count(), v = static_cast<long>(visibleRows);
    return n >= v ? static_cast<int>(static_cast<float>(n - v) * rel) : 0;
}

float OTListViewDetail::absToRel(int index) const
{
    // A list no longer than the window has one position only.
    const long diff = count() - static_cast<long>(visibleRows);
    // The small addition keeps relToAbs, which cuts off the fraction, from landing one row short:
    // with 30 entries and 10 visible, index 7 gives 0.3501, and 20 * 0.3501 = 7.002 is cut to 7.
    return diff > 0 ? static_cast<float>(index) / static_cast<float>(diff) + 0.0001f : 0.0f;
}

// Gives the row within the window, not the index in the list; callers add relToAbs(scroll) for
// that.
long OTListViewDetail::ypixtoindex(int y) const
{
    return entryHeight ? (y - static_cast<long>(size.top)) / static_cast<long>(entryHeight) : 0;
}

long OTListViewDetail::getVirtualHeight() { return count() * static_cast<long>(entryHeight); }

void OTListViewDetail::tell(const char* message)
{
    if (observer)
        observer->notify(this, message);
}

void OTListViewDetail::changed()
{
    // The container may be showing a kept bitmap, so marking this view dirty would not be enough
    // to bring up the new rows.
    if (container)
        container->redraw = true;
    setDirty(true);
}

// Callers make sure that entryHeight is not 0. The target stops at the last full window: with 30
// entries and 10 in view, 25 becomes 20, and a list shorter than the window stays at 0.
void OTListViewDetail::scrollToFirst(long newFirst)
{
    const long rowsInView = static_cast<long>(size.height()) / static_cast<long>(entryHeight);
    newFirst = std::max(0L, std::min(newFirst, count() - rowsInView));
    scroll = std::clamp(absToRel(static_cast<int>(newFirst)), 0.0f, 1.0f);
    changed();
}

void OTListViewDetail::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || entryHeight == 0)
        return;
    // In the list's offscreen bitmap the rows start at 0,0; drawn directly they start at the
    // view's own place.
    const CRect area = (flags & kOwnCoordinates) ? CRect(0, 0, size.width(), size.height()) : size;
    const long first = relToAbs(scroll);
    // With kDrawEmptyRows the rows run on to the end of the window, past the last entry if need
    // be.
    const long last = (flags & kDrawEmptyRows) ? first + static_cast<long>(visibleRows) - 1 : count() - 1;
    if (!drawRowCallback && !pictureFont) {
        context->setFont(font ? font : kSystemFont, fontSize);
        context->setFontColor(textColor);
    }
    const long h = static_cast<long>(entryHeight);
    long top = static_cast<long>(area.top);
    // A row that would be cut off at the bottom is not drawn at all.
    for (long i = first; i <= last && top + h <= area.bottom; ++i, top += h) {
        const CRect row(area.left, top, area.right, top + h);
        const bool inList = i < count();
        // The callback takes precedence over the picture font and plain text, and it alone is
        // given rows past the end of the list.
        if (drawRowCallback) {
            std::int32_t rowFlags = 0;
            if (i == first)
                rowFlags |= kRowFirst;
            // The last row is also the one after which no whole row fits: in 50 pixels with
            // 16-pixel rows, the row at 32 gets the flag because 32 + 32 is more than 50.
            if (i == last || top + 2 * h > area.bottom)
                rowFlags |= kRowLast;
            if (!inList)
                rowFlags |= kRowEmpty;
            if (hoverRow >= 0 && i - first == hoverRow)
                rowFlags |= kRowHover;
            drawRowCallback(context, row, inList ? entries[i].c_str() : "empty", i, &rowFlags, callbackData);
        } else if (!inList) {
            continue;
        } else if (pictureFont) {
            pictureFont->draw(context, row, entries[i].c_str(), 0, false, 1);
        } else {
            context->drawStringUTF8(entries[i].c_str(), row, kCenterText, true);
        }
    }
}

CMouseEventResult OTListViewDetail::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !mouseableArea.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    lastTime = pressTime = nowMs();
    velocity = 0.0f;
    lastY = static_cast<std::int32_t>(where.y);
    // Kept as a row within the window, so it has to be added to the first visible row to name an
    // entry.
    pressedRow = static_cast<std::int32_t>(ypixtoindex(static_cast<int>(where.y)));
    if (entryHeight > 0 && pressedRow >= 0 && pressedRow < count()) {
        // A new press counts as a click until a drag scrolls the list, which sets this flag again
        // and stops the release from choosing.
        flags &= ~kScrolledPress;
        flags |= kPressing;
        tell("onMouseDown");
        if (flags & kChooseOnPress) {
            setValue(static_cast<float>(relToAbs(scroll) + pressedRow));
            if (listener)
                listener->valueChanged(this);
        }
        rightPress = (buttons & (kRButton | kApple)) != 0;
    }
    return kMouseEventHandled;
}

CMouseEventResult OTListViewDetail::onMouseMoved(CPoint& where, const long&)
{
    if (!isVisible() || !getMouseEnabled() || !(flags & kPressing) || entryHeight == 0)
        return kMouseEventHandled;
    const int y = static_cast<int>(where.y);
    dragRow = static_cast<std::int32_t>(ypixtoindex(y));
    tell("onMouseMoved");
    if (dragRow != pressedRow && (flags & kDragScrolls)) {
        // A list that fits has nothing to scroll. Leaving here keeps pressedRow and the click
        // intact, so returning to the pressed row before the release still chooses it.
        if (getVirtualHeight() < static_cast<long>(size.height()))
            return kMouseEventHandled;
        // The rows follow the mouse: dragging from row 5 to row 3 moves the first row 2 further
        // down the list. pressedRow then takes the new row, so that each row crossed is counted
        // once.
        const long difference = pressedRow - dragRow;
        pressedRow = dragRow;
        flags |= kScrolledPress;
        scrollToFirst(relToAbs(scroll) + difference);
    }
    if ((flags & kInertia) && (flags & kScrolledPress)) {
        const std::int64_t now = nowMs();
        if (y == lastY) {
            velocity = 0.0f;
        } else if (now > lastTime) {
            // Two events in one millisecond (or a clock that went back) give no interval to
            // measure a speed over: the speed stays as it was.
            const float measured = static_cast<float>(lastY - y) * 1000.0f / static_cast<float>(now - lastTime);
            // Averages the new speed with the old one to even out jumps: 6 pixels up in 20 ms
            // measure 300 pixels per second, which from rest and with a factor of 1 gives 150.
            // Upward movement is positive, as it raises the scroll position.
            velocity = std::clamp((measured + velocity) * 0.5f * mouseAccFactor, -500.0f, 500.0f);
        }
        lastY = y;
        lastTime = now;
    }
    return kMouseEventHandled;
}

CMouseEventResult OTListViewDetail::onMouseUp(CPoint& where, const long&)
{
    if (isVisible() && (flags & kPressing) && getMouseEnabled() && !(flags & kScrolledPress)) {
        tell("onMouseUp");
        // A click chooses only if it ends on the row where it began and inside the mouseable area.
        if (ypixtoindex(static_cast<int>(where.y)) == pressedRow && mouseableArea.pointInsideWithEdges(where)) {
            setValue(static_cast<float>(relToAbs(scroll) + pressedRow));
            if (listener)
                listener->valueChanged(this);
            // Cleared after the listener was told, so that the listener can still see which kind
            // of press made the choice.
            rightPress = false;
        }
    }
    // Inertia starts only if the release comes at the height of the last move.
    if ((flags & kInertia) && (flags & kScrolledPress) && static_cast<std::int32_t>(where.y) == lastY) {
        const std::int64_t t = nowMs() - lastTime;
        // The longer the mouse rested before the release, the less speed is left, down to none at
        // 500 ms: a velocity of 400 after 100 ms becomes 0.12 * 400 = 48.
        velocity = t < 500 ? (0.15f - 0.0003f * static_cast<float>(t)) * velocity : 0.0f;
        // Drags shorter than 50 ms and speeds below 10 do not set the list rolling.
        if (lastTime - pressTime < 50 || std::fabs(velocity) < 10.0f)
            velocity = 0.0f;
        else
            velocity = std::clamp(velocity, -500.0f, 500.0f);
    }
    flags &= ~kPressing;
    return kMouseEventHandled;
}

bool OTListViewDetail::onWheel(const CPoint&, const float& distance, const long& buttons)
{
    if (!isVisible())
        return false;
    if (entryHeight > 0 && count() > 0 && getVirtualHeight() >= static_cast<long>(size.height())) {
        const float step = (buttons & kShift) ? 20.0f : 1.0f;
        // A positive distance moves towards the start of the list, by 20 rows per unit instead of
        // 1 while shift is held.
        scrollToFirst(static_cast<long>(static_cast<float>(relToAbs(scroll)) - step * distance));
    }
    return true;
}

void OTListViewDetail::update(CDrawContext* context)
{
    if ((flags & kTrackHover) && isVisible() && otFrame && entryHeight > 0) {
        CPoint mouse;
        const bool inside = otFrame->getCurrentMouseLocation(mouse) && size.pointInside(mouse);
        // The hovered row is also counted within the window, and -1 means the mouse is elsewhere.
        // Only a change of row asks for a repaint.
        const std::int32_t row = inside ? static_cast<std::int32_t>(ypixtoindex(static_cast<int>(mouse.y))) : -1;
        if (row != hoverRow) {
            hoverRow = row;
            changed();
        }
    }
    if ((flags & kInertia) && !(flags & kPressing) && velocity != 0.0f) {
        const std::int64_t now = nowMs();
        const std::int64_t t = now - lastTime;
        lastTime = now;
        const long height = getVirtualHeight();
        if (height > 0 && t > 0)
            scroll = std::clamp(scroll + static_cast<float>(t) * 0.01f * velocity / static_cast<float>(height), 0.0f, 1.0f);
        changed();
        // The speed falls by a fifth at each update, whatever time has passed, and stops below 3:
        // from 48 that takes 13 updates.
        velocity *= 0.8f;
        if (std::fabs(velocity) < 3.0f)
            velocity = 0.0f;
    }
    OTControl::update(context);
}

// ---------------------------------------------------------------- list

OTListView::OTListView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noScrollBar,
                       int scrollBarWidth)
    : OTViewContainer(size, listener, static_cast<int>(tag), frame)
{
    const long w = static_cast<long>(size.width()), h = static_cast<long>(size.height());
    if (!noScrollBar) {
        // Tag 0 marks the row area and tag 1 the scroll bar; valueChanged tells a choice from a
        // scroll by them.
        detail = new OTListViewDetail(CRect(0, 0, w - scrollBarWidth, h), this, 0, frame);
        addControl(detail, 0, 0);
        scrollBar = new OTScrollbarX(CRect(0, 0, scrollBarWidth, h), this, 1, frame, detail->scroll, detail->scroll);
        addControl(scrollBar, static_cast<int>(w - scrollBarWidth), 0);
        scrollBar->attachedControl = detail;
    } else {
        detail = new OTListViewDetail(CRect(0, 0, w, h), this, 0, frame);
        addControl(detail, 0, 0);
    }
    detail->container = this;
    detail->flags |= OTListViewDetail::kOwnCoordinates;
}

OTListView::~OTListView() = default;

// The row area's coordinates have to change together with the drawing target, or the rows would be
// painted at the wrong place.
void OTListView::setUseOffscreen(bool on)
{
    useOffscreen = on;
    if (on)
        detail->flags |= OTListViewDetail::kOwnCoordinates;
    else
        detail->flags &= ~OTListViewDetail::kOwnCoordinates;
}

void OTListView::setMouseAccFactor(float f) { detail->mouseAccFactor = f; }

// Drawing and mouse area are set to the same rectangle, so that the hit test matches the rows on
// show.
void OTListView::placeDetail(long rightInset)
{
    CRect r(size.left, size.top, size.right - rightInset, size.bottom);
    detail->setViewSize(r, true);
    detail->setMouseableArea(r);
}

void OTListView::setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom)
{
    if (scrollBar) {
        scrollBar->topPiece = top;
        scrollBar->middlePiece = middle;
        scrollBar->bottomPiece = bottom;
        CRect bar(size.right - width, size.top, size.right, size.bottom);
        scrollBar->setViewSize(bar, true);
        // The margins widen only the area that takes the mouse, not the bar that is drawn.
        bar.left -= scrollBarMarginLeft;
        bar.right += scrollBarMarginRight;
        scrollBar->setMouseableArea(bar);
    }
    placeDetail(static_cast<long>(width));
    redraw = true;
}

void OTListView::checkScrollbarVisibility()
{
    if (!scrollBar)
        return;
    // The bar is shown when there are more entries than whole rows in view, or at all times with
    // kAlwaysScrollBar.
    const bool wanted = (detail->flags & OTListViewDetail::kAlwaysScrollBar) ||
                        detail->entries.size() > static_cast<size_t>(detail->visibleRows);
    if (wanted == scrollBar->getVisibleFlag())
        return;
    scrollBar->setVisible(wanted);
    if (wanted) {
        placeDetail(static_cast<long>(scrollBar->getViewSize().width()));
    } else {
        // Without a bar the list goes back to its start, and the rows take over the full width.
        detail->scroll = 0.0f;
        placeDetail(0);
    }
    redraw = true;
    setDirty(true);
}

void OTListView::moveScrollToIndex(int index)
{
    // A hidden bar is taken to mean that all rows fit, so there is nowhere to scroll.
    if (scrollBar && !scrollBar->getVisibleFlag())
        return;
    // Stops any inertia, which would otherwise carry the list away from the requested row.
    detail->velocity = 0.0f;
    const int first = detail->relToAbs(detail->scroll);
    // An index already in view does not move the list; one outside becomes the first row, or as
    // near to it as the end of the list allows.
    if (index >= first && index < first + static_cast<int>(detail->visibleRows))
        return;
    detail->scroll = std::min(detail->absToRel(index), 1.0f);
    redraw = true;
    setDirty(true);
}

void OTListView::setViewAndMouseSize(CRect rect)
{
    CRect r(rect);
    setMouseableArea(r);
    setViewSize(r, true);
    // The rows give up a fixed 20 pixels on the right, not the width of the scroll bar.
    CRect rows(rect.left, rect.top, rect.right - 20, rect.bottom);
    detail->setViewSize(rows, true);
    detail->setMouseableArea(rows);
    redraw = true;
}

void OTListView::valueChanged(CControl* sender)
{
    redraw = true;
    // Both children report here, and either one calls for a repaint, but only the row area's value
    // is a selection. Choosing the same row again is reported too, and previousSelected then
    // equals selected.
    if (sender && sender->getTag() == 0) {
        previousSelected = selected;
        selected = static_cast<std::int32_t>(sender->getValue());
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
}

void OTListView::drawTrack(CDrawContext* context, long originX, long originY)
{
    const long width = static_cast<long>(size.width()), height = static_cast<long>(size.height());
    const long x = originX + width - trackInset;
    // A single track bitmap takes precedence over the three pieces, and without it the pieces are
    // drawn only if there is a top one.
    if (trackBitmap) {
        trackBitmap->draw(context, CRect(x, originY, x + static_cast<long>(trackBitmap->getWidth()), originY + height));
    } else if (trackTopBitmap) {
        const long topW = static_cast<long>(trackTopBitmap->getWidth());
        const long topH = static_cast<long>(trackTopBitmap->getHeight());
        const long bottomH = trackBottomBitmap ? static_cast<long>(trackBottomBitmap->getHeight()) : 0;
        trackTopBitmap->draw(context, CRect(x, originY, x + topW, originY + topH));
        const long midH = trackMiddleBitmap ? static_cast<long>(trackMiddleBitmap->getHeight()) : 0;
        // A middle piece of height 0 would never advance y, and the loop would not end.
        if (midH > 0)
            for (long y = topH; y + midH < height - bottomH; y += midH)
                trackMiddleBitmap->draw(context, CRect(x, originY + y, x + topW, originY + y + midH));
        if (trackBottomBitmap)
            trackBottomBitmap->draw(context, CRect(x, originY + height - bottomH, x + topW, originY + height));
    }
}

void OTListView::drawList(CDrawContext* context)
{
    detail->draw(context);
    if (!scrollBar || !scrollBar->getVisibleFlag())
        return;
    const bool own = (detail->flags & OTListViewDetail::kOwnCoordinates) != 0;
    // The track goes under the bar, so it is drawn first, at the origin that suits the drawing
    // target.
    drawTrack(context, own ? 0 : static_cast<long>(size.left), own ? 0 : static_cast<long>(size.top));
    if (!own) {
        scrollBar->draw(context);
        return;
    }
    const CRect kept = scrollBar->getViewSize();
    // The bar's rectangle is moved to the bitmap's coordinates for the drawing and put back
    // afterwards: in a list that starts at x = 100, a bar from 280 to 290 is drawn from 180 to
    // 190.
    CRect moved(kept.left - size.left, 0, kept.right - size.left, kept.height());
    scrollBar->setViewSize(moved, false);
    scrollBar->draw(context);
    CRect back(kept);
    scrollBar->setViewSize(back, false);
}

// Repaints the kept bitmap when redraw is set or the view's size has changed; otherwise the
// picture from the last time is reused.
void OTListView::refreshOffscreen()
{
    const long w = static_cast<long>(size.width()), h = static_cast<long>(size.height());
    if (offscreen && !redraw && w == offscreenWidth && h == offscreenHeight)
        return;
    if (!offscreen || w != offscreenWidth || h != offscreenHeight) {
        // The bitmap has a fixed size, so a resized view needs a new one.
        delete offscreen;
        offscreen = new COffscreenContext(otFrame, w, h, backColor);
        offscreenWidth = w;
        offscreenHeight = h;
    }
    const CRect all(0, 0, w, h);
    // The whole bitmap is covered before the rows are drawn, so nothing of the previous scroll
    // position shows between or below them.
    if ((style & kStyleBitmap) && pBackground) {
        pBackground->draw(offscreen, all, CPoint(0, 0));
    } else {
        offscreen->setFillColor(backColor);
        offscreen->fillRect(all);
    }
    drawList(offscreen);
    redraw = false;
}

void OTListView::draw(CDrawContext* context) { drawRect(context, size); }

void OTListView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !context)
        return;
    if (!useOffscreen) {
        drawList(context);
    } else {
        refreshOffscreen();
        CRect part(updateRect);
        // Only the part of the update that lies within the view is copied, and its offset from the
        // view's corner gives the source: an update starting at x = 130 in a view at 100 reads
        // from 30.
        part.bound(size);
        if (part.width() > 0 && part.height() > 0)
            offscreen->copyFrom(context, part, CPoint(part.left - size.left, part.top - size.top));
    }
    setDirty(false);
}

void OTListView::update(CDrawContext* context)
{
    if (isVisible())
        OTViewContainer::update(context);
}

/*
 * Shows a table's entries as a curve, bars, bitmap frames or an anti-aliased graph and turns mouse
 * and wheel input into edits of them. Flag bits on the table choose the layout, the drawing style
 * and the input accepted. At idle, update compares the table with what was last seen and marks the
 * view dirty; draw then sets the view's lock bit, backs off if the table is busy, and paints. A
 * press picks a drag mode that later moves carry on. Pixels and entries are converted through
 * shared zoom and scroll fields, so drawing and editing must use the same formulas.
 */
#include "OTLib/views/OTTableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/gui/OTColours.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTTable.h"
#include "OTLib/views/OTViewInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"

namespace {

float frac(float v)
{
    return v - std::floor(v);
}

}  // namespace

OTTableView::OTTableView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, bool layoutFlag)
    : OTControl(size, listener, tag, frame), bufferDraw(size), graphRect(size), layoutSeen(layoutFlag)
{
    setDirty(true);
    // setViewSize takes its rectangle by non-const reference and writes the view's own size
    // through the base class, so a copy is passed instead of the member.
    CRect r = size;
    OTTableView::setViewSize(r, true);
}

// The sub controls and the backup table are owned by the view and end with it. The shown table,
// the reference table and the menu are left alone.
OTTableView::~OTTableView()
{
    for (OTControl*& c : subControls) {
        delete c;
        c = nullptr;
    }
    delete backupTable;
}

// Gives 0 without a table, so every flag test then fails by itself. Callers that test several
// flags keep the result in a local, so one pass works on one state even if another thread changes
// the bits meanwhile.
std::uint32_t OTTableView::tableFlags() const
{
    return table ? table->flags.load(std::memory_order_acquire) : 0;
}

// ---------------------------------------------------------------- binding and layout

void OTTableView::setTable(OTTable* t)
{
    table = t;
    // The ruler and loop bar depend on the table's flags, so a new table needs a new layout even
    // at the same size. A null table leaves the whole rectangle to the graph.
    CRect r = size;
    setViewSize(r, true);
    // The snapshot that update compares against gets its size here, and only for a table that asks
    // to be watched at this moment.
    if (table && (tableFlags() & kWatchValues))
        valueSnapshot.resize(static_cast<unsigned long>(table->size));
}

// Cuts the ruler off the top and the loop bar off the bottom and gives the rest to the graph and
// its buffer. With a view from 0 to 100 and a loop bar of 10, the ruler takes 0 to 8, the graph 8
// to 90 and the bar 90 to 100.
void OTTableView::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    setDirty(true);
    graphRect = rect;
    if (table) {
        const std::uint32_t f = tableFlags();
        if (f & kRuler) {
            rulerRect = CRect(graphRect.left, graphRect.top, graphRect.right, graphRect.top + 8);
            graphRect.top += 8;
            if (hasSideButton)
                buttonRect = CRect(graphRect.right + 2, rulerRect.top, graphRect.right + 12, rulerRect.bottom);
        }
        if (f & kLoopBar) {
            const CCoord h = table->loopBarHeight;
            const CCoord oldBottom = graphRect.bottom;
            if (h < 1) {
                // A non-positive height would lift the graph's bottom below itself: the two
                // bottoms change places instead.
                loopRect = CRect(graphRect.left, oldBottom, graphRect.right, oldBottom - h);
            } else {
                graphRect.bottom -= h;
                loopRect = CRect(graphRect.left, graphRect.bottom, graphRect.right, oldBottom);
            }
            if (loopRect.left > loopRect.right)
                std::swap(loopRect.left, loopRect.right);
        }
    }
    // Comes last because the buffer must match the graph after both cuts, not the whole view.
    bufferDraw.setSize(graphRect);
}

std::int32_t OTTableView::getOptimalWidth() const
{
    if (!table || table->size == 0)
        return 0;
    const std::uint64_t n = table->size;
    const std::uint64_t w = static_cast<std::uint64_t>(size.width());
    return static_cast<std::int32_t>(3 * (n * ((w - 3 * n + 1) / n) + n - 1) + 2);
}

// ---------------------------------------------------------------- mapping

void OTTableView::visibleWindow(std::uint64_t n, float& visible, float& first) const
{
    visible = std::floor((1.0f - zoomX) * static_cast<float>(n));
    first = (static_cast<float>(n) - visible) * scrollX;
}

// Gives a fractional entry position, which callers floor or truncate to an index. Points left of
// the graph give 0 and points right of it the last index, so a drag that leaves the sides still
// hits an entry.
float OTTableView::recttotablex(int x) const
{
    if (!table || table->size == 0)
        return 0.0f;
    const std::uint64_t n = table->size;
    const CCoord L = graphRect.left, R = graphRect.right;
    if (x < L)
        return 0.0f;
    if (x > R)
        return static_cast<float>(n - 1);
    if (R <= L)
        return 0.0f;
    // Fixed-width bars are drawn without zoom or scroll, so their mapping leaves both out: with 16
    // entries on 160 pixels, 40 pixels in is entry 4.
    const std::uint32_t f = tableFlags();
    if ((f & kFixedWidth) && !(f & kCurve))
        return static_cast<float>(n) * static_cast<float>(x - L) / static_cast<float>(R - L);
    float visible, first;
    visibleWindow(n, visible, first);
    return static_cast<float>(x - L) * visible / static_cast<float>(R - L) + first;
}

// The inverse of valueToPixel; change both together, or an edited entry will not land under the
// mouse. Above the graph the result is 1 and below it 0, whatever the zoom.
float OTTableView::recttotabley(int y) const
{
    if (!table)
        return 0.0f;
    const CCoord T = graphRect.top, B = graphRect.bottom;
    if (y > B)
        return 0.0f;
    if (y < T)
        return 1.0f;
    const float h = static_cast<float>(B - T);
    if (h <= 0.0f)
        return 0.0f;
    // The magnification k runs from 1 to 6 as zoomY runs from 0 to 1. With a height of 100 and
    // zoomY 0.2, k is 2: the middle row gives 0.25 at scrollY 1 and 0.75 at scrollY 0.
    const float k = 5.0f * zoomY + 1.0f;
    return (static_cast<float>(B - y) + (k * h - h) * (1.0f - scrollY)) / (k * h);
}

CCoord OTTableView::valueToPixel(float relative) const
{
    const float h = static_cast<float>(graphRect.height());
    const float k = 5.0f * zoomY + 1.0f;
    // Values scrolled out of sight are held at the graph's edge, so lines to them run along the
    // border instead of leaving the graph. Height 100, k 2, scrollY 0 and value 0.75 give 150 -
    // 100 = 50 pixels above the bottom.
    const float above = std::clamp(k * h * relative - (k - 1.0f) * h * (1.0f - scrollY), 0.0f, std::max(h, 0.0f));
    return graphRect.bottom - static_cast<CCoord>(above);
}

// ---------------------------------------------------------------- idle poll

void OTTableView::update(CDrawContext* context)
{
    // A hidden view keeps its info display going but leaves the remembered values untouched, so
    // changes made meanwhile are found on the first pass after it is shown again.
    if (!isVisible()) {
        updateInfo();
        return;
    }
    const std::uint32_t f = tableFlags();
    // layoutSeen holds the opposite of the table's toggle bit once a layout is done. When the two
    // are equal the table has flipped its bit: the layout is redone and layoutSeen flipped, which
    // keeps this quiet until the next flip.
    if (table && ((f & kLayoutToggle) != 0) == layoutSeen) {
        layoutSeen = !layoutSeen;
        CRect r = size;
        setViewSize(r, true);
    }
    for (OTControl* c : subControls)
        if (c)
            c->update(context);
    if (table && (f & kShowPosition) && table->readPosition != positionSeen) {
        positionSeen = table->readPosition;
        if (f & kAntiAliased)
            updateGraphBuffer();
        setDirty(true);
    }
    // The glide shapes the ramps that updateGraphBuffer builds, so a new value needs a rebuild and
    // not just a repaint.
    if (glideSource && *glideSource != glide) {
        glide = *glideSource;
        if (f & kAntiAliased)
            updateGraphBuffer();
        setDirty(true);
    }
    if (table) {
        const auto y = static_cast<std::int64_t>(table->getYChange());
        // Compares for difference, not for growth, so a counter that wraps or is reset still
        // triggers a repaint.
        if (y != yChangeSeen) {
            yChangeSeen = y;
            setDirty(true);
        }
    }
    updateInfo();
    // Finds changes made by others by comparing with a private copy. The smaller of the two sizes
    // bounds the loop, since the table may have been resized after the copy was. The loop runs to
    // the end even after a difference, so one rebuild covers all changes of this pass.
    if (table && (f & kWatchValues) && !(f & kBusy) && table->values) {
        // Read the entries directly: the table's indexed read would move its read position.
        const std::uint64_t count = std::min<std::uint64_t>(valueSnapshot.size, table->size);
        bool changed = false;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (valueSnapshot.data[i] != table->values[i]) {
                valueSnapshot.data[i] = table->values[i];
                changed = true;
            }
        }
        if (changed) {
            if (f & kAntiAliased)
                updateGraphBuffer();
            setDirty(true);
        }
    }
}

// ---------------------------------------------------------------- lock

bool OTTableView::aquirelock()
{
    if (!table)
        return false;
    const std::uint32_t old = table->flags.fetch_or(kViewLock);
    if (old & kBusy) {
        table->flags.fetch_and(~kViewLock);
        return false;
    }
    return true;
}

void OTTableView::releaseLock()
{
    if (table)
        table->flags.fetch_and(~kViewLock);
}

// ---------------------------------------------------------------- drawing

void OTTableView::draw(CDrawContext* context)
{
    if (!isVisible() || !table || !context)
        return;
    if (!aquirelock())
        return;  // stays dirty: the next idle tries again
    // An empty table has nothing to draw and would divide by zero further on. The lock must be
    // given back on this path too.
    if (table->size == 0) {
        releaseLock();
        setDirty(false);
        return;
    }
    // Brings the layout and the remembered values up to date before the first painting. It must
    // precede the reading of the flags and rectangles below, since update may lay the view out
    // again.
    if (firstDraw) {
        update(nullptr);
        firstDraw = false;
    }
    const std::uint32_t f = tableFlags();
    // The anti-aliased graph goes before entry bitmaps, and both go before line drawing. The first
    // two skip the background, guide lines, grid, ruler and loop bar, which belong to the last
    // branch.
    if (f & kAntiAliased) {
        drawAntiAliased(context);
    } else if (entryBitmap) {
        drawBitmapEntries(context);
    } else {
        if (!(f & kNoBackground)) {
            context->setFillColor(backgroundColor);
            if (backgroundBitmap)
                backgroundBitmap->draw(context, size, CPoint(0, 0));
            else
                context->fillRect(CRect(size.left + 1, size.top + 1, size.right, size.bottom));
        }
        if (f & kSideButton) {
            context->drawRect(buttonRect, VSTGUI::kDrawStroked);
            const CCoord mid = (buttonRect.top + buttonRect.bottom) / 2;
            context->drawLine(CPoint(buttonRect.left + 1, mid), CPoint(buttonRect.right - 1, mid));
        }
        // The guide lines need their value as a share of the range, so an empty range is left out
        // to avoid dividing by zero. With min -12 and max 36 the zero line lies at 12 / 48 = 0.25;
        // if zero is outside the range, it is held at an edge.
        const float range = std::fabs(table->max - table->min);
        if (showZeroLine && range > 0.0f)
            drawGuideLine(context, clip01(-table->min / range));
        if (showDefaultLine && range > 0.0f)
            drawGuideLine(context, clip01((table->defaultValue - table->min) / range));
        if (referenceTable)
            drawReference(context);
        context->setLineWidth(2);
        context->setFrameColor(curveColor);
        // Stays -1 unless drawCurve finds the read position in sight. The cursor is drawn at the
        // very end so that grid and columns cannot cover it.
        long cursorColumn = -1;
        if (f & kCurve)
            drawCurve(context, cursorColumn);
        else
            drawBars(context);
        if (f & kBeats)
            drawBeatGrid(context);
        if (f & kRuler)
            drawRuler(context);
        if (f & kLoopBar) {
            // The loop range is spread over the bar's full width without zoom: with 16 entries on
            // 320 pixels, a loop from 4 to 8 fills pixels 80 to 160.
            const float n = static_cast<float>(table->size);
            const float width = static_cast<float>(loopRect.width());
            context->setFillColor(markColor);
            context->setFrameColor(markColor);
            context->fillRect(CRect(loopRect.left + static_cast<CCoord>(std::floor(table->loopStart / n * width)),
                                    loopRect.top,
                                    loopRect.left + static_cast<CCoord>(std::floor(table->loopEnd / n * width)),
                                    loopRect.bottom));
        }
        // A position of 0 matches both the first and the second column, and the later match wins
        // in drawCurve; this moves the cursor back to the left edge.
        if (cursorColumn >= 0) {
            if (cursorColumn == graphRect.left + 1 && table->readPosition == 0.0f)
                cursorColumn = graphRect.left;
            context->setLineWidth(1);
            context->setLineStyle(VSTGUI::kLineSolid);
            context->setFrameColor(markColor);
            context->drawLine(CPoint(cursorColumn, graphRect.top + 1), CPoint(cursorColumn, graphRect.bottom - 1));
        }
    }
    releaseLock();
    setDirty(false);
}

void OTTableView::drawGuideLine(CDrawContext* context, float relative)
{
    context->setLineWidth(1);
    context->setFrameColor(gridColor);
    const CCoord y = valueToPixel(relative);
    context->drawLine(CPoint(graphRect.left, y), CPoint(graphRect.right, y));
}

// The window is computed from the reference table's own size, so a reference of another length
// still spans the same width as the shown curve.
void OTTableView::drawReference(CDrawContext* context)
{
    const CCoord L = graphRect.left, R = graphRect.right;
    if (R <= L || referenceTable->size == 0)
        return;
    context->setLineWidth(1);
    context->setFrameColor(gridColor);
    float visible, first;
    visibleWindow(referenceTable->size, visible, first);
    const float step = visible / static_cast<float>(R - L);
    for (CCoord x = L; x < R; ++x) {
        const CPoint p(x, valueToPixel(referenceTable->getValueRelative(first + static_cast<float>(x - L) * step)));
        if (x == L)
            context->moveTo(p);
        else
            context->lineTo(p);
    }
}

// Samples the table once per column through the zoom window: 64 entries on 256 pixels are read
// every 0.25 entries. The column nearest the read position is handed back through cursorColumn,
// which keeps its value when none matches.
void OTTableView::drawCurve(CDrawContext* context, long& cursorColumn)
{
    const CCoord L = graphRect.left, R = graphRect.right, B = graphRect.bottom;
    if (R <= L)
        return;
    const std::uint32_t f = tableFlags();
    float visible, first;
    visibleWindow(table->size, visible, first);
    const float step = visible / static_cast<float>(R - L);
    // Read once, so the cursor search compares all columns with the same position even if playback
    // moves on while drawing.
    const float position = table->readPosition;
    for (CCoord x = L; x < R; ++x) {
        const float at = first + static_cast<float>(x - L) * step;
        const CPoint p(x, valueToPixel(table->getValueRelative(at)));
        if (x == L)
            context->moveTo(p);
        else
            context->lineTo(p);
        if ((f & kShowPosition) && std::fabs(at - position) <= step)
            cursorColumn = x;
        // The line down to the bottom moves the pen, so it is put back on the curve; without that
        // the next segment would start at the bottom.
        if (f & kCurveColumns) {
            context->lineTo(CPoint(x, B));
            context->moveTo(p);
        }
    }
}

void OTTableView::drawBars(CDrawContext* context)
{
    const std::uint32_t f = tableFlags();
    const long n = static_cast<long>(table->size);
    const CCoord L = graphRect.left, B = graphRect.bottom;
    const long w = graphRect.right - L, h = graphRect.height();
    context->setLineWidth(1);
    context->setLineStyle((f & kDashed) ? VSTGUI::kLineOnOffDash : VSTGUI::kLineSolid);
    context->setFillColor(curveColor);
    context->setFrameColor(barFrameColor);
    // Whole pixels only: 16 entries on 200 pixels give bars of 10 with gaps of 2 when beats are
    // shown, else bars of 11 with gaps of 1. Both make a pitch of 12, and the 8 pixels left over
    // stay empty at the right.
    const long barWidth = (f & kBeats) ? (w - 2 * n + 2) / n : w / n - 1;
    const long pitch = barWidth + ((f & kBeats) ? 2 : 1);
    // Taken before the loop so that at most one bar is marked as current, even if the position
    // changes during the drawing.
    const long current = static_cast<long>(table->readPosition);
    CCoord previousTop = B;
    for (long i = 0; i < n; ++i) {
        const CCoord x = L + 1 + i * pitch;
        const float v = table->getValueRelative(static_cast<unsigned long>(i));
        const CCoord height = static_cast<CCoord>(std::floor(v * static_cast<float>(h - 1)));
        if (f & kShowPosition)
            context->setFillColor(i == current ? curveColor : markColor);
        // Bipolar bars grow from the middle, and min and max keep the rectangle upright on either
        // side. With a height of 100, a value of 0.75 gives 74 pixels, so the bar runs from 74
        // down to 50 above the bottom.
        if (f & kBipolar) {
            const CCoord centre = B - h / 2, top = B - height;
            context->fillRect(CRect(x, std::min(centre, top), x + barWidth, std::max(centre, top)));
        } else if (height > 0) {
            const CRect bar(x, B - height, x + barWidth, B);
            if (barBitmap) {
                if (f & kTransparentBars)
                    barBitmap->drawTransparent(context, bar, CPoint(0, 0));
                else
                    barBitmap->draw(context, bar, CPoint(0, 0));
            } else {
                context->fillRect(CRect(x, B - height, x + barWidth + 1, B));
            }
        }
        // Joins neighbouring tops with a vertical line at the bar's left edge. The first bar has
        // no neighbour, and previousTop must be renewed after this line, not before.
        if ((f & kConnectSteps) && !(f & kBipolar) && i > 0)
            context->drawLine(CPoint(x, previousTop), CPoint(x, B - height));
        previousTop = B - height;
    }
    // A second loop, so that the separators lie over bars already painted.
    if (f & kFixedWidth) {
        context->setFrameColor(gridColor);
        for (long i = 0; i < n; ++i) {
            const CCoord x = L + 1 + i * pitch + barWidth;
            context->drawLine(CPoint(x, graphRect.top + 1), CPoint(x, B));
        }
    }
    // The line style stays with the context, so a dashed style would carry over into later
    // drawing.
    context->setLineStyle(VSTGUI::kLineSolid);
}

void OTTableView::drawBeatGrid(CDrawContext* context)
{
    const float beats = table->beats;
    const float visible = (1.0f - zoomX) * beats;
    const CCoord L = graphRect.left, R = graphRect.right;
    // Written as a negated comparison so that a NaN beat count is turned away as well as zero.
    if (!(visible > 0.0f) || R <= L)
        return;
    const float w = static_cast<float>(R - L);
    const float offset = (beats - visible) * scrollX;
    // Takes the first sync value, from entry 7 down to 1, whose lines are at least 16 pixels
    // apart; entry 0 serves when none is. With 16 beats on 320 pixels, a value of 1 gives 20
    // pixels and is accepted.
    float step = static_cast<float>(OTSyncValues[0]);
    for (int entry = 7; entry >= 1; --entry) {
        const float candidate = static_cast<float>(OTSyncValues[entry]);
        if (candidate * w / visible >= 16.0f) {
            step = candidate;
            break;
        }
    }
    float spacing = step * w / visible;
    // The doubling below would never end with a spacing of zero, so that case must leave here. A
    // spacing of 3 becomes 6 and then 12.
    if (!(spacing > 0.0f))
        return;
    while (spacing < 8.0f)
        spacing *= 2.0f;
    context->setLineWidth(1);
    context->setLineStyle(VSTGUI::kLineSolid);
    context->setFrameColor(gridColor);
    // Starts at the first line after the left edge: unscrolled, that is one full spacing in. The
    // running x stays a float so that rounding to columns does not add up across the graph.
    for (float x = static_cast<float>(L) + (1.0f - frac(offset / step)) * spacing; x < static_cast<float>(R);
         x += spacing) {
        const CCoord column = static_cast<CCoord>(x);
        context->drawLine(CPoint(column, graphRect.top), CPoint(column, graphRect.bottom));
    }
}

// Labels beats along the top strip, four to a bar, counted from 1: beat index 6 is written as 2.3.
// The labels thin out as the beats move closer together.
void OTTableView::drawRuler(CDrawContext* context)
{
    const float beats = table->beats;
    const float visible = (1.0f - zoomX) * beats;
    context->setFillColor(*OTLIB::getOTColor(kOTColour10));
    context->fillRect(rulerRect);
    const CCoord L = graphRect.left, R = graphRect.right;
    if (visible > 0.0f && R > L) {
        context->setFont(font ? font : VSTGUI::kSystemFont, fontSize > 0 ? fontSize : 7);
        const float offset = (beats - visible) * scrollX;
        const float p = static_cast<float>(R - L) / visible;
        long b = static_cast<long>(std::floor(offset));
        char text[32];
        // Starts at the beat on or before the left edge, so a label cut by the edge can still be
        // pulled in. With an offset of 2.25 and 40 pixels per beat, x begins 10 pixels left of the
        // graph at beat index 2.
        for (float x = static_cast<float>(L) - frac(offset) * p; x < static_cast<float>(R); x += p, ++b) {
            const bool barStart = b % 4 == 0;
            // Up to 20 pixels per beat only bar starts are labelled; above that beats appear by
            // number, and above 30 pixels with their bar in front.
            if (p <= 20.0f && !barStart)
                continue;
            if (barStart) {
                std::snprintf(text, sizeof text, "%ld", b / 4 + 1);
                context->setFontColor(VSTGUI::MakeCColor(0, 0, 0, 255));
            } else {
                if (p > 30.0f)
                    std::snprintf(text, sizeof text, "%ld.%ld", b / 4 + 1, b % 4 + 1);
                else
                    std::snprintf(text, sizeof text, "%ld", b % 4 + 1);
                // Dark grey; a clear alpha would leave the beat labels unseen in a kit that blends.
                context->setFontColor(VSTGUI::MakeCColor(25, 25, 25, 255));
            }
            // The box is 19 pixels wide. One reaching 15 or more pixels past the left is dropped,
            // one reaching less is moved inside, and one past the right is pushed back.
            CRect box(static_cast<CCoord>(x) - 3, rulerRect.top, static_cast<CCoord>(x) + 16, rulerRect.bottom);
            const CCoord before = rulerRect.left - box.left;
            if (before >= 15)
                continue;
            if (before >= 1)
                box.offset(before, 0);
            if (box.right > rulerRect.right)
                box.offset(rulerRect.right - box.right, 0);
            context->drawStringUTF8(text, box, VSTGUI::kLeftText, true);
        }
    }
    // The frame goes last, over the labels.
    context->setLineWidth(1);
    context->setFrameColor(VSTGUI::MakeCColor(0, 0, 0, 255));
    context->drawRect(rulerRect, VSTGUI::kDrawStroked);
}

// Draws one frame of a strip per entry, filling the view rather than the graph rectangle. The
// division relies on draw having turned away empty tables; more entries than pixels give a width
// of 0 and draw nothing.
void OTTableView::drawBitmapEntries(CDrawContext* context)
{
    const long n = static_cast<long>(table->size);
    const long e = size.width() / n;
    if (e <= 0)
        return;
    const long H = size.height();
    const CCoord VB = size.bottom;
    // Frames in a horizontal strip follow each other at the entry width, those in a vertical strip
    // at the view's height, so the strip must be made for this size.
    const long pitch = bitmapFramesHorizontal ? e : H;
    context->setLineWidth(1);
    context->setLineStyle(VSTGUI::kLineSolid);
    context->setFrameColor(barFrameColor);
    const float range = std::fabs(table->max - table->min);
    const std::uint32_t f = tableFlags();
    const bool integer = range > 1.0f && (f & kInteger);
    const long current = static_cast<long>(table->readPosition);
    for (long i = 0; i < n; ++i) {
        const CCoord x = size.left + i * e;
        const float value = table->values[i];
        const float r = table->getValueRelative(static_cast<unsigned long>(i));
        // Integer tables use the distance from the minimum as the frame: min 1 and value 4 show
        // frame 3. Other tables spread their range over the strip: with 11 frames, 0.5 shows frame
        // 5. A value below the minimum is held at frame 0.
        long frame = integer ? static_cast<long>(std::floor(value - table->min))
                             : static_cast<long>(std::floor(static_cast<float>(bitmapFrames - 1) * r));
        frame = std::max(frame, 0L);
        CBitmap* bitmap = (entryBitmapCurrent && i == current) ? entryBitmapCurrent : entryBitmap;
        const CRect box(x, size.top, x + e, size.bottom);
        const CPoint source = bitmapFramesHorizontal ? CPoint(frame * pitch, 0) : CPoint(0, frame * pitch);
        if (getTransparency())
            bitmap->drawTransparent(context, box, source);
        else
            bitmap->draw(context, box, source);
        if (!integer && (f & kConnectSteps) && i > 0) {
            const float pr = table->getValueRelative(static_cast<unsigned long>(i - 1));
            CCoord previousRow = VB - static_cast<CCoord>(std::floor(pr * static_cast<float>(H)));
            // A previous value of 0 would lie on the bottom edge, just outside the view, so it is
            // lifted by one row.
            if (previousRow >= VB)
                previousRow = VB - 1;
            const CCoord row = VB - static_cast<CCoord>(std::floor(r * static_cast<float>(H - 1)));
            if (row != previousRow) {
                if (previousRow < row)
                    context->drawLine(CPoint(x - 1, previousRow + 1), CPoint(x - 1, row + 1));
                else
                    context->drawLine(CPoint(x - 1, row), CPoint(x - 1, previousRow + 2));
            }
        }
    }
    // Integer entries are joined at heights looked up per step instead of computed from the value,
    // so that the lines can follow the artwork. Steps outside the array count as height 0. This
    // runs after all frames are drawn, which keeps the lines on top.
    if (integer && stepHeights && (f & kConnectSteps) && range <= static_cast<float>(stepHeightCount)) {
        std::int64_t previous = -1;
        for (long i = 0; i < n; ++i) {
            const long step = static_cast<long>(std::floor(table->values[i] - table->min));
            const std::int64_t height = (step >= 0 && step < stepHeightCount) ? stepHeights[step] : 0;
            const CCoord x = size.left - 1 + i * e;
            context->drawLine(CPoint(x, VB - previous + 1), CPoint(x, VB - height + 1));
            previous = height;
        }
    }
}

// ---------------------------------------------------------------- anti-aliased graph

void OTTableView::updateGraphBuffer()
{
    glide = glideSource ? std::clamp(*glideSource, 0.0f, 1.0f) : 0.0f;
    float* columns = bufferDraw.getValues();
    const long count = static_cast<long>(bufferDraw.getValueCount());
    if (!columns || count == 0)
        return;
    const long W = static_cast<long>(bufferDraw.getSize().width());
    // A busy table counts as empty, so its entries are not read and the graph goes flat until the
    // next rebuild.
    const long n = table && !(tableFlags() & kBusy) ? static_cast<long>(table->size) : 0;
    long column = 0;
    float previous = 0.0f;
    if (n > 0 && W > 0) {
        const long e = W / n;
        if (e == 0) {
            // More entries than columns: each column shows the entry under it.
            for (; column < W; ++column)
                previous = columns[column] =
                    table->getValueRelative(static_cast<unsigned long>(column * n / W));
        } else {
            // The glide share of each entry's columns ramps from the previous value. With 10
            // columns and glide 0.5, columns 0 to 4 take 0, 0.2, 0.4, 0.6 and 0.8 of the way and
            // the rest hold the entry's value. At glide 0 the division by ramp is not reached. The
            // first entry ramps up from 0.
            const long ramp = static_cast<long>(std::floor(static_cast<float>(e) * glide));
            for (long i = 0; i < n; ++i) {
                const float c = table->getValueRelative(static_cast<unsigned long>(i));
                for (long j = 0; j < e; ++j, ++column)
                    columns[column] = j < ramp ? previous + (c - previous) * static_cast<float>(j) /
                                                                 static_cast<float>(ramp)
                                               : c;
                previous = c;
            }
        }
    }
    // Whole columns per entry leave a remainder: 16 entries on 100 columns fill 96, and the last 4
    // repeat the final value. With no entries this fills the graph with 0.
    for (; column < count; ++column)
        columns[column] = previous;
    if (tableFlags() & kBipolar)
        bufferDraw.bufferDrawFillBipolarRaw();
    else
        bufferDraw.bufferDrawFillRaw(0);
}

// Renders right after the offscreen comes into being, so the copy its callers make next already
// shows the graph.
void OTTableView::ensureOffscreen(CDrawContext* context)
{
    OTRawBlit* blit = bufferDraw.getBlit();
    if (blit->getPixels())
        return;
    // The raw buffer's first draw creates its offscreen and shows nothing.
    blit->draw(context, graphRect, CPoint(0, 0));
    updateGraphBuffer();
}

void OTTableView::drawAntiAliased(CDrawContext* context)
{
    ensureOffscreen(context);
    bufferDraw.getBlit()->draw(context, graphRect, CPoint(0, 0));
}

void OTTableView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!checkUpdate(updateRect) || !isVisible())
        return;
    // The other styles cannot paint a part, so the whole view is drawn, with draw's own lock and
    // dirty handling.
    if (!table || !(tableFlags() & kAntiAliased)) {
        draw(context);
        return;
    }
    ensureOffscreen(context);
    if (firstDraw) {
        updateGraphBuffer();
        firstDraw = false;
    }
    // Clipped to the graph as well, because the buffer holds nothing outside it. The source counts
    // from the graph's corner: with the graph at 8 and the part at 20, copying starts at buffer
    // row 12.
    CRect part = size;
    part.bound(updateRect);
    part.bound(graphRect);
    if (!part.isEmpty())
        bufferDraw.getBlit()->draw(context, part, CPoint(part.left - graphRect.left, part.top - graphRect.top));
    setDirty(false);
}

// ---------------------------------------------------------------- mouse, wheel and menu

void OTTableView::edited()
{
    setDirty(true);
    if (tableFlags() & kAntiAliased)
        updateGraphBuffer();
}

// Does not test the table; callers must have done so.
void OTTableView::setRelative(std::uint64_t index, float value)
{
    table->setValueRelative(static_cast<unsigned long>(index), value);
}

// Offers the press to one taker after another: side button, context menu, loop bar, toggle, sub
// controls and last the entry itself. The first that fits ends the search, so the order decides
// who wins where areas overlap. Only the loop bar and the entry edit set pressed, which
// onMouseMoved needs.
CMouseEventResult OTTableView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !table || !(tableFlags() & kMouseEdit))
        return VSTGUI::kMouseEventNotHandled;
    lastMouse = where;
    if (buttonRect.pointInside(where)) {
        if (listener)
            listener->valueChanged(this);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const long n = static_cast<long>(table->size);
    if ((buttons & (VSTGUI::kRButton | VSTGUI::kApple)) && menu) {
        menu->setVisible(true);
        menu->setAdditionalID(getTag());
        // The menu is told the entry under the press, and the anchor is a column of one bar's
        // width at the press over the view's full height.
        menu->setAdditionalIDOffset(static_cast<long>(recttotablex(static_cast<int>(where.x))));
        const long barWidth = n > 0 ? (size.width() - 2 * n + 2) / n : 0;
        CRect anchor(where.x, size.top, where.x + barWidth, size.bottom);
        menu->showModal(kOTModalCloseOutside, &where, getTag(), &anchor, false);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Comes after the paths that leave the table as it is and before the first change to its loop
    // or entries.
    OTBeginEditChunkClass(table);
    dragPoint = where;
    loopDrag = false;
    const std::uint32_t f = tableFlags();
    if ((f & kLoopBar) && loopRect.pointInsideWithEdges(where)) {
        loopDrag = true;
        dragLoopStart = dragLoopMove = dragLoopEnd = false;
        const float p = recttotablex(static_cast<int>(where.x));
        const float S = table->loopStart, E = table->loopEnd;
        // A press outside the loop takes the nearer end. Inside, the outer fifths take their end
        // and the middle moves the whole: in a loop from 10 to 20, entry 11 takes the start, 15
        // moves it and 19 takes the end. Without length there would be a division by zero, hence
        // the case below.
        if (p < S) {
            dragLoopStart = true;
        } else if (p > E) {
            dragLoopEnd = true;
        } else if (E - S <= 0.0f) {
            // A range of no length has no inside to measure: it is moved.
            dragLoopMove = true;
            loopGrab = static_cast<std::int32_t>(std::floor(p));
        } else {
            const float r = (p - S) / (E - S);
            if (r < 0.2f) {
                dragLoopStart = true;
            } else if (r <= 0.8f) {
                dragLoopMove = true;
                loopGrab = static_cast<std::int32_t>(std::floor(p));
            } else {
                dragLoopEnd = true;
            }
        }
        pressed = true;
        return VSTGUI::kMouseEventHandled;
    }
    // A toggle is finished with the press: 0 becomes 1 and anything else 0. No drag follows.
    if (f & kToggle) {
        const float i = std::floor(recttotablex(static_cast<int>(where.x)));
        table->setValueRelative(i, table->getValueRelative(i) == 0.0f ? 1.0f : 0.0f);
        edited();
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    for (OTControl* c : subControls)
        if (c && c->hitTest(where, buttons))
            return c->onMouseDown(where, buttons);
    anchorIndex = static_cast<std::uint64_t>(recttotablex(static_cast<int>(where.x)));
    anchorValue = recttotabley(static_cast<int>(where.y));
    if (buttons & VSTGUI::kAlt) {
        dragOffset = 0.0f;
        // Alt shifts all entries together. Their values are copied first so that each move starts
        // from the originals: an entry at 0.9 raised by 0.3 is held at 1 and comes back to 0.9
        // when the mouse returns.
        if (!backupTable)
            backupTable = new OTTable(*table->sys, table->size);
        backupTable->setSize(static_cast<unsigned long>(table->size), kOTTableCopyRebuild);
        for (std::uint64_t i = 0; i < table->size; ++i)
            backupTable->setValue(static_cast<unsigned long>(i),
                                  table->getValueRelative(static_cast<unsigned long>(i)));
        offsetMode = true;
    } else {
        setRelative(anchorIndex, anchorValue);
    }
    showInfo();
    pressed = true;
    fineMode = (buttons & VSTGUI::kShift) != 0;
    lineMode = (buttons & VSTGUI::kControl) != 0;
    // Read after the press has set the entry, so a fine drag continues from that value.
    if (fineMode)
        dragOffset = table->getValueRelative(static_cast<float>(anchorIndex));
    if (editIndicator)
        *editIndicator = 1.0f;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

// Carries on the mode chosen at the press. Shifting all entries is tested first, then fine mode,
// then the loop; only the free and line drawing that remain take the view lock.
CMouseEventResult OTTableView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed || !table)
        return VSTGUI::kMouseEventHandled;
    const CPoint d(where.x - lastMouse.x, where.y - lastMouse.y);
    lastMouse = where;
    // The former x is kept before the point moves on; free drawing needs both to fill the stretch
    // between them.
    const CCoord x0 = dragPoint.x;
    dragPoint.offset(d.x, d.y);
    if (offsetMode) {
        // Each pixel upward adds 0.002, so 50 pixels make 0.1. The sum is kept across moves and
        // applied to the copy, not to the current entries.
        dragOffset += static_cast<float>(d.y) * -0.002f;
        // Either table may be the shorter one by now, so the smaller size bounds the loop.
        const std::uint64_t n = std::min(table->size, backupTable ? backupTable->size : 0);
        for (std::uint64_t i = 0; i < n; ++i)
            setRelative(i, clip01(backupTable->values[i] + dragOffset));
        edited();
        return VSTGUI::kMouseEventHandled;
    }
    if (fineMode) {
        // Changes the pressed entry alone, at the same slow rate, wherever the mouse goes
        // sideways.
        dragOffset += static_cast<float>(d.y) * -0.002f;
        setRelative(anchorIndex, dragOffset);
        edited();
        return VSTGUI::kMouseEventHandled;
    }
    if (loopDrag) {
        dragLoop(buttons);
        return VSTGUI::kMouseEventHandled;
    }
    if (!aquirelock())
        return VSTGUI::kMouseEventHandled;
    // A move without a button ends the drag even if no release reached the view.
    if (!(buttons & viewinput::kAnyButton)) {
        pressed = false;
        dragLoopStart = dragLoopMove = dragLoopEnd = false;
    }
    const float v = recttotabley(static_cast<int>(dragPoint.y));
    // Draws a straight line from the pressed entry to the mouse. With the anchor at entry 4 and
    // 0.2 and the mouse at entry 8 and 0.6, entries 5 to 8 get 0.3, 0.4, 0.5 and 0.6. On the
    // anchor itself its value follows the mouse, which also keeps m from being 0.
    if (lineMode) {
        const auto i = static_cast<std::int64_t>(recttotablex(static_cast<int>(dragPoint.x)));
        const auto anchor = static_cast<std::int64_t>(anchorIndex);
        if (i == anchor) {
            anchorValue = v;
            setRelative(anchorIndex, v);
        } else {
            const std::int64_t s = i > anchor ? 1 : -1;
            const std::int64_t m = i > anchor ? i - anchor : anchor - i;
            for (std::int64_t j = 1; j <= m; ++j)
                setRelative(static_cast<std::uint64_t>(anchor + s * j),
                            anchorValue + static_cast<float>(j) * (v - anchorValue) / static_cast<float>(m));
        }
    } else {
        const CCoord x1 = dragPoint.x;
        // A quick drag can jump over entries between two events, so every entry from the former to
        // the present x gets the value. Sorting the two makes it work in both directions.
        const auto from = static_cast<std::uint64_t>(recttotablex(static_cast<int>(std::min(x0, x1))));
        const auto to = static_cast<std::uint64_t>(recttotablex(static_cast<int>(std::max(x0, x1))));
        for (std::uint64_t i = from; i <= to; ++i)
            setRelative(i, v);
    }
    edited();
    releaseLock();
    return VSTGUI::kMouseEventHandled;
}

void OTTableView::dragLoop(const long& buttons)
{
    if (!(buttons & viewinput::kAnyButton)) {
        dragLoopStart = dragLoopMove = dragLoopEnd = false;
        loopGrab = 0;
        return;
    }
    const long S = static_cast<long>(table->loopStart), E = static_cast<long>(table->loopEnd);
    const long p = static_cast<long>(std::floor(recttotablex(static_cast<int>(dragPoint.x))));
    long start = S, end = E;
    if (dragLoopStart) {
        start = p;
    } else if (dragLoopEnd) {
        end = p;
    } else if (dragLoopMove) {
        // The range moves whole and stops at the table's ends: a side left outside would
        // otherwise stay behind and turn the range around.
        const long delta = std::clamp(p - loopGrab, -S, std::max(static_cast<long>(table->size) - E, -S));
        start = S + delta;
        end = E + delta;
        // The next step is measured from this entry, so each move adds just its own distance.
        loopGrab = static_cast<std::int32_t>(p);
    }
    const long m = table->minLoopLength;
    const long n = static_cast<long>(table->size);
    // Keeps the minimum length by pushing the end out, or the start back at the table's end. With
    // 16 entries and a minimum of 4, a start dragged to 14 gives end 18, which becomes 12 to 16.
    if (end - start < m) {
        end = start + m;
        if (end > n) {
            end = n;
            start = std::max(n - m, 0L);
        }
    }
    // An end outside the table is not stored, and the field keeps its former value.
    if (start >= 0 && start <= n)
        table->loopStart = static_cast<float>(start);
    if (end >= 0 && end <= n)
        table->loopEnd = static_cast<float>(end);
    // The listener is told at each step of the drag, not just at the release; the value passed is
    // 0, so the new loop has to be read from the table.
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    edited();
    releaseLock();
}

CMouseEventResult OTTableView::onMouseUp(CPoint& where, const long& buttons)
{
    pressed = false;
    offsetMode = false;
    hideTime = otFrame ? otFrame->getClock() + otFrame->getHideDelay() : 0;
    const bool noButton = !(buttons & viewinput::kAnyButton);
    // dragLoop has already repainted and reported each step, so a loop drag ends here without the
    // closing edit below.
    if (loopDrag && noButton) {
        dragLoopStart = dragLoopMove = dragLoopEnd = false;
        loopGrab = 0;
        return VSTGUI::kMouseEventHandled;
    }
    if (noButton)
        dragLoopStart = dragLoopMove = dragLoopEnd = false;
    if (editIndicator)
        *editIndicator = 0.0f;
    edited();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTTableView::onMouseEntered(CPoint& where, const long& buttons)
{
    return OTControl::onMouseEntered(where, buttons);
}

CMouseEventResult OTTableView::onMouseExited(CPoint& where, const long& buttons)
{
    // During a drag the hide time is left for onMouseUp to set, so leaving the view does not start
    // the delay early.
    if (!pressed)
        hideTime = otFrame ? otFrame->getClock() + otFrame->getHideDelay() : 0;
    showTime = -1;
    return VSTGUI::kMouseEventHandled;
}

// Edits the entry under the pointer without a press. False leaves the wheel event to others.
bool OTTableView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !table || !(tableFlags() & kMouseEdit))
        return false;
    const auto i = static_cast<unsigned long>(recttotablex(static_cast<int>(where.x)));
    if (tableFlags() & kInteger) {
        if (i < table->size && table->values) {
            const float value = table->values[i];
            // Integer entries move by one whole step whatever the distance, and truncation drops a
            // fraction: 3.4 goes up to 4 and down to 2.
            const float stepped = std::trunc(distance > 0.0f ? value + 1.0f : value - 1.0f);
            // The table's min may be the larger of the two, and clamp needs its bounds in order.
            const float lo = std::min(table->min, table->max), hi = std::max(table->min, table->max);
            table->setValue(i, std::clamp(stepped, lo, hi));
        }
    } else {
        // Other entries move by a share of the range in proportion to the distance; Shift makes it
        // a quarter as large.
        const float r = table->getValueRelative(i) +
                        distance * ((buttons & VSTGUI::kShift) ? 0.004375f : 0.0175f);
        table->setValueRelative(i, clip01(r));
    }
    edited();
    return true;
}

void OTTableView::valueChanged(CControl* control)
{
    if (!control)
        return;
    const long tag = control->getTag();
    if (tag >= kMenuCopy && tag <= kMenuDefault) {
        // A menu entry acts at value 1; other values, such as the button going back, pass without
        // effect or message.
        if (control->getValue() == 1.0f && table) {
            switch (tag) {
            case kMenuCopy: table->copy(); break;
            case kMenuPaste: table->paste(); break;
            case kMenuRandomize: table->randomize(); break;
            default: table->defaultize(); break;
            }
            // The anti-aliased graph shows only what its buffer was last built from.
            if (tableFlags() & kAntiAliased)
                updateGraphBuffer();
        }
    } else {
        OTMSGBOX("unknown value innOTTableView valuechanged : val:");
    }
    setDirty(true);
}

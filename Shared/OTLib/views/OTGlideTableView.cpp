/*
 * Draws a glide pattern as one column per step and turns mouse gestures into edits of the table's
 * values and glide flags. Column width and graphHeight fix where columns, graph and footer lie,
 * for drawing and hit testing alike. A press picks the step and leaves pressStep, paintGlide and a
 * few flags behind; moves read them to paint, and the release reads them to decide whether a
 * toggle is still due. Nothing is drawn or edited until the table, the marker bitmap and
 * graphHeight are set.
 */
#include "OTLib/views/OTGlideTableView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTGlideTable.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

OTGlideTableView::OTGlideTableView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

OTGlideTableView::~OTGlideTableView() = default;

long OTGlideTableView::columnWidth() const
{
    if (!table || table->steps == 0)
        return 0;
    // Whole pixels only: a width of 100 with 16 steps gives 6, so the columns span 96 and a strip
    // stays over at the right.
    return static_cast<long>(size.width()) / static_cast<long>(table->steps);
}

bool OTGlideTableView::usable() const
{
    return columnWidth() > 0 && graphHeight > 0;
}

unsigned long OTGlideTableView::pixToX(int pixel) const
{
    const long c = columnWidth();
    if (c <= 0 || pixel < size.left)
        return 0;
    const auto step = static_cast<unsigned long>((pixel - size.left) / c);
    // The strip left over at the right would yield a step past the end, so it counts as the last
    // one.
    return std::min<unsigned long>(step, static_cast<unsigned long>(table->steps - 1));
}

int OTGlideTableView::xToPix(unsigned long step) const
{
    return static_cast<int>(size.left + static_cast<long>(step) * columnWidth());
}

float OTGlideTableView::pixToY(int pixel) const
{
    const CCoord T = size.top;
    if (graphHeight == 0 || pixel < T)
        return 0.0f;
    if (pixel > T + graphHeight)
        return 1.0f;
    return static_cast<float>(pixel - T) / static_cast<float>(std::llabs(graphHeight));
}

int OTGlideTableView::yToPix(float depth) const
{
    return static_cast<int>(size.top + static_cast<CCoord>(std::floor(static_cast<float>(graphHeight) * depth)));
}

long OTGlideTableView::stepAt(CCoord x) const
{
    const long c = columnWidth();
    if (c <= 0)
        return -1;
    for (long k = 0; k < static_cast<long>(table->steps); ++k) {
        const CCoord left = size.left + k * c;
        // Both borders count, so a shared one goes to the left step: with 6-pixel columns starting
        // at 0, x = 6 gives step 0, where pixToX gives 1.
        if (x >= left && x <= left + c)
            return k;
    }
    return -1;
}

float OTGlideTableView::valueAt(CCoord y) const
{
    const CCoord T = size.top;
    if (y < T)
        return 1.0f;
    if (y > T + graphHeight)
        return 0.0f;
    // Rows grow downwards, so the share is inverted, unlike in pixToY. Callers check usable()
    // first, which keeps the divisor above zero.
    return 1.0f - static_cast<float>(y - T) / static_cast<float>(graphHeight);
}

void OTGlideTableView::toggleGlide(unsigned long step)
{
    table->setGlide(step, table->getGlide(step) == 1 ? 0 : 1);
}

void OTGlideTableView::draw(CDrawContext* context)
{
    if (!isVisible() || !glideMarkerBitmap || !table || !context)
        return;
    context->setFrameColor(VSTGUI::MakeCColor(255, 255, 255, 255));
    context->setLineWidth(1);
    if (!usable()) {
        setDirty(false);
        return;
    }
    const long n = static_cast<long>(table->steps);
    const long c = columnWidth();
    const long h = static_cast<long>(graphHeight);
    const CCoord T = size.top, B = size.bottom;
    auto rowOf = [&](float v) { return T + static_cast<CCoord>(std::floor((1.0f - v) * static_cast<float>(h))); };
    CCoord x = size.left;
    for (long k = 0; k < n; ++k) {
        const CCoord y1 = rowOf(table->getValue(static_cast<unsigned long>(k)));
        // The modulo makes the last step lead into step 0.
        const CCoord y2 = rowOf(table->getValue(static_cast<unsigned long>((k + 1) % n)));
        const CCoord x2 = x + c;
        if (table->getGlide(static_cast<unsigned long>(k)) == 0) {
            if (stepBitmap) {
                stepBitmap->drawTransparent(context, CRect(x, y1 - 1, x2, y1), CPoint(0, h - 1));
                // The riser joins this level to the next one at the column's right edge. When
                // falling it starts one row above y1, so a drop over the full graph would span h +
                // 1 rows and loses one below.
                const CCoord top = y1 < y2 ? y1 - 1 : y2;
                CCoord bottom = std::max(y1, y2);
                if (bottom - top > h)
                    bottom -= 1;
                stepBitmap->drawTransparent(context, CRect(x2, top, x2 + 1, bottom), CPoint(0, 2 * h * (h + 1)));
            } else {
                context->drawLine(CPoint(x, y1), CPoint(x2, y1));
            }
        } else {
            if (stepBitmap) {
                if (y1 < y2) {
                    const long d = y2 - y1;
                    // For falling ramps the strip offset grows by h - 1 for each row of drop: h =
                    // 10 and d = 3 give 100 + 10 + 27 = 137.
                    stepBitmap->drawTransparent(context, CRect(x, y1, x2, y2), CPoint(0, h * h + h + d * (h - 1)));
                } else if (y1 == y2) {
                    stepBitmap->drawTransparent(context, CRect(x, y1 - 1, x2, y1), CPoint(0, h - 1));
                } else {
                    const long d = y1 - y2;
                    // For rising ramps h = 10 and d = 3 give 9 * 4 = 36, and d = 0 would give the
                    // flat step's offset. Rises under 4 rows get an extra row on top.
                    stepBitmap->drawTransparent(context, CRect(x, d < 4 ? y2 - 1 : y2, x2, y1 + 1),
                                                CPoint(0, (h - 1) * (d + 1)));
                }
            } else {
                context->drawLine(CPoint(x, y1), CPoint(x2, y2));
            }
            glideMarkerBitmap->drawTransparent(context, CRect(x, T + h, x2, B), CPoint(0, 0));
        }
        x = x2;
    }
    setDirty(false);
}

CMouseEventResult OTGlideTableView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !table || !glideMarkerBitmap)
        return VSTGUI::kMouseEventNotHandled;
    pressInGraph = false;
    glideChanged = false;
    const long step = usable() ? stepAt(where.x) : -1;
    if (step < 0 || where.y < size.top || where.y > size.bottom)
        return VSTGUI::kMouseEventHandled;
    const auto k = static_cast<unsigned long>(step);
    const CCoord T = size.top;
    if (where.y > T + graphHeight) {
        showInfo();
        // The menu learns the step through its ID offset. Returning before pressed is set means
        // this press starts no drag.
        if ((buttons & VSTGUI::kRButton) && (buttons & VSTGUI::kShift) && menu) {
            menu->setVisible(true);
            menu->setAdditionalID(getTag());
            menu->setAdditionalIDOffset(static_cast<long>(k));
            menu->showModal(kOTModalCloseOutside, &where, getTag(), nullptr, false);
            return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (buttons & VSTGUI::kRButton) {
            table->setGlide(k, 0);
            paintGlide = 0.0f;
            // Keeps the release from toggling the cleared flag on again.
            glideChanged = true;
        } else {
            toggleGlide(k);
            // Keeps the release from undoing this toggle; the new flag is also what a drag paints.
            toggledAtPress = true;
            paintGlide = static_cast<float>(table->getGlide(k));
        }
    } else {
        pressInGraph = true;
        table->setValue(k, valueAt(where.y));
        if (buttons & VSTGUI::kShift)
            table->setGlide(k, 1);
    }
    pressStep = k;
    pressed = true;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTGlideTableView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed || !table || !usable())
        return VSTGUI::kMouseEventHandled;
    const long step = stepAt(where.x);
    if (step < 0)
        return VSTGUI::kMouseEventHandled;
    const auto k = static_cast<unsigned long>(step);
    // A press in the graph goes on editing values when the pointer sinks into the footer, where
    // valueAt yields 0. A footer press dragged up into the graph sets values too.
    if (where.y > size.top + graphHeight && !pressInGraph) {
        if (k != pressStep) {
            if (buttons & VSTGUI::kRButton) {
                table->setGlide(k, 0);
            } else {
                const long from = static_cast<long>(pressStep), to = step;
                const long s = to > from ? -1 : 1;
                // Fills from the pointer back to the step after the pressed one, so a fast drag
                // leaves no gaps: pressed at 2, now at 5, it writes 5, 4, 3.
                for (long i = to; i != from; i += s)
                    table->setGlide(static_cast<unsigned long>(i), static_cast<std::int64_t>(paintGlide));
            }
            glideChanged = true;
        }
    } else {
        table->setValue(k, valueAt(where.y));
    }
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTGlideTableView::onMouseUp(CPoint& where, const long& buttons)
{
    hideTime = otFrame ? otFrame->getClock() + otFrame->getHideDelay() : 0;
    if (table && usable() && !toggledAtPress && !glideChanged && where.y > size.top + graphHeight &&
        where.y <= size.bottom) {
        const long step = stepAt(where.x);
        if (step >= 0)
            toggleGlide(static_cast<unsigned long>(step));
    }
    pressed = false;
    toggledAtPress = false;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

void OTGlideTableView::update(CDrawContext* context)
{
    updateInfo();
    // The current layer lives in the table and can change without a call here, so it is compared
    // on each update.
    if (table && static_cast<std::int64_t>(table->currentLayer) != layerSeen) {
        layerSeen = static_cast<std::int64_t>(table->currentLayer);
        setDirty(true);
    }
}

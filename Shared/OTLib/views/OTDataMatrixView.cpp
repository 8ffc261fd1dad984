/*
 * Maps pixels to cells of a matrix model and turns mouse gestures into calls on that model. Cell
 * sizes come from whole-pixel division of the view rectangle, and drawing, hit-testing and the
 * strip's frame height all use them. Drawing, presses, moves and the wheel test editable() first,
 * which keeps the divisions and clamps in range. A press stores paintValue or startCell according
 * to the model's edit mode, the moves that follow use it, and the release tells the listener.
 */
#include "OTLib/views/OTDataMatrixView.h"

#include <algorithm>

#include "OTLib/models/OTDataMatrixBase.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

OTDataMatrixView::OTDataMatrixView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool)
    : OTControl(size, listener, tag, frame)
{
}

OTDataMatrixView::~OTDataMatrixView() = default;

// Neither the model nor the bitmap is released by this view, so both must outlive its use of them.
void OTDataMatrixView::init(OTDataMatrixBase* m, CBitmap* bitmap)
{
    model = m;
    cellBitmap = bitmap;
    CRect r(size);
    setViewSize(r, true);
}

long OTDataMatrixView::cellWidth() const
{
    const auto n = static_cast<std::int32_t>(model ? model->columns : 0);
    // Whole pixels only: 100 pixels over 8 columns give 12 each and leave 4 at the right undrawn.
    // No columns gives 0, which editable() rejects.
    return n > 0 ? static_cast<long>(size.width()) / n : 0;
}

long OTDataMatrixView::cellHeight() const
{
    const auto n = static_cast<std::int32_t>(model ? model->rows : 0);
    return n > 0 ? static_cast<long>(size.height()) / n : 0;
}

long OTDataMatrixView::pixToX(long x) const
{
    const long w = cellWidth();
    if (w <= 0)
        return 0;
    // The clamp sends the leftover pixels to the last column: pixel 99 with cells 12 wide gives 8,
    // which becomes 7 in a grid of 8 columns.
    return std::clamp((x - static_cast<long>(size.left)) / w, 0L, static_cast<long>(model->columns) - 1);
}

long OTDataMatrixView::pixToY(long y) const
{
    const long h = cellHeight();
    if (h <= 0)
        return 0;
    return std::clamp((y - static_cast<long>(size.top)) / h, 0L, static_cast<long>(model->rows) - 1);
}

void OTDataMatrixView::draw(CDrawContext* context)
{
    // Cleared before the checks, so a hidden or unready grid does not stay dirty.
    setDirty(false);
    if (!getVisibleFlag() || !isVisible() || !cellBitmap || !editable())
        return;
    const long w = cellWidth(), h = cellHeight();
    for (std::uint64_t c = 0; c < model->columns; ++c)
        for (std::uint64_t r = 0; r < model->rows; ++r) {
            // The state is unsigned: subtracting the offset in signed arithmetic keeps state 0
            // with an offset from turning into a huge frame.
            const long frame = static_cast<long>(model->getValueAnimationState(c, r)) - frameOffset;
            // With the default offset of 1, state 0 gives -1 and draws nothing, and state 1 shows
            // the strip's first frame.
            if (frame < 0)
                continue;
            const long left = static_cast<long>(size.left) + static_cast<long>(c) * w;
            const long top = static_cast<long>(size.top) + static_cast<long>(r) * h;
            const CRect cell(left, top, left + w, top + h);
            // Frames lie one below the other at the cell's height: with h at 20, frame 2 starts at
            // 40.
            const CPoint source(0, frame * h);
            switch (model->drawMode) {
            case 0:
                cellBitmap->draw(context, cell, source);
                break;
            case 1:
                cellBitmap->drawTransparent(context, cell, source);
                break;
            case 2:
                cellBitmap->drawAlphaBlend(context, cell, source,
                                           static_cast<unsigned char>(std::clamp(model->getAlphaDrawValue(), 0, 255)));
                break;
            default:
                break;
            }
        }
}

void OTDataMatrixView::fill(bool wholeRow, long column, long row)
{
    if (wholeRow) {
        for (std::uint64_t c = 0; c < model->columns; ++c)
            model->setValue(c, row, paintValue);
    } else {
        for (std::uint64_t r = 0; r < model->rows; ++r)
            model->setValue(column, r, paintValue);
    }
}

CMouseEventResult OTDataMatrixView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !getVisibleFlag() || !editable())
        return kMouseEventNotHandled;
    if ((buttons & kRButton) && (buttons & kShift)) {
        for (std::uint64_t c = 0; c < model->columns; ++c)
            for (std::uint64_t r = 0; r < model->rows; ++r)
                model->incValue(c, r);
        setDirty(true);
        return kMouseEventNotHandled;
    }
    lastPoint = where;
    dragging = true;
    const long c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    switch (model->editMode) {
    case 0:
        // Picks the state up without changing it; the drag stamps it on other cells.
        paintValue = static_cast<std::int32_t>(model->getValueAnimationState(c, r));
        break;
    case 1:
        startCell.column = c;
        startCell.row = r;
        break;
    case 2:
        paintValue = (buttons & kRButton) ? model->deIncValue(c, r) : model->incValue(c, r);
        // The value just reached is copied along the row with shift, or down the column with
        // control alone; a double-click skips the fill.
        if (!(buttons & kDoubleClick) && (buttons & (kShift | kControl)))
            fill((buttons & kShift) != 0, c, r);
        break;
    case 3:
        paintValue = model->incValue(c, r);
        startCell.column = c;
        startCell.row = r;
        break;
    default:
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTDataMatrixView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!dragging || !editable())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    lastPoint = where;
    const long c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    switch (model->editMode) {
    case 0:
        model->setValue(c, r, paintValue);
        break;
    case 1:
    case 3:
        // The start cell follows the pointer, so the pressed state travels along: a drag from
        // column 1 to 3 through 2 swaps twice, and each cell passed moves back one place.
        if (c != startCell.column || r != startCell.row) {
            model->swapValues(startCell.column, startCell.row, c, r);
            startCell.column = c;
            startCell.row = r;
        }
        break;
    case 2:
        model->setValue(c, r, paintValue);
        if (buttons & (kShift | kControl))
            fill((buttons & kShift) != 0, c, r);
        break;
    default:
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTDataMatrixView::onMouseUp(CPoint&, const long&)
{
    dragging = false;
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

bool OTDataMatrixView::onWheel(const CPoint& where, const float& distance, const long&)
{
    if (!isVisible() || !size.pointInsideWithEdges(where) || !editable())
        return false;
    const long c = pixToX(static_cast<long>(where.x)), r = pixToY(static_cast<long>(where.y));
    if (distance > 0)
        model->incValue(c, r);
    else
        model->deIncValue(c, r);
    setDirty(true);
    return true;
}

void OTDataMatrixView::update(CDrawContext* context)
{
    // A hidden view returns before layerSeen is updated, so a layer change made meanwhile is
    // noticed once it shows again.
    if (!isVisible())
        return;
    if (model && static_cast<std::int64_t>(model->currentLayer) != layerSeen) {
        layerSeen = static_cast<std::int64_t>(model->currentLayer);
        setDirty(true);
    }
    OTControl::update(context);
}

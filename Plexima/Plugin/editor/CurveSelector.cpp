/*
 * Lets the user pick a curve from a grid of cells, five columns by four rows. Update polls the
 * pointer and keeps the hovered cell, draw lays the highlights over the grid, and a press stores
 * the cell number as the value and reports it. getPixForIndex and getIndexForPix are inverses and
 * must change together, since drawing uses one and the pointer the other.
 */
#include "editor/CurveSelector.h"

#include "OTLib/gui/OTFrame.h"
#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

CurveSelector::CurveSelector(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr), hoverBitmap(cs::editorBitmap(frame, kHoverId)),
      selectedBitmap(cs::editorBitmap(frame, kSelectedId))
{
    setBackground(cs::editorBitmap(frame, kGridId));
}

void CurveSelector::getPixForIndex(int& x, int& y, int index)
{
    // Numbers run down each column first: index 6 is column 1, row 2, and comes back as 2 + 1 * 4.
    x = (index / 4) * kCell + kGridLeft;
    y = (index % 4) * kCell + kGridTop;
}

int CurveSelector::getIndexForPix(int x, int y)
{
    // A point left of or above the grid goes negative and wraps to a huge unsigned number, so the
    // upper bounds alone reject it.
    const unsigned ux = static_cast<unsigned>(x - kGridLeft);
    const unsigned uy = static_cast<unsigned>(y - kGridTop);
    if (ux < 5 * kCell && uy < 4 * kCell)
        return static_cast<int>(uy / kCell + (ux / kCell) * 4);
    return -1;
}

void CurveSelector::drawCell(CDrawContext* context, CBitmap* highlight, int index)
{
    // The highlight images cover the whole grid; only the cell's part shows.
    if (!highlight || index < 0 || index >= kCells)
        return;
    int x, y;
    getPixForIndex(x, y, index);
    const CRect cell(size.left + x, size.top + y, size.left + x + kCell, size.top + y + kCell);
    highlight->draw(context, cell, CPoint(x, y));
}

void CurveSelector::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    if (CBitmap* grid = getBackground())
        grid->draw(context, size, CPoint(0, 0));
    drawCell(context, selectedBitmap, currentCurve);
    drawCell(context, hoverBitmap, hoveredCell);
}

CMouseEventResult CurveSelector::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    if (size.pointInsideWithEdges(where)) {
        const int cell = getIndexForPix(static_cast<int>(where.x - size.left), static_cast<int>(where.y - size.top));
        value = static_cast<float>(cell);
        // A press on the margin leaves -1 in value but is not reported, and the selector stays
        // open.
        if (cell >= 0)
            cs::report(this);
        return VSTGUI::kMouseEventHandled;
    }
    looseFocus();
    setVisible(false);
    // Once hidden, draw paints nothing, so the area has to be invalidated for what lies below to
    // reappear.
    invalidRect(size);
    return VSTGUI::kMouseEventHandled;
}

void CurveSelector::update(CDrawContext* context)
{
    if (!isVisible() || !otFrame)
        return;
    CPoint p;
    if (!otFrame->getCurrentMouseLocation(p))
        return;
    const int cell = getIndexForPix(static_cast<int>(p.x - size.left), static_cast<int>(p.y - size.top));
    if (cell != hoveredCell) {
        hoveredCell = cell;
        setDirty();
    }
}

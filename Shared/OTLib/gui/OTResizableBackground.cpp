/*
 * Draws a stretchable panel in layers: the fill first, then the corners at their own size, then
 * the edges tiled between the corners. Sizes are read through helpers that count a missing image
 * as 0, so an edge runs on into the place of an absent corner.
 */
#include "OTLib/gui/OTResizableBackground.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::CBitmap;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Tiles a piece along x from x0 to x1 (the last tile cut at x1), rows top..top + piece height.
void tileAcross(VSTGUI::CDrawContext* context, CBitmap* piece, long x0, long x1, long top)
{
    // A piece without width would keep the loop below from advancing. With x0 = 10, x1 = 35 and a
    // width of 10 the tiles cover 10-20, 20-30 and 30-35.
    const long w = piece->getWidth();
    if (w <= 0)
        return;
    for (long x = x0; x < x1; x += w)
        piece->draw(context, CRect(x, top, x + w < x1 ? x + w : x1, top + piece->getHeight()), CPoint(0, 0));
}

// Tiles a piece down from y0 to y1 (the last tile cut at y1), columns left..left + piece width.
void tileDown(VSTGUI::CDrawContext* context, CBitmap* piece, long y0, long y1, long left)
{
    const long h = piece->getHeight();
    if (h <= 0)
        return;
    for (long y = y0; y < y1; y += h)
        piece->draw(context, CRect(left, y, left + piece->getWidth(), y + h < y1 ? y + h : y1), CPoint(0, 0));
}

long widthOf(const CBitmap* b) { return b ? b->getWidth() : 0; }
long heightOf(const CBitmap* b) { return b ? b->getHeight() : 0; }

void corner(VSTGUI::CDrawContext* context, CBitmap* piece, long x, long y)
{
    if (piece)
        piece->draw(context, CRect(x, y, x + piece->getWidth(), y + piece->getHeight()), CPoint(0, 0));
}

}  // namespace

void OTResizableBackground::draw(CRect r, VSTGUI::CDrawContext* context)
{
    if (!enabled || !context)
        return;
    context->setFillColor(fillColor);
    // Must come before the images, because it reaches one pixel under the left, top and bottom
    // edges: with r.left = 0 and a left image 8 wide it starts at 7.
    context->fillRect(CRect(r.left + widthOf(left) - 1, r.top + heightOf(top) - 1, r.right - widthOf(right),
                            r.bottom - heightOf(bottom) + 1));

    corner(context, topLeft, r.left, r.top);
    corner(context, topRight, r.right - widthOf(topRight), r.top);
    corner(context, bottomLeft, r.left, r.bottom - heightOf(bottomLeft));
    corner(context, bottomRight, r.right - widthOf(bottomRight), r.bottom - heightOf(bottomRight));

    // Each edge is measured against its own two corners, so the corners may differ in size.
    if (top)
        tileAcross(context, top, r.left + widthOf(topLeft), r.right - widthOf(topRight), r.top);
    if (bottom)
        tileAcross(context, bottom, r.left + widthOf(bottomLeft), r.right - widthOf(bottomRight),
                   r.bottom - bottom->getHeight());
    if (left)
        tileDown(context, left, r.top + heightOf(topLeft), r.bottom - heightOf(bottomLeft), r.left);
    if (right)
        tileDown(context, right, r.top + heightOf(topRight), r.bottom - heightOf(bottomRight),
                 r.right - right->getWidth());
}

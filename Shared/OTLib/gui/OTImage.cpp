/*
 * Shows a bitmap whose place, extra size and source corner follow floats owned elsewhere. Each
 * update reads them through pointers, moves the view and stores the source corner; both drawing
 * calls then pass the part to show, with its matching source offset, to one paint routine. The
 * setters replace a null pointer by a shared zero, so update needs no null tests, but the floats
 * must outlive their use here.
 */
#include "OTLib/gui/OTImage.h"

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace {
// Shared by every image without a value of its own, so it must stay zero: a write through
// getZeroFloat would move them all.
float zeroFloat = 0.0f;
float* orZero(float* p) { return p ? p : &zeroFloat; }
}  // namespace

float* OTImage::getZeroFloat() { return &zeroFloat; }

OTImage::OTImage(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap,
                 CBitmap* hoverBitmap)
    : OTControl(size, listener, tag, frame, nullptr), bitmap(bitmap ? bitmap : hoverBitmap),
      hoverBitmap(hoverBitmap), x(&zeroFloat), y(&zeroFloat), extraWidth(&zeroFloat), extraHeight(&zeroFloat),
      srcX(&zeroFloat), srcY(&zeroFloat), home(size)
{
    type = kOTImage;
    // Off by default, so the frame's search for a view passes over the image until the mouse is
    // enabled.
    setMouseEnabled(false);
}

void OTImage::setPosition(float* px, float* py)
{
    x = orZero(px);
    y = orZero(py);
}

void OTImage::setExtraSize(float* w, float* h)
{
    extraWidth = orZero(w);
    extraHeight = orZero(h);
}

void OTImage::setSourcePosition(float* sx, float* sy)
{
    srcX = orZero(sx);
    srcY = orZero(sy);
}

void OTImage::updateExternScaleAndOffset()
{
    if (frozen || !isVisible())
        return;
    const float fx = *x, fy = *y, fw = *extraWidth, fh = *extraHeight;
    // Counted from home, not from the present size, so offsets never add up over ticks. The right
    // edge cuts the sum: home 10 to 50 with x 5.7 and extra width 3.5 gives 15 to 59.
    const CRect target(home.left + static_cast<long>(fx), home.top + static_cast<long>(fy),
                       home.right + static_cast<long>(fx + fw), home.bottom + static_cast<long>(fy + fh));
    lastX = fx;
    lastY = fy;
    lastExtraWidth = fw;
    lastExtraHeight = fh;
    if (target != size) {
        // Old and new place together, so the background the image leaves is redrawn as well.
        CRect area(size);
        area.unite(target);
        CRect r(target);
        setViewSize(r);
        invalidRect(area);
    }
    // Cut toward zero: -0.5 becomes 0 and still shows, while -1 stays negative and makes both
    // drawing calls skip the image.
    const auto sx = static_cast<int64_t>(static_cast<long>(*srcX));
    const auto sy = static_cast<int64_t>(static_cast<long>(*srcY));
    if (sx != sourceX) {
        sourceX = sx;
        setDirty(true);
    }
    if (sy != sourceY) {
        sourceY = sy;
        setDirty(true);
    }
}

void OTImage::update(CDrawContext* context)
{
    updateExternScaleAndOffset();
    updateInfo();
}

CBitmap* OTImage::image() const { return hover && hoverBitmap ? hoverBitmap : bitmap; }

void OTImage::paint(CDrawContext* context, const CRect& area, const CPoint& offset)
{
    CBitmap* img = image();
    if (!img)
        return;
    // The order decides: blending wins over transparency, and tiling applies only when neither is
    // on.
    if (alphaBlend && alpha) {
        img->drawAlphaBlend(context, area, offset, static_cast<unsigned char>(static_cast<int>(*alpha)));
    } else if (getTransparency()) {
        img->drawTransparent(context, area, offset);
    } else if (tileWidth > 0) {
        // Tiles start at the view's left edge; area may be a part of the view.
        for (long left = size.left; left < area.right; left += tileWidth) {
            CRect tile(left, area.top, left + tileWidth, area.bottom);
            tile.bound(area);
            if (tile.isEmpty())
                continue;
            // With the view at 0, tiles 32 wide and an area starting at 40, the first tile is
            // skipped and the second, cut to start at 40, reads 8 further into the bitmap.
            img->draw(context, tile, CPoint(offset.x + tile.left - left, offset.y));
        }
    } else {
        img->draw(context, area, offset);
    }
}

void OTImage::draw(CDrawContext* context)
{
    if (!isVisible() || !context || sourceX < 0 || sourceY < 0)
        return;
    paint(context, size, CPoint(static_cast<long>(sourceX), static_cast<long>(sourceY)));
    OTControl::draw(context);
}

void OTImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !context || sourceX < 0 || sourceY < 0)
        return;
    CRect part(updateRect);
    part.bound(size);
    if (part.isEmpty())
        return;
    // When tiling, paint works out the horizontal shift for each tile, so adding it here would
    // count it twice. The condition must match the order of paint's branches.
    const long dx = tileWidth > 0 && !(alphaBlend && alpha) && !getTransparency() ? 0 : part.left - size.left;
    paint(context, part, CPoint(static_cast<long>(sourceX) + dx, static_cast<long>(sourceY) + part.top - size.top));
}

CMouseEventResult OTImage::onMouseDown(CPoint& where, const long& buttons)
{
    return clickable && mouseableArea.pointInsideWithEdges(where) ? VSTGUI::kMouseEventHandled
                                                                  : VSTGUI::kMouseEventNotHandled;
}

bool OTImage::hitTest(const CPoint& where, const long buttons) { return clickable && size.pointInsideWithEdges(where); }

CMouseEventResult OTImage::onMouseEntered(CPoint& where, const long& buttons)
{
    hover = true;
    // Without a hover bitmap the picture stays the same, so no redraw is requested.
    if (hoverBitmap)
        setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTImage::onMouseExited(CPoint& where, const long& buttons)
{
    hover = false;
    if (hoverBitmap)
        setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

/*
 * Bound float arrays are truncated into integer copies by saveLocal, and drawing, hit testing and
 * change detection work from those copies. Without a blit buffer, draw refreshes the copies and
 * paints each object on the context; with one, update refreshes them and draw composes sprites
 * into the buffer. While takenCount is 0, draw returns early and update takes no copy, so the
 * owner has to call saveLocal once after binding. setupSuperBlit needs the sprite sheet to be set
 * first, and views sharing a buffer coordinate through the OTSuperBlitRecord. The mouse handlers
 * fill the event fields before they notify the listener.
 */
#include "OTLib/views/OTPolyObjectView.h"

#include <cstdlib>
#include <cstring>

#include "OTLib/gui/OTBitmap.h"
#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"

// Pixels of the blit buffer and of the sprite copy are 32-bit words whose first byte (the low
// byte here) is alpha, followed by red, green and blue, all premultiplied.
namespace {

constexpr int kAlphaShift = 0, kRedShift = 8, kGreenShift = 16, kBlueShift = 24;

uint32_t byteOf(uint32_t word, int b) { return (word >> (8 * b)) & 0xFF; }

// Moves the top byte to the bottom and the others up by one: 0xFF332211, with alpha on top,
// becomes 0x332211FF.
uint32_t rotl8(uint32_t v) { return (v << 8) | (v >> 24); }

}  // namespace

OTPolyObjectView::OTPolyObjectView(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

OTPolyObjectView::~OTPolyObjectView()
{
    releaseBlit();
    std::free(spriteCopy);
    deinit();
    delete[] rects;
}

// Leaves takenCount and rects as they are, so the copies must be allocated again before anything
// reads or fills them.
void OTPolyObjectView::deinit()
{
    for (int*& copy : copies) {
        delete[] copy;
        copy = nullptr;
    }
}

// Destroys only a buffer this view made. A borrowed one is just dropped, and since borrowers hold
// a plain pointer, the view that made it has to outlive their use of it.
void OTPolyObjectView::releaseBlit()
{
    if (blitBitmap && !borrowed) {
        delete blitBitmap->offscreen;
        blitBitmap->forget();
    }
    blitBitmap = nullptr;
    borrowed = false;
}

void OTPolyObjectView::saveLocal()
{
    if (!objectCount)
        return;
    const int count = *objectCount > 0 ? static_cast<int>(*objectCount) : 0;
    // takenCount follows the count down while the allocation stays, so a count going 10, 4, 8
    // allocates again at 8. A count of zero still gets one element per array.
    if (count > takenCount || !rects) {
        deinit();
        delete[] rects;
        for (int*& copy : copies)
            copy = new int[count > 0 ? count : 1]();
        rects = new CRect[count > 0 ? count : 1];
        takenCount = count;
    }
    takenCount = count;
    for (int a = 0; a < kNumArrays; ++a)
        if (arrays[a])
            for (int i = 0; i < count; ++i)
                copies[a][i] = static_cast<int>(arrays[a][i]);
    // The blit path reads the copies directly and hit testing calls spriteRect, so rects is filled
    // only for direct drawing.
    if (!blitBitmap)
        computeRects();
}

// Both sides are compared as truncated integers, so a move from 10.2 to 10.9 is no change and
// causes no redraw. Each bound array must still hold takenCount entries.
bool OTPolyObjectView::isObjDirty() const
{
    if (takenCount <= 0)
        return false;
    for (int a = 0; a < kNumArrays; ++a)
        if (arrays[a] && copies[a])
            for (int i = 0; i < takenCount; ++i)
                if (static_cast<int>(arrays[a][i]) != copies[a][i])
                    return true;
    return false;
}

CRect OTPolyObjectView::spriteRect(int i) const
{
    // kY counts upwards from the view's bottom edge. In a view from (0, 0) to (200, 100), x 10, y
    // 20, width 30 and height 40 give left 10, top 40, right 40, bottom 80.
    CRect r(size.left + copies[kX][i], size.bottom - copies[kY][i] - copies[kHeight][i],
            size.left + copies[kX][i] + copies[kWidth][i], size.bottom - copies[kY][i]);
    repairRect(r);
    return r;
}

void OTPolyObjectView::computeRects()
{
    for (int i = 0; i < takenCount; ++i) {
        // For lines and arcs, kWidth and kHeight hold the second end point and y counts down from
        // the top. These rectangles stay unrepaired, because sorting the edges of a line from (10,
        // 40) to (30, 20) would flip its slope.
        if (drawMode <= kRects)
            rects[i] = spriteRect(i);
        else
            rects[i] = CRect(size.left + copies[kX][i], size.top + copies[kY][i], size.left + copies[kWidth][i],
                             size.top + copies[kHeight][i]);
    }
}

void OTPolyObjectView::update(CDrawContext* context)
{
    updateInfo();
    if (isVisible() && isObjDirty()) {
        // The blit branch of draw takes no copies itself, so they are refreshed here; the direct
        // branch refreshes them while drawing.
        if (blitBitmap)
            saveLocal();
        setDirty();
    }
}

void OTPolyObjectView::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    setDirty();
    if (widthOutput)
        *widthOutput = static_cast<float>(size.width());
    if (heightOutput)
        *heightOutput = static_cast<float>(size.height());
}

// Tests the sprite layout whatever the draw mode. Where objects overlap, the lowest index wins.
// The count is capped by takenCount because spriteRect reads the copies.
int OTPolyObjectView::mouseToObjectIndex(CPoint& where) const
{
    const int count = objectCount ? static_cast<int>(*objectCount) : 0;
    for (int i = 0; i < count && i < takenCount; ++i)
        if (spriteRect(i).pointInsideWithEdges(where))
            return i;
    return -1;
}

CMouseEventResult OTPolyObjectView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !objectCount || !pressFlag)
        return VSTGUI::kMouseEventNotHandled;
    const int index = mouseToObjectIndex(where);
    reference = where;
    if (index < 0)
        return VSTGUI::kMouseEventNotHandled;
    heldIndex = index;
    pressed = 1.0f;
    rightButton = (buttons & VSTGUI::kRButton) ? 1.0f : 0.0f;
    objectIndex = static_cast<float>(index);
    dx = dy = 0.0f;
    report();
    return VSTGUI::kMouseEventHandled;
}

// With pressFlag set, moves count only while an object is held; with it clear, each move is
// reported without a press.
CMouseEventResult OTPolyObjectView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (heldIndex < 0 && pressFlag)
        return VSTGUI::kMouseEventNotHandled;
    // The deltas run from the previous event, not from the press: a press at x 50 followed by
    // moves to 53 and 60 reports 3, then 7.
    dx = static_cast<float>(where.x - reference.x);
    dy = static_cast<float>(where.y - reference.y);
    reference = where;
    report();
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTPolyObjectView::onMouseUp(CPoint& where, const long& buttons)
{
    if (heldIndex < 0 && pressFlag)
        return VSTGUI::kMouseEventNotHandled;
    heldIndex = -1;
    // Cleared before the report, so the listener sees the release as pressed 0. An objectIndex of
    // 0 is also the first object's index, so pressed has to be read with it.
    pressed = rightButton = objectIndex = dx = dy = 0.0f;
    report();
    return VSTGUI::kMouseEventHandled;
}

void OTPolyObjectView::draw(CDrawContext* context)
{
    if (!isVisible() || !objectCount || takenCount == 0 || !context)
        return;
    if (blitBitmap) {
        OTFrame* frame = getOTFrame();
        const int stamp = frame ? frame->getDrawCounter() : 0;
        // The first sharing view to draw under a new stamp clears the buffer for them all. Each
        // one then adds its sprites, and only the draw that brings drawCounter up to memberCount
        // copies the result out: with three members, the third.
        if (superBlit && superBlit->frameStamp != stamp) {
            superBlit->drawCounter = 0;
            if (uint32_t* pixels = blitPixels())
                std::memset(pixels, 0, sizeof(uint32_t) * static_cast<size_t>(blitBitmap->offscreen->getWidth()) *
                                           static_cast<size_t>(blitBitmap->offscreen->getHeight()));
            superBlit->frameStamp = stamp;
        }
        DrawSuperBlit();
        if (!superBlit) {
            blitBitmap->offscreen->copyFrom(context, size);
        } else if (++superBlit->drawCounter == superBlit->memberCount) {
            blitBitmap->offscreen->copyFrom(context, size);
        }
        setDirty(false);
        return;
    }
    if (backgroundFlag) {
        if (pBackground) {
            pBackground->draw(context, size);
        } else {
            context->setFillColor(VSTGUI::MakeCColor(255, 255, 255, 255));
            context->fillRect(size);
        }
    }
    // Refreshes the copies and rects together, so the loop below works on one consistent state
    // even if the count has changed since update.
    saveLocal();
    const bool dashed = drawMode == kDashedLines || drawMode == kDashedArcs;
    const VSTGUI::CLineStyle oldStyle = context->getLineStyle();
    if (dashed)
        context->setLineStyle(VSTGUI::kLineOnOffDash);
    for (int i = 0; i < takenCount; ++i) {
        const CColor colour = VSTGUI::MakeCColor(static_cast<unsigned char>(copies[kRed][i]),
                                                 static_cast<unsigned char>(copies[kGreen][i]),
                                                 static_cast<unsigned char>(copies[kBlue][i]), 255);
        if (drawMode == kSprites) {
            // Leaves the loop rather than the method, so the dirty flag is still cleared at the
            // end.
            if (!spriteSheet)
                break;
            const CPoint from(copies[kFrameX][i], copies[kFrameY][i]);
            if (getAlphaBlend() && arrays[kValueA])
                spriteSheet->drawAlphaBlend(context, rects[i], from, static_cast<unsigned char>(copies[kValueA][i] & 0xFF));
            else if (transparency)
                spriteSheet->drawTransparent(context, rects[i], from);
            else
                spriteSheet->draw(context, rects[i], from);
            continue;
        }
        if (drawMode == kRects) {
            context->setFillColor(colour);
            context->fillRect(rects[i]);
            continue;
        }
        context->setFrameColor(colour);
        // Plain lines all take their width from object 0; the other line and arc modes use each
        // object's own value.
        if (arrays[kValueA])
            context->setLineWidth(drawMode == kLines ? copies[kValueA][0] : copies[kValueA][i]);
        const CRect& r = rects[i];
        if (drawMode <= kDashedLines) {
            context->drawLine(CPoint(r.left, r.top), CPoint(r.right, r.bottom));
        } else {
            // The repair works on a copy, so rects keeps the end points in their bound order.
            CRect box = r;
            repairRect(box);
            context->setFillColor(colour);
            context->drawArc(box, 90, 90, drawMode == kFilledArcs ? VSTGUI::kDrawFilledAndStroked : VSTGUI::kDrawStroked);
        }
    }
    if (dashed)
        context->setLineStyle(oldStyle);
    if (drawMode >= kDashedLines && arrays[kValueA])
        context->setLineWidth(1);
    setDirty(false);
}

void OTPolyObjectView::setupSuperBlit(OTBitmap* target, bool off)
{
    if (!spriteSheet)
        return;
    // The first view to arrive claims the record and supplies the buffer; later ones ignore the
    // passed target and borrow the owner's, so the owner has to be set up first. Each call from
    // another view raises memberCount.
    if (superBlit) {
        if (!superBlit->owner) {
            superBlit->owner = this;
            // Differs from a draw counter of 0 or more, so the next draw clears the buffer.
            superBlit->frameStamp = -1;
            superBlit->memberCount = 1;
        } else if (superBlit->owner != this) {
            target = superBlit->owner->blitBitmap;
            superBlit->memberCount++;
        }
    }
    releaseBlit();
    if (off)
        return;
    if (target) {
        blitBitmap = target;
        borrowed = true;
    } else {
        OTFrame* frame = getOTFrame();
        if (!frame)
            return;
        // blitWidth gives a multiple of four above the view's width: 100 and 103 both become 104.
        blitBitmap = new OTBitmap(*frame, blitWidth(), size.height());
        blitBitmap->offscreen = new VSTGUI::COffscreenContext(frame, blitWidth(), static_cast<long>(size.height()),
                                                              VSTGUI::kBlackCColor);
    }
    std::free(spriteCopy);
    spriteWidth = static_cast<long>(spriteSheet->getWidth());
    spriteHeight = static_cast<long>(spriteSheet->getHeight());
    const size_t bytes = static_cast<size_t>(spriteWidth * spriteHeight) * 4;
    // aligned_alloc wants a size that is a multiple of the alignment. A 5 by 5 sheet has 100
    // bytes, rounded up to 112, plus 16 spare, so 128.
    spriteCopy = static_cast<uint32_t*>(std::aligned_alloc(16, (bytes + 15) / 16 * 16 + 16));
    if (!spriteCopy)
        return;
    std::memset(spriteCopy, 0, bytes);
    spriteSheet->CopyRawData(spriteCopy);
    // The kit hands out bytes red, green, blue, alpha; the blitter wants alpha first.
    for (size_t p = 0; p < bytes / 4; ++p)
        spriteCopy[p] = rotl8(spriteCopy[p]);
}

uint32_t* OTPolyObjectView::blitPixels() const
{
    return blitBitmap && blitBitmap->offscreen ? blitBitmap->offscreen->getPixelMemory() : nullptr;
}

void OTPolyObjectView::DrawSuperBlit()
{
    uint32_t* pixels = blitPixels();
    const long H = static_cast<long>(size.height()), W = static_cast<long>(size.width());
    // The buffer must match this view's own dimensions, so sharing views need equal height and
    // blitWidth, and a resize that changes either needs setupSuperBlit again before sprites
    // appear.
    if (!pixels || !spriteCopy || blitBitmap->offscreen->getWidth() != blitWidth() ||
        blitBitmap->offscreen->getHeight() != H)
        return;
    const long stride = blitBitmap->offscreen->getWidth();
    // A shared buffer is cleared once per frame in draw; clearing it here would wipe the sprites
    // of views drawn earlier.
    if (!superBlit)
        std::memset(pixels, 0, sizeof(uint32_t) * static_cast<size_t>(stride * H));
    const bool perObjectAlpha = getAlphaBlend() && arrays[kValueA];
    for (int i = 0; i < takenCount; ++i) {
        long x0 = copies[kX][i], x1 = copies[kX][i] + copies[kWidth][i];
        long y0 = H - copies[kHeight][i] - copies[kY][i], y1 = H - copies[kY][i];
        long fx = copies[kFrameX][i], fy = copies[kFrameY][i];
        // Clipping at the left or top moves the start inside the sheet by the same amount: x -5
        // with width 20 draws columns 0 to 14 from fx + 5.
        if (x0 < 0) {
            if (x1 <= 0)
                continue;
            fx -= x0;
            x0 = 0;
        }
        if (y0 < 0) {
            if (y1 <= 0)
                continue;
            fy -= y0;
            y0 = 0;
        }
        if (fx < 0 || fy < 0)
            continue;
        if (x1 > W)
            x1 = W;
        if (y1 > H)
            y1 = H;
        // Stops at the sheet's edge: with a 64 pixel wide sheet and fx 50, at most 14 columns are
        // drawn.
        if (x1 - x0 > spriteWidth - fx)
            x1 = x0 + spriteWidth - fx;
        if (y1 - y0 > spriteHeight - fy)
            y1 = y0 + spriteHeight - fy;
        // Also catches objects wholly right of or below the view, empty ones, and frames that
        // start beyond the sheet.
        if (x1 <= x0 || y1 <= y0)
            continue;
        const uint32_t alpha = perObjectAlpha ? static_cast<uint32_t>(copies[kValueA][i] & 0xFF) : 255;
        // Rows of this buffer run from the top, so the sprite's rows are laid top to bottom from y0.
        for (long k = 0; k < y1 - y0; ++k) {
            uint32_t* dst = pixels + (y0 + k) * stride + x0;
            const uint32_t* src = spriteCopy + (fy + k) * spriteWidth + fx;
            for (long j = 0; j < x1 - x0; ++j) {
                const uint32_t s = src[j];
                const uint32_t sa = byteOf(s, 0);
                // Skipping keeps the destination exact; blending would still scale it by 255/256.
                if (sa == 0)
                    continue;
                uint32_t out = 0;
                // The source is premultiplied, so it is not scaled by sa again. With s 100, sa
                // 128, alpha 255 and destination 50 the result is (25500 + 6350) / 256 = 124.
                // Colour bytes must not exceed sa, or a sum could spill into the next byte.
                for (int b = 0; b < 4; ++b)
                    out |= ((byteOf(s, b) * alpha + byteOf(dst[j], b) * (255 - sa)) / 256) << (8 * b);
                dst[j] = out;
            }
        }
    }
}

void OTPolyObjectView::setPixel(int x, int y, CColor colour)
{
    uint32_t* pixels = blitPixels();
    if (!pixels || x < 0 || y < 0 || x >= blitBitmap->offscreen->getWidth() || y >= blitBitmap->offscreen->getHeight())
        return;
    uint32_t& p = pixels[y * blitBitmap->offscreen->getWidth() + x];
    const uint32_t a = colour.alpha;
    // Expects a premultiplied colour. With c no larger than a the result is at most 254, so it
    // stays within its byte.
    auto blend = [&](uint32_t c, int shift) { return ((c * 255 + ((p >> shift) & 0xFF) * (255 - a)) / 256) << shift; };
    p = blend(colour.red, kRedShift) | blend(colour.green, kGreenShift) | blend(colour.blue, kBlueShift) |
        blend(colour.alpha, kAlphaShift);
}

// Straightens both colours, mixes them by the source's alpha and leaves a premultiplied result in
// destination. The source is changed too, since it is straightened in place. An opaque source red
// of 200 over anything gives alpha 254 and red 199 * 254 / 256 = 197.
void OTPolyObjectView::mixColor(CColor& destination, CColor& source)
{
    auto straighten = [](CColor& c) {
        if (c.alpha == 0)
            return;
        c.red = static_cast<unsigned char>(c.red * 255 / c.alpha);
        c.green = static_cast<unsigned char>(c.green * 255 / c.alpha);
        c.blue = static_cast<unsigned char>(c.blue * 255 / c.alpha);
    };
    straighten(destination);
    straighten(source);
    const int s = source.alpha, d = destination.alpha;
    auto mix = [s](int src, int dst) { return (src * s + dst * (255 - s)) / 256; };
    const int alpha = (s * s + d * (255 - s)) / 256;
    destination.red = static_cast<unsigned char>(mix(source.red, destination.red) * alpha / 256);
    destination.green = static_cast<unsigned char>(mix(source.green, destination.green) * alpha / 256);
    destination.blue = static_cast<unsigned char>(mix(source.blue, destination.blue) * alpha / 256);
    destination.alpha = static_cast<unsigned char>(alpha);
}

void OTPolyObjectView::setNewAlpha(CColor& colour, unsigned char alpha)
{
    const int old = colour.alpha;
    // The steps inside divide by the old alpha, so 0 has to skip them; the new alpha is stored
    // either way.
    if (old != 0) {
        colour.red = static_cast<unsigned char>(colour.red * 255 / old * old / 255);
        colour.green = static_cast<unsigned char>(colour.green * 255 / old * old / 255);
        colour.blue = static_cast<unsigned char>(colour.blue * 255 / old * old / 255);
    }
    colour.alpha = alpha;
}

// Not repeatable without loss: each call scales the colours again, and even at alpha 255 a 200
// becomes 199.
void OTPolyObjectView::preMultDestination()
{
    uint32_t* pixels = blitPixels();
    if (!pixels)
        return;
    const size_t n = static_cast<size_t>(blitBitmap->offscreen->getWidth() * blitBitmap->offscreen->getHeight());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = byteOf(p, 0);
        if (a == 0)
            continue;
        pixels[i] = a | ((byteOf(p, 1) * a / 256) << kRedShift) | ((byteOf(p, 2) * a / 256) << kGreenShift) |
                    ((byteOf(p, 3) * a / 256) << kBlueShift);
    }
}

void OTPolyObjectView::BlitFun()
{
    uint32_t* pixels = blitPixels();
    if (!pixels)
        return;
    const size_t n = static_cast<size_t>(blitBitmap->offscreen->getWidth() * blitBitmap->offscreen->getHeight());
    // Writes pixels 100 to 999, or fewer in a smaller buffer; the premultiplication afterwards
    // covers the whole buffer.
    for (size_t i = 100; i < 1000 && i < n; ++i)
        pixels[i] = 0x95F46300;
    preMultDestination();
}

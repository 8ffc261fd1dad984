/*
 * Paints lines, blends and fades straight into the memory of an offscreen. setSize records the
 * dimensions and drops any old buffer; the first draw creates a new one and fetches its pixel
 * pointer, and later draws copy it to the context. An owner therefore draws once, paints, then
 * draws again. The painters test the pixel pointer, which is null while no offscreen exists.
 */
#include "OTLib/gui/OTRawBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vstgui/CDrawContext.h"

using VSTGUI::CPoint;

OTRawBlit::OTRawBlit(long w, long h)
{
    if (w != 0 || h != 0)
        setSize(w, h);
}

OTRawBlit::~OTRawBlit() = default;

void OTRawBlit::setSize(long w, long h)
{
    if (w < 0 || h < 0)
        w = h = 0;
    // After a setSize the padded width is at least 4, so 0 means never sized. The requested width
    // is compared because padding hides changes: 9 and 10 both become 12.
    if (width != 0 && requestedWidth == w && height == h)
        return;
    requestedWidth = w;
    width = paddedWidth(w);
    height = h;
    count = width * height;
    // The old memory does not fit the new dimensions; what was painted is lost and the next draw
    // starts afresh.
    dealloc();
}

void OTRawBlit::alloc()
{
    dealloc();
}

void OTRawBlit::dealloc()
{
    offscreen.reset();
    // Points into the offscreen's memory, so both must go together.
    pixels = nullptr;
}

void OTRawBlit::draw(VSTGUI::CDrawContext* context, VSTGUI::CRect dest, CPoint offset)
{
    if (!context)
        return;
    if (offscreen) {
        offscreen->copyFrom(context, dest, offset);
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // Starts opaque black, with the padded width, as the y * width + x indexing expects.
    offscreen = std::make_unique<VSTGUI::COffscreenContext>(context->getFrame(), width, height,
                                                            VSTGUI::MakeCColor(0, 0, 0, 255));
    pixels = offscreen->getPixelMemory();
}

void OTRawBlit::fill(uint32_t colour)
{
    if (pixels)
        std::fill(pixels, pixels + count, colour);
}

void OTRawBlit::drawPixel(long x, long y, uint32_t colour)
{
    if (inside(x, y))
        pixels[y * width + x] = colour;
}

void OTRawBlit::horizLine(long y, long x1, long x2, uint32_t colour)
{
    if (!pixels || y < 0 || y >= height)
        return;
    // The ends may come in either order and the larger is left out: 5 and 2 paint 2, 3 and 4.
    const long from = std::max(0L, std::min(x1, x2));
    const long to = std::min(width, std::max(x1, x2));
    for (long x = from; x < to; ++x)
        pixels[y * width + x] = colour;
}

void OTRawBlit::vertLine(long x, long y1, long y2, uint32_t colour)
{
    if (!pixels || x < 0 || x >= width)
        return;
    const long from = std::max(0L, std::min(y1, y2));
    const long to = std::min(height, std::max(y1, y2));
    for (long y = from; y < to; ++y)
        pixels[y * width + x] = colour;
}

// Takes one pixel per step along the longer axis and floors the other coordinate, which starts at
// + 0.5. The end with the larger coordinate is not plotted: (0,0) to (4,2) has rows 0.5, 1, 1.5,
// 2, so it plots (0,0), (1,1), (2,1), (3,2).
template <typename Plot>
void OTRawBlit::walkLine(CPoint p1, CPoint p2, Plot plot)
{
    const long dx = std::labs(p2.x - p1.x);
    const long dy = std::labs(p2.y - p1.y);
    if (dx == 0 && dy == 0)
        return;
    if (dx > dy) {
        const CPoint& a = p1.x < p2.x ? p1 : p2;
        const CPoint& b = p1.x < p2.x ? p2 : p1;
        const double slope = static_cast<double>(b.y - a.y) / static_cast<double>(dx);
        double row = static_cast<double>(a.y) + 0.5;
        for (long i = 0; i < dx; ++i, row += slope)
            plot(a.x + i, static_cast<long>(std::floor(row)));
    } else {
        const CPoint& a = p1.y < p2.y ? p1 : p2;
        const CPoint& b = p1.y < p2.y ? p2 : p1;
        // dy is at least 1 here, since two zero spans have already returned.
        const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(dy);
        double column = static_cast<double>(a.x) + 0.5;
        for (long i = 0; i < dy; ++i, column += slope)
            plot(static_cast<long>(std::floor(column)), a.y + i);
    }
}

void OTRawBlit::drawLine(CPoint p1, CPoint p2, uint32_t colour)
{
    walkLine(p1, p2, [&](long x, long y) { drawPixel(x, y, colour); });
}

uint32_t OTRawBlit::getpixelColor(long x, long y) const
{
    return inside(x, y) ? pixels[y * width + x] : 0;
}

uint32_t OTRawBlit::blend(uint32_t old, uint32_t colour, float a)
{
    // Negated so that a NaN becomes 0 too.
    if (!(a >= 0.0f))
        a = 0.0f;
    if (a > 1.0f)
        a = 1.0f;
    uint32_t out = old & 0xFFu;
    for (int shift = 8; shift < 32; shift += 8) {
        const float o = static_cast<float>((old >> shift) & 0xFFu);
        const float c = static_cast<float>((colour >> shift) & 0xFFu);
        // The cast cuts off fractions; 100 moving towards 200 by 0.25 gives 125.
        const auto v = static_cast<uint32_t>(o * (1.0f - a) + c * a);
        out |= std::min(v, 255u) << shift;
    }
    return out;
}

void OTRawBlit::drawPixel(long x, long y, uint32_t colour, float a)
{
    if (inside(x, y))
        pixels[y * width + x] = blend(pixels[y * width + x], colour, a);
}

void OTRawBlit::drawLineBlended(CPoint p1, CPoint p2, uint32_t colour, float a)
{
    walkLine(p1, p2, [&](long x, long y) { drawPixel(x, y, colour, a); });
}

void OTRawBlit::fadeWithColor(uint32_t colour, float a)
{
    if (!pixels)
        return;
    for (long i = 0; i < count; ++i)
        pixels[i] = blend(pixels[i], colour, a);
}

void OTRawBlit::fadeWithRawBlit(const OTRawBlit* other, float a)
{
    if (!pixels || !other || !other->pixels)
        return;
    // Pixels pair up by index, so rows line up only when both buffers have the same padded width.
    const long n = std::min(count, other->count);
    for (long i = 0; i < n; ++i)
        pixels[i] = blend(pixels[i], other->pixels[i], a);
}

void OTRawBlit::drawFadingFrame(uint32_t colour, long n)
{
    if (!pixels || n <= 0)
        return;
    // The rings follow the edge the owner sees: the row padding past it is never shown, and a
    // right-hand ring drawn there would leave the visible right edge unfaded.
    const long visible = requestedWidth;
    // With n = 3 the rings take 3/4, 2/4 and 1/4 of the colour, from the border inwards.
    for (long k = 0; k < n; ++k) {
        // 1 - (k + 1) / (n + 1), formed so that exact thirds stay exact.
        const auto a = static_cast<float>(static_cast<double>(n - k) / static_cast<double>(n + 1));
        // Leaves the corners to the column loop, so the two loops do not both blend them.
        for (long x = k + 1; x <= visible - 2 - k; ++x) {
            drawPixel(x, k, colour, a);
            drawPixel(x, height - 1 - k, colour, a);
        }
        for (long y = k; y <= height - 1 - k; ++y) {
            drawPixel(k, y, colour, a);
            drawPixel(visible - 1 - k, y, colour, a);
        }
    }
}

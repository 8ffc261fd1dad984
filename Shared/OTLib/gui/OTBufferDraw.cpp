/*
 * Turns a row of floats into a filled curve with soft edges, written as pixel words and then
 * blitted. A caller fills the array from getValues; one of the raw methods then clears the buffer
 * to the back colour and has render paint it column by column, and the methods without Raw in
 * their name also show the result. The fade tables sit between colours and pixels, so a colour
 * change has to pass through setColors to be seen. A change of width resizes the value array, so a
 * pointer from getValues must be fetched again afterwards.
 */
#include "OTLib/gui/OTBufferDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using VSTGUI::CColor;
using VSTGUI::CRect;

OTBufferDraw::OTBufferDraw(CRect area)
    : lineColour(VSTGUI::MakeCColor(255, 128, 128, 0)),
      backColour(VSTGUI::MakeCColor(0, 0, 0, 0)),
      fillColour(VSTGUI::MakeCColor(255, 255, 255, 0)),
      blit(std::make_unique<OTRawBlit>(area.width(), area.height()))
{
    preCacheColorFade();
    setSize(area);
}

OTBufferDraw::~OTBufferDraw() = default;

void OTBufferDraw::setSize(CRect area)
{
    const long w = std::max<long>(0, static_cast<long>(area.width()));
    const long h = std::max<long>(0, static_cast<long>(area.height()));
    blit->setSize(w, h);
    blit->dealloc();
    // The values outlive a move or a change of height, but a new width zeroes them. A width of 0
    // leaves the array empty, which the drawing methods test before they index it.
    if (w != static_cast<long>(size.width()) || values.empty() != (w == 0))
        values.assign(w > 0 ? static_cast<size_t>(w) + 1 : 0, 0.0f);
    size = area;
}

void OTBufferDraw::setWidthHeight(unsigned w, unsigned h)
{
    setSize(CRect(size.left, size.top, size.left + static_cast<long>(w), size.top + static_cast<long>(h)));
}

// Zeroes the values even when the width has not changed, unlike setSize.
void OTBufferDraw::allocDrawBuffer()
{
    const long w = std::max<long>(0, static_cast<long>(size.width()));
    values.assign(w > 0 ? static_cast<size_t>(w) + 1 : 0, 0.0f);
}

void OTBufferDraw::setColors(CColor line, CColor back, CColor fill)
{
    if (line == lineColour && back == backColour && fill == fillColour)
        return;
    lineColour = line;
    backColour = back;
    fillColour = fill;
    preCacheColorFade();
}

void OTBufferDraw::buildFade(std::array<uint32_t, 256>& table, CColor line, CColor towards)
{
    auto channel = [](unsigned char l, unsigned char t, double f) {
        const int v = l + static_cast<int>((static_cast<int>(t) - static_cast<int>(l)) * f);
        return static_cast<unsigned char>(std::clamp(v, 0, 255));
    };
    for (int i = 0; i < 256; ++i) {
        const double f = 1.0 - i / 256.0;
        table[static_cast<size_t>(i)] =
            OTRawBlit::charToIntCol(channel(line.red, towards.red, f), channel(line.green, towards.green, f),
                                    channel(line.blue, towards.blue, f), channel(line.alpha, towards.alpha, f));
    }
}

void OTBufferDraw::preCacheColorFade()
{
    buildFade(fadeBackground, lineColour, backColour);
    buildFade(fadeFill, lineColour, fillColour);
    // The split tables fade towards the same back and fill colours, so they go stale here too;
    // they are rebuilt at the next split draw.
    splitTablesValid = false;
}

namespace {

int fadeIndex(double weight)
{
    // Weights are summed in steps and may drift slightly past 1, so the index is clamped to the
    // table.
    return std::clamp(static_cast<int>(weight * 255.0), 0, 255);
}

}  // namespace

// Paints columns fromColumn .. toColumn - 1 over whatever the buffer holds, of a curve whose first
// column is curveStart.
void OTBufferDraw::render(Variant variant, long curveStart, long fromColumn, long toColumn, const Tables& tables)
{
    uint32_t* pixels = blit->getPixels();
    const long stride = blit->getWidth();
    const long columns = std::min<long>(static_cast<long>(size.width()), stride);
    const long H = std::min<long>(static_cast<long>(size.height()), blit->getHeight());
    if (!pixels || values.empty() || columns <= 0 || H <= 0)
        return;
    toColumn = std::min(toColumn, columns);
    // This is the row rowOf gives for 0.5. With H = 100, value 0 lands on row 98, value 1 on row 2
    // and the centre on row 50.
    const long centre = (H - 2) - (H - 4) / 2;
    const uint32_t fill = OTRawBlit::toPixel(fillColour);

    auto rowOf = [&](long index) {
        float v = values[static_cast<size_t>(std::clamp<long>(index, 0, static_cast<long>(values.size()) - 1))];
        // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
        if (!(v >= 0.0f))
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        return static_cast<float>(H - 2) - v * static_cast<float>(H - 4);
    };
    // The fill side's table or the background side's, swapped for the inverted variant and below
    // the centre line of the bipolar one.
    auto faded = [&](bool fillSide, long row, int index) {
        bool useFill = fillSide;
        if (variant == Variant::inverted || (variant == Variant::bipolar && row > centre))
            useFill = !useFill;
        return (useFill ? *tables.fill : *tables.background)[static_cast<size_t>(index)];
    };

    for (long x = std::max(0L, fromColumn); x < toColumn; ++x) {
        uint32_t* column = pixels + x;
        auto put = [&](long row, uint32_t word) {
            if (row >= 0 && row < H)
                column[row * stride] = word;
        };
        // The column is drawn around c, the row of value x - 1, with p and n as the rows before
        // and after it. Near the start of the curve the missing neighbours are replaced by its
        // first value. Rows grow downwards, so a smaller row is a higher value.
        const float cf = rowOf(x == curveStart ? curveStart : x - 1);
        const long c = static_cast<long>(cf);
        const long p = static_cast<long>(rowOf(x - curveStart < 2 ? curveStart : x - 2));
        const long n = static_cast<long>(rowOf(x));

        switch (variant) {
        case Variant::filled:
            for (long y = std::max(0L, c); y < H; ++y)
                column[y * stride] = fill;
            break;
        case Variant::inverted:
            for (long y = 0; y < std::min(c, H); ++y)
                column[y * stride] = fill;
            break;
        case Variant::bipolar:
            for (long y = std::max(0L, std::min(c, centre)); y < std::min(std::max(c, centre), H); ++y)
                column[y * stride] = fill;
            break;
        }

        // True at a peak or a valley, where the curve does not go on in the direction it came
        // from. The fade below then runs from the farther neighbour, so the longer flank is the
        // one smoothed.
        const bool turning = (p > c) != (n < c);
        const long r = turning ? (std::labs(p - c) > std::labs(n - c) ? p : n) : p;
        if (r != c) {
            // The weight grows towards the curve: from r = 10 to c = 14 the step is 0.2, and rows
            // 10 to 13 get 0.2, 0.4, 0.6 and 0.8. Row c is left to the code after this loop.
            const double s = 1.0 / static_cast<double>(std::labs(r - c) + 1);
            const long step = r < c ? 1 : -1;
            double weight = s;
            for (long y = r; y != c; y += step, weight += s)
                put(y, faded(c < p, y, fadeIndex(weight)));
        }
        if (turning) {
            put(c, tables.line);
        } else {
            const long d = n > c ? 1 : -1;
            if (n != c + d) {
                const double s = 1.0 / static_cast<double>(std::labs(n - c) + 1);
                // The mirror image of the fade above: full line colour at c, thinning out towards
                // n, with row n included.
                double weight = 1.0;
                for (long y = c;; y += d, weight -= s) {
                    put(y, faded(c <= n, y, fadeIndex(weight)));
                    if (y == n)
                        break;
                }
            }
        }
        // On a nearly flat stretch the fraction lost by rounding is shared between the rows above
        // and below. For cf = 50.25, row 49 gets weight 0.75 and row 51 gets 0.25, which hides the
        // stair steps.
        if (std::labs(c - p) < 2) {
            const float frac = cf - static_cast<float>(c);
            if (c - 1 <= n)
                put(c - 1, faded(false, c - 1, fadeIndex(1.0 - frac)));
            if (n <= c + 1)
                put(c + 1, faded(true, c + 1, fadeIndex(frac)));
        }
    }
    // Drawn after the columns so that the centre line stays unbroken over fill and fades.
    if (variant == Variant::bipolar && centre >= 0 && centre < H)
        std::fill(pixels + centre * stride, pixels + centre * stride + columns, tables.line);
}

void OTBufferDraw::renderWhole(Variant variant, long start)
{
    if (!blit->getPixels() || values.empty())
        return;
    // The whole buffer is cleared, so columns before start show the plain back colour.
    blit->fill(OTRawBlit::toPixel(backColour));
    render(variant, start, start, static_cast<long>(size.width()), {&fadeBackground, &fadeFill, OTRawBlit::toPixel(lineColour)});
}

void OTBufferDraw::bufferDrawFillRaw(unsigned start)
{
    renderWhole(Variant::filled, static_cast<long>(start));
}

void OTBufferDraw::bufferDrawFillInvertRaw()
{
    renderWhole(Variant::inverted, 0);
}

void OTBufferDraw::bufferDrawFillBipolarRaw()
{
    renderWhole(Variant::bipolar, 0);
}

void OTBufferDraw::bufferDrawFillRawSplit(unsigned split, CColor colour)
{
    if (!blit->getPixels() || values.empty())
        return;
    // The colour test lets repeated draws with one split colour reuse the tables.
    if (!splitTablesValid || !(colour == splitColour)) {
        buildFade(splitBackground, colour, backColour);
        buildFade(splitFill, colour, fillColour);
        splitColour = colour;
        splitTablesValid = true;
    }
    blit->fill(OTRawBlit::toPixel(backColour));
    const long columns = static_cast<long>(size.width());
    // A split past the right edge leaves the second pass with no columns. With 100 columns and
    // split 40, the passes cover 0 to 39 and 40 to 99.
    const long middle = std::min<long>(static_cast<long>(split), columns);
    // Both passes read the values of one curve, so the part after the split joins the one before.
    render(Variant::filled, 0, 0, middle, {&fadeBackground, &fadeFill, OTRawBlit::toPixel(lineColour)});
    render(Variant::filled, 0, middle, columns, {&splitBackground, &splitFill, OTRawBlit::toPixel(colour)});
}

void OTBufferDraw::show(VSTGUI::CDrawContext* context)
{
    blit->draw(context, size, VSTGUI::CPoint(0, 0));
}

void OTBufferDraw::bufferDrawFill(VSTGUI::CDrawContext* context)
{
    bufferDrawFillRaw(0);
    show(context);
}

void OTBufferDraw::bufferDrawFillInvert(VSTGUI::CDrawContext* context)
{
    bufferDrawFillInvertRaw();
    show(context);
}

void OTBufferDraw::bufferDrawFillBipolar(VSTGUI::CDrawContext* context)
{
    bufferDrawFillBipolarRaw();
    show(context);
}

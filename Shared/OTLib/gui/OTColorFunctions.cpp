/*
 * Small helpers that pack, mix and scale colours, and two that lay bitmaps along a horizontal
 * strip. The colour arithmetic goes through wider types and comes back through low8, so a result
 * outside 0 to 255 wraps instead of stopping at the limit. Callers that want saturation have to
 * keep their factors in range. The strip helpers share repeatAcross, which tiles a bitmap and cuts
 * the last copy.
 */
#include "OTLib/gui/OTColorFunctions.h"

#include <cmath>
#include <cstdint>

#include "vstgui/CBitmap.h"

using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

unsigned char low8(int64_t v) { return static_cast<unsigned char>(static_cast<uint64_t>(v) & 0xFFu); }

// Truncation toward zero, kept inside the 64-bit range (NaN gives 0) so any float is safe.
int64_t truncate(double v)
{
    if (std::isnan(v))
        return 0;
    // The limit stays below the 64-bit maximum of about 9.22e18, which leaves room for the byte
    // mixByte adds afterwards.
    if (v >= 9.0e18)
        return INT64_C(9000000000000000000);
    if (v <= -9.0e18)
        return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(v);
}

unsigned char mixByte(unsigned char a, unsigned char b, float t)
{
    // Going from 200 to 100 with t = 0.25 adds -25 and gives 175. A t outside 0 to 1 can wrap: 100
    // to 200 with t = 2 makes 300, which comes out as 44.
    return low8(a + truncate(static_cast<double>(static_cast<float>(b - a) * t)));
}

}  // namespace

CColor charToCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    return CColor{red, green, blue, alpha};
}

CColor intToCol(int red, int green, int blue, int alpha) { return CColor{low8(red), low8(green), low8(blue), low8(alpha)}; }

CColor intToCol(int value)
{
    const auto v = static_cast<uint32_t>(value);
    return CColor{low8(v), low8(v >> 8), low8(v >> 16), low8(v >> 24)};
}

int colToInt(const CColor& c)
{
    // Red is the lowest byte and alpha the highest, so 1, 2, 3, 4 packs to 0x04030201, and
    // intToCol(int) reverses it. The shifts are unsigned because a high alpha would reach the sign
    // bit.
    const uint32_t v = static_cast<uint32_t>(c.red) | (static_cast<uint32_t>(c.green) << 8) |
                       (static_cast<uint32_t>(c.blue) << 16) | (static_cast<uint32_t>(c.alpha) << 24);
    return static_cast<int>(v);
}

CColor mixColors(CColor& a, CColor& b, float t)
{
    return CColor{mixByte(a.red, b.red, t), mixByte(a.green, b.green, t), mixByte(a.blue, b.blue, t),
                  mixByte(a.alpha, b.alpha, t)};
}

void calcCol(float t, CColor a, CColor b, CColor& out)
{
    // The weight runs opposite to mixColors: t = 1 gives a and t = 0 gives b.
    const float u = 1.0f - t;
    out = CColor{mixByte(a.red, b.red, u), mixByte(a.green, b.green, u), mixByte(a.blue, b.blue, u),
                 mixByte(a.alpha, b.alpha, u)};
}

void calcCol(float t, OTFloatArray3 a, OTFloatArray3 b, CColor& out)
{
    const float u = 1.0f - t;
    // The float channels are mixed first and truncated once at the end, unlike the byte version,
    // which truncates the difference.
    out.red = low8(truncate(static_cast<double>(a.red + (b.red - a.red) * u)));
    out.green = low8(truncate(static_cast<double>(a.green + (b.green - a.green) * u)));
    out.blue = low8(truncate(static_cast<double>(a.blue + (b.blue - a.blue) * u)));
    out.alpha = 254;
}

// Alpha is passed on unscaled. A factor above 1 can wrap: 200 times 1.5 is 300 and becomes 44.
CColor multCol(CColor& colour, float f)
{
    const auto scale = [f](unsigned char c) { return low8(truncate(static_cast<double>(static_cast<float>(c) * f))); };
    return CColor{scale(colour.red), scale(colour.green), scale(colour.blue), colour.alpha};
}

void colorAdd(CColor& colour, unsigned n)
{
    // Adding 10 to 250 gives 260, which wraps to 4; alpha is not touched.
    colour.red = low8(static_cast<int64_t>(colour.red) + n);
    colour.green = low8(static_cast<int64_t>(colour.green) + n);
    colour.blue = low8(static_cast<int64_t>(colour.blue) + n);
}

namespace {
// Copies of the bitmap from x0, each as wide as the bitmap, the last cut at x1.
void repeatAcross(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, long x0, long x1, const CRect& area)
{
    const long w = bitmap->getWidth();
    if (w <= 0)
        return;
    for (long x = x0; x < x1; x += w)
        bitmap->draw(context, CRect(x, area.top, x + w < x1 ? x + w : x1, area.bottom), CPoint(0, 0));
}
}  // namespace

void drawLeftMiddleRight(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* left, VSTGUI::CBitmap* middle,
                         VSTGUI::CBitmap* right, CRect area)
{
    if (!context)
        return;
    // A missing end piece counts as width 0, so the middle reaches to that edge. For an area from
    // 0 to 100 with ends 10 and 15 wide and a middle of 30, the copies cover 10 to 40, 40 to 70
    // and 70 to 85.
    const long lw = left ? left->getWidth() : 0;
    const long rw = right ? right->getWidth() : 0;
    if (left)
        left->draw(context, CRect(area.left, area.top, area.left + lw, area.bottom), CPoint(0, 0));
    if (right)
        right->draw(context, CRect(area.right - rw, area.top, area.right, area.bottom), CPoint(0, 0));
    if (middle)
        repeatAcross(context, middle, area.left + lw, area.right - rw, area);
}

void drawContinues(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, CRect area)
{
    if (!context || !bitmap)
        return;
    repeatAcross(context, bitmap, area.left, area.right, area);
}

// Raw pixel buffers and the filled-curve renderer: buffer geometry, clipped painting, blended
// channels, and the three curve variants against buffers worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTBitmap.h"
#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTRawBlit.h"

using gui_test::Canvas;
using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::MakeCColor;

namespace {

// Frame and canvas belong together here: members are built in the order declared, and the canvas
// takes the frame's address, so the frame has to come first. Destruction runs the other way round,
// and the canvas goes before its frame.
struct Surface {
    Surface() : frame(CRect(0, 0, 200, 200), nullptr, nullptr), canvas(&frame, 200, 200) {}
    OTFrame frame;
    Canvas canvas;
};

// A blit whose pixel memory exists.
void realise(OTRawBlit& blit, Surface& s)
{
    // Drawing once is what gives the blit its memory; until then getPixels() is null and paint
    // calls do nothing. The 200 x 200 canvas is merely the place the first draw goes to.
    blit.draw(s.canvas.context, CRect(0, 0, blit.getWidth(), blit.getHeight()), CPoint(0, 0));
    // ASSERT_NE returns from this helper alone, so after a failure the calling test still runs on.
    ASSERT_NE(blit.getPixels(), nullptr);
}

}  // namespace

// Checks the buffer's life cycle: geometry is known at once, memory appears at the first draw, and
// a changed size or dealloc() takes it away again.
TEST(OTRawBlitTest, WidthPadsToTheNextMultipleOfFourAndPaintingWaitsForTheFirstDraw)
{
    struct Case { long w, h, width, count; };
    // A width that is already a multiple of four still moves up to the next one: 4 becomes 8 and
    // 100 becomes 104, while 101 also becomes 104. The count includes the padding, so 100 x 50
    // holds 104 * 50 = 5200 words.
    for (const Case& c : {Case{100, 50, 104, 5200}, Case{101, 50, 104, 5200}, Case{3, 2, 4, 8}, Case{4, 1, 8, 8}}) {
        OTRawBlit blit(c.w, c.h);
        EXPECT_EQ(blit.getWidth(), c.width) << c.w;
        EXPECT_EQ(blit.getHeight(), c.h);
        EXPECT_EQ(blit.getCount(), c.count);
        blit.fill(0x12345678u);  // no memory yet: nothing happens
        blit.drawPixel(1, 1, 0xFFu);
        EXPECT_EQ(blit.getPixels(), nullptr);
    }
    Surface s;
    OTRawBlit blit(10, 10);
    realise(blit, s);
    // Fresh memory is opaque black, not zero: the word is 0x000000FF with alpha in its lowest
    // byte.
    EXPECT_EQ(blit.getpixelColor(0, 0), OTRawBlit::charToIntCol(0, 0, 0, 255));
    blit.setSize(10, 10);  // unchanged: memory kept
    EXPECT_NE(blit.getPixels(), nullptr);
    // A different size drops the old memory, so callers must expect null pixels until the next
    // draw, even though the blit was painted before.
    blit.setSize(20, 10);
    EXPECT_EQ(blit.getPixels(), nullptr);
    realise(blit, s);
    blit.dealloc();
    EXPECT_EQ(blit.getPixels(), nullptr);
}

TEST(OTRawBlitTest, PixelWordHoldsAlphaRedGreenBlueInBytesZeroToThreeAndShowsOnTheContext)
{
    // Red 0x11 goes to byte 1, green 0x22 to byte 2, blue 0x33 to byte 3 and alpha 0x44 to byte 0,
    // which reads as 0x33221144 when written as one number. toPixel has to give the same word for
    // the same colour.
    EXPECT_EQ(OTRawBlit::charToIntCol(0x11, 0x22, 0x33, 0x44), 0x33221144u);
    EXPECT_EQ(OTRawBlit::toPixel(MakeCColor(0x11, 0x22, 0x33, 0x44)), 0x33221144u);
    Surface s;
    OTRawBlit blit(8, 8);
    realise(blit, s);
    blit.fill(OTRawBlit::toPixel(MakeCColor(10, 200, 30, 255)));
    blit.drawPixel(2, 3, OTRawBlit::toPixel(MakeCColor(250, 0, 0, 255)));
    // The buffer's origin lands on (20, 20), so its pixel (2, 3) shows at (22, 23). This spot lies
    // clear of the area at the canvas origin that realise() drew to.
    blit.draw(s.canvas.context, CRect(20, 20, 28, 28), CPoint(0, 0));
    EXPECT_EQ(s.canvas.pixel(20, 20), MakeCColor(10, 200, 30, 255));
    EXPECT_EQ(s.canvas.pixel(22, 23), MakeCColor(250, 0, 0, 255));
}

TEST(OTRawBlitTest, LinesClipToTheBufferAndSkipTheirEndPoint)
{
    Surface s;
    OTRawBlit blit(12, 12);  // 16 x 12
    realise(blit, s);
    const uint32_t ink = 0xFFFFFFFFu;
    const uint32_t black = blit.getpixelColor(0, 0);
    // Collects the pixels that equal the ink exactly, row by row and left to right within a row,
    // so the expected lists have to be sorted the same way. A blended pixel would not be counted.
    auto painted = [&] {
        std::vector<std::pair<long, long>> out;
        for (long y = 0; y < blit.getHeight(); ++y)
            for (long x = 0; x < blit.getWidth(); ++x)
                if (blit.getpixelColor(x, y) == ink)
                    out.emplace_back(x, y);
        return out;
    };
    // The start passed here is the right-hand point, yet (10, 5) is the one left unpainted: a flat
    // line is walked from its smaller x, and the point with the larger x is left out. Column 2 has
    // 9.5 and column 3 has 9.0, both row 9; columns 4 and 5 have 8.5 and 8.0, both row 8.
    blit.drawLine(CPoint(10, 5), CPoint(2, 9), ink);
    const auto forward = painted();
    // Row 9.5 falling half a row a column from (2, 9), without the end point (10, 5); row by row.
    const std::vector<std::pair<long, long>> expected = {{8, 6}, {9, 6}, {6, 7}, {7, 7}, {4, 8}, {5, 8}, {2, 9}, {3, 9}};
    EXPECT_EQ(forward, expected);
    blit.fill(black);
    // The same two points in the other order must paint the same pixels, since the walk does not
    // depend on which one is passed first.
    blit.drawLine(CPoint(2, 9), CPoint(10, 5), ink);
    EXPECT_EQ(painted(), forward);

    // A steep line walks its rows from the smaller y, column 3.5 moving a quarter a row; a
    // diagonal is walked by rows too (its end (0, 4) left out); a flat one climbs a row after
    // half its columns, its first row taken from the start's y + 0.5.
    struct Line { CPoint from, to; std::vector<std::pair<long, long>> pixels; };
    // The steep case traced: rows 1 and 2 give 3.5 and 3.75, column 3; rows 3 to 6 give 4.0 to
    // 4.75, column 4; rows 7 and 8 give 5.0 and 5.25, column 5; row 9 is the end left out. In the
    // flat case 0.5 + 4/8 reaches 1.0 at column 4, which starts the second row.
    const Line lines[] = {
        {CPoint(5, 9), CPoint(3, 1), {{3, 1}, {3, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 7}, {5, 8}}},
        {CPoint(0, 4), CPoint(4, 0), {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
        {CPoint(0, 0), CPoint(8, 1), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
    };
    for (const Line& l : lines) {
        blit.fill(black);
        blit.drawLine(l.from, l.to, ink);
        EXPECT_EQ(painted(), l.pixels) << l.from.x << "," << l.from.y;
    }

    blit.fill(black);
    blit.drawLine(CPoint(4, 4), CPoint(4, 4), ink);
    // Both calls take the fixed coordinate first, the row here and the column below, and then the
    // start and end along the line. An equal start and end is an empty span.
    blit.horizLine(3, 5, 5, ink);
    blit.vertLine(3, 5, 5, ink);
    EXPECT_TRUE(painted().empty());
    // Everything outside lands nowhere.
    blit.drawPixel(-1, 0, ink);
    // With 16 columns and 12 rows, 16 and 12 are the first coordinates past the buffer.
    blit.drawPixel(16, 0, ink);
    blit.drawPixel(0, 12, ink);
    blit.horizLine(-3, 0, 16, ink);
    blit.horizLine(11, -100, 100, ink);
    blit.vertLine(-2, 0, 12, ink);
    blit.vertLine(15, -50, 50, ink);
    blit.drawLine(CPoint(-40, -30), CPoint(60, 70), ink);
    blit.drawLineBlended(CPoint(-40, 300), CPoint(900, -10), ink, 0.5f);
    // Forty rings are more than 16 x 12 pixels can hold. Mixing the ink into pixels that already
    // hold it changes nothing, so row 11 and column 15, painted by the clipped lines above, can
    // still be checked for the exact ink below.
    blit.drawFadingFrame(ink, 40);
    // Reading outside gives 0, which differs from the opaque black of an unpainted pixel.
    EXPECT_EQ(blit.getpixelColor(16, 0), 0u);
    EXPECT_EQ(blit.getpixelColor(3, 11), ink);
    EXPECT_EQ(blit.getpixelColor(15, 3), ink);
}

TEST(OTRawBlitTest, BlendsMixEachColourChannelWithItselfAndKeepAlpha)
{
    Surface s;
    OTRawBlit blit(4, 4);  // 8 x 4
    realise(blit, s);
    const uint32_t base = OTRawBlit::charToIntCol(100, 0, 200, 255);
    const uint32_t colour = OTRawBlit::charToIntCol(200, 100, 0, 0);
    blit.fill(base);
    // Half way from (100, 0, 200) to (200, 100, 0) is (150, 50, 100). The colour's own alpha is 0,
    // and the pixel keeps its 255.
    blit.drawPixel(1, 1, colour, 0.5f);
    EXPECT_EQ(blit.getpixelColor(1, 1), OTRawBlit::charToIntCol(150, 50, 100, 255));
    // A quarter of the way: 100 + 25 = 125, 0 + 25 = 25 and 200 - 50 = 150, for the pixels that
    // still hold the base.
    blit.fadeWithColor(colour, 0.25f);
    EXPECT_EQ(blit.getpixelColor(0, 0), OTRawBlit::charToIntCol(125, 25, 150, 255));

    OTRawBlit other(4, 4);
    realise(other, s);
    other.fill(OTRawBlit::charToIntCol(0, 255, 0, 9));
    blit.fill(base);
    // An amount of 1 takes over the other buffer's colours completely, but not its alpha of 9. The
    // null source that follows has to leave the result as it is.
    blit.fadeWithRawBlit(&other, 1.0f);
    EXPECT_EQ(blit.getpixelColor(3, 3), OTRawBlit::charToIntCol(0, 255, 0, 255));
    blit.fadeWithRawBlit(nullptr, 1.0f);
    blit.drawPixel(0, 0, colour, std::nanf(""));  // no amount: no change
    EXPECT_EQ(blit.getpixelColor(0, 0), OTRawBlit::charToIntCol(0, 255, 0, 255));
}

TEST(OTRawBlitTest, FadingFrameWeightsItsRingsFromOutsideIn)
{
    Surface s;
    OTRawBlit blit(8, 6);  // 12 x 6
    realise(blit, s);
    const uint32_t black = OTRawBlit::charToIntCol(0, 0, 0, 255);
    const uint32_t white = OTRawBlit::charToIntCol(255, 255, 255, 0);
    // A frame of no rings changes nothing; the loop covers all 12 * 6 = 72 words, padding
    // included.
    blit.drawFadingFrame(white, 0);
    for (long i = 0; i < blit.getCount(); ++i)
        ASSERT_EQ(blit.getPixels()[i], black);
    // With two rings the weights are 2/3 and 1/3, so white on black gives 255 * 2 / 3 = 170
    // outside and 255 / 3 = 85 inside it.
    blit.drawFadingFrame(white, 2);
    // Ring 0 takes 2/3 of the colour, ring 1 a third, the inside nothing. The right-hand rings
    // sit on the eight visible columns; the row padding (columns 8 to 11) is never shown and stays.
    const uint32_t outer = OTRawBlit::charToIntCol(170, 170, 170, 255);
    const uint32_t inner = OTRawBlit::charToIntCol(85, 85, 85, 255);
    struct Case { long x, y; uint32_t word; };
    // Corners such as (7, 0) and (6, 1) are listed because two sides of a ring meet there: blended
    // twice, the outer corner would be 170 + 85 * 2 / 3, about 227, instead of 170.
    for (const Case& c : {Case{0, 0, outer}, Case{5, 0, outer}, Case{7, 3, outer}, Case{6, 5, outer}, Case{7, 0, outer},
                          Case{1, 1, inner}, Case{6, 4, inner}, Case{5, 1, inner}, Case{6, 1, inner}, Case{2, 2, black},
                          Case{5, 3, black}, Case{8, 0, black}, Case{8, 3, black}, Case{11, 3, black}, Case{10, 4, black}})
        EXPECT_EQ(blit.getpixelColor(c.x, c.y), c.word) << c.x << "," << c.y;
}

namespace {

// 16 columns by 12 rows (stride 20). Rows of a value v: 10 - 8 v.
constexpr uint32_t B = 0x000000FFu;  // back (0, 0, 0)
constexpr uint32_t L = 0x0000FFFFu;  // line (255, 0, 0)
constexpr uint32_t F = 0xFF0000FFu;  // fill (0, 0, 255)
// Fades computed by hand: towards back index 85 is (85, 0, 0), 170 is (170, 0, 0); towards fill
// index 85 is (85, 0, 170), 170 is (170, 0, 85).
constexpr uint32_t b85 = 0x000055FFu;
constexpr uint32_t b170 = 0x0000AAFFu;
// Blue sits in the highest byte: 0xAA is 170 and the red 0x55 is 85, a third of the way from the
// fill to the line colour.
constexpr uint32_t f85 = 0xAA0055FFu;
constexpr uint32_t f170 = 0x5500AAFFu;

// A 16 x 12 curve that is flat except for value 8, shown once so that its buffer exists. A test
// then calls one of the raw renderers, which take no context, and compares the whole buffer
// through expect().
struct Golden {
    OTBufferDraw draw{CRect(0, 0, 16, 12)};
    Surface s;
    Golden(float flat, float peak)
    {
        draw.setColors(MakeCColor(255, 0, 0, 255), MakeCColor(0, 0, 0, 255), MakeCColor(0, 0, 255, 255));
        for (size_t i = 0; i < draw.getValueCount(); ++i)
            draw.getValues()[i] = flat;
        draw.getValues()[8] = peak;
        draw.bufferDrawFill(s.canvas.context);  // creates the buffer
    }
    // Column x of the buffer, top to bottom.
    std::vector<uint32_t> column(long x) const
    {
        std::vector<uint32_t> out;
        for (long y = 0; y < 12; ++y)
            out.push_back(draw.getBlit()->getpixelColor(x, y));
        return out;
    }
    // Columns 8 to 10 are compared with the three entries of around, the other visible columns
    // with the flat one. The peak is value 8 but stands in column 9, with the rise in column 8 and
    // the fall in column 10.
    void expect(const std::vector<uint32_t>& flatColumn, const std::vector<std::vector<uint32_t>>& around) const
    {
        for (long x = 0; x < 20; ++x) {
            std::vector<uint32_t> want = flatColumn;
            if (x >= 8 && x <= 10)
                want = around[static_cast<size_t>(x - 8)];
            // A width of 16 is padded to 20, so columns 16 to 19 lie outside the curve. The back
            // colour used here is also the word that fresh memory holds.
            if (x >= 16)
                want.assign(12, B);
            EXPECT_EQ(column(x), want) << "column " << x;
        }
    }
};

}  // namespace

TEST(OTBufferDrawTest, GoldenFilledCurveTrailsItsValuesByOneColumn)
{
    // With rows at 10 - 8 v, 0.5 gives row 6 and 0.75 gives row 4. A flat stretch paints the line
    // on its own row and the one above, rows 5 and 6. Beside the peak, the two rows between 4 and
    // 6 are bridged by fade steps of 255 / 3 = 85 and 170.
    Golden g(0.5f, 0.75f);  // rows 6 and, for value 8, row 4
    g.draw.bufferDrawFillRaw();
    g.expect({B, B, B, B, B, L, L, F, F, F, F, F},
             {{B, B, B, B, b85, b170, L, F, F, F, F, F},     // column 8: rising towards the peak
              {B, B, B, B, L, f170, f85, F, F, F, F, F},     // column 9: the peak itself
              {B, B, B, B, b85, b170, L, F, F, F, F, F}});   // column 10: falling back
}

TEST(OTBufferDrawTest, GoldenInvertedCurveFillsAboveWithTheTablesSwapped)
{
    // The curve's rows are those of the filled variant; only what lies on either side is
    // exchanged, so each b word becomes an f word and the other way round.
    Golden g(0.5f, 0.75f);
    g.draw.bufferDrawFillInvertRaw();
    g.expect({F, F, F, F, F, L, L, B, B, B, B, B},
             {{F, F, F, F, f85, f170, L, B, B, B, B, B},
              {F, F, F, F, L, b170, b85, B, B, B, B, B},
              {F, F, F, F, f85, f170, L, B, B, B, B, B}});
}

TEST(OTBufferDrawTest, GoldenBipolarCurveFillsTowardsTheCentreLine)
{
    // The curve lies below the centre row here, so the fill stands above it: rows 7 and 8 in a
    // flat column, between the centre line on row 6 and the curve on rows 9 and 10. At the peak
    // the curve moves up to row 8 and the fade below it runs to the back colour.
    Golden g(0.0f, 0.25f);  // rows 10 and 8; centre row 6
    g.draw.bufferDrawFillBipolarRaw();
    g.expect({B, B, B, B, B, B, L, F, F, L, L, B},
             {{B, B, B, B, B, B, L, F, f85, f170, L, B},
              {B, B, B, B, B, B, L, F, L, b170, b85, B},
              {B, B, B, B, B, B, L, F, f85, f170, L, B}});
}

TEST(OTBufferDrawTest, FirstShowingCreatesTheBufferAndTheSecondShowsTheCurve)
{
    Surface s;
    OTBufferDraw draw(CRect(10, 10, 42, 30));
    draw.setColors(MakeCColor(255, 0, 0, 255), MakeCColor(0, 0, 0, 255), MakeCColor(0, 0, 255, 255));
    for (size_t i = 0; i < draw.getValueCount(); ++i)
        draw.getValues()[i] = 1.0f;
    draw.bufferDrawFill(s.canvas.context);
    EXPECT_EQ(s.canvas.pixel(20, 28), MakeCColor(0, 0, 0, 0)) << "the first draw shows nothing";
    draw.bufferDrawFill(s.canvas.context);
    // A value of 1 puts the line near the top of the 20 rows, so canvas row 28, buffer row 18, is
    // fill, and canvas row 10, the buffer's first, is still back colour.
    EXPECT_EQ(s.canvas.pixel(20, 28), MakeCColor(0, 0, 255, 255));
    EXPECT_EQ(s.canvas.pixel(20, 10), MakeCColor(0, 0, 0, 255));
    // Resizing drops the buffer again.
    draw.setWidthHeight(40, 20);
    EXPECT_EQ(draw.getBlit()->getPixels(), nullptr);
    // There is one value more than there are columns, 41 for a width of 40. The new size keeps the
    // left top corner, so the right edge becomes 10 + 40 = 50.
    EXPECT_EQ(draw.getValueCount(), 41u);
    EXPECT_EQ(draw.getSize(), CRect(10, 10, 50, 30));
}

TEST(OTBufferDrawTest, ConstantCurvesStartTheirFillAtTheirRowAndOutOfRangeValuesClamp)
{
    // The curve keeps two rows free at the top and one at the bottom: the row is (H - 2) - (H - 4)
    // v, which gives 18 - 16 v here and 10 - 8 v for the 12 rows of Golden. NaN counts as 0.
    struct Case { float value; long fillStarts; };
    // H = 20: a value of 0 sits on row 18, 1 on row 2; values outside 0..1 and NaN clamp.
    for (const Case& c : {Case{0.0f, 18}, Case{1.0f, 2}, Case{-3.0f, 18}, Case{7.0f, 2}, Case{std::nanf(""), 18},
                          Case{INFINITY, 2}}) {
        Surface s;
        OTBufferDraw draw(CRect(0, 0, 24, 20));
        draw.setColors(MakeCColor(255, 0, 0, 255), MakeCColor(0, 0, 0, 255), MakeCColor(0, 0, 255, 255));
        for (size_t i = 0; i < draw.getValueCount(); ++i)
            draw.getValues()[i] = c.value;
        draw.bufferDrawFill(s.canvas.context);
        // The call before this one only creates the buffer; this one computes the curve into it.
        draw.bufferDrawFillRaw();
        const OTRawBlit* blit = draw.getBlit();
        for (long x = 0; x < 24; ++x) {
            EXPECT_EQ(blit->getpixelColor(x, c.fillStarts), 0x0000FFFFu) << c.value << " col " << x;  // the line
            EXPECT_EQ(blit->getpixelColor(x, c.fillStarts + 1), 0xFF0000FFu) << c.value << " col " << x;
            EXPECT_EQ(blit->getpixelColor(x, 19), 0xFF0000FFu);
            // The row just above the line's row is painted as line too, so the back colour is
            // looked for two rows up. For a value of 1 that is row 0, still inside the buffer.
            EXPECT_EQ(blit->getpixelColor(x, c.fillStarts - 2), 0x000000FFu);
        }
    }
}

TEST(OTBufferDrawTest, UnchangedColoursKeepTheTablesAndNewOnesRebuildThem)
{
    OTBufferDraw draw(CRect(0, 0, 8, 8));
    const CColor line = MakeCColor(200, 100, 0, 255), back = MakeCColor(0, 0, 0, 255), fill = MakeCColor(0, 50, 250, 255);
    draw.setColors(line, back, fill);
    // index 0 is the far colour, 255 nearly the line colour.
    EXPECT_EQ(draw.getFadeBackground()[0], OTRawBlit::toPixel(back));
    EXPECT_EQ(draw.getFadeFill()[0], OTRawBlit::toPixel(fill));
    // Index 128 is half way between fill and line: 0 and 200 give 100, 50 and 100 give 75, 250 and
    // 0 give 125.
    EXPECT_EQ(draw.getFadeFill()[128], OTRawBlit::charToIntCol(100, 75, 125, 255));
    // Tampered tables stay tampered while the colours stay the same.
    auto& table = const_cast<std::array<uint32_t, 256>&>(draw.getFadeFill());
    // The planted 42 works as a marker: if setColors rebuilt the table for the same colours, it
    // would be gone. One step of blue, 250 to 251, is then enough to force the rebuild.
    table[3] = 42;
    draw.setColors(line, back, fill);
    EXPECT_EQ(draw.getFadeFill()[3], 42u);
    draw.setColors(line, back, MakeCColor(0, 50, 251, 255));
    EXPECT_NE(draw.getFadeFill()[3], 42u);
}

TEST(OTBufferDrawTest, SplitCurveChangesItsLineColourAtTheSplitColumn)
{
    Surface s;
    Golden g(0.5f, 0.5f);
    g.draw.bufferDrawFillRawSplit(6, MakeCColor(0, 255, 0, 255));
    const uint32_t green = OTRawBlit::toPixel(MakeCColor(0, 255, 0, 255));
    for (long x = 0; x < 16; ++x) {
        // With both values 0.5 the line covers rows 5 and 6, so row 5 shows the line colour:
        // columns 0 to 5 keep the first one, column 6 is the first in the new one. The fill in row
        // 9 is the same on both sides.
        EXPECT_EQ(g.column(x)[5], x < 6 ? L : green) << x;
        EXPECT_EQ(g.column(x)[9], F) << x;
    }
    // The split colour lasts for that one call; the curve's own line colour is unchanged
    // afterwards.
    EXPECT_EQ(g.draw.getLineColour(), MakeCColor(255, 0, 0, 255));
    g.draw.bufferDrawFillRawSplit(100, MakeCColor(0, 255, 0, 255));  // past the end: all in the line colour
    EXPECT_EQ(g.column(15)[5], L);
}

TEST(OTBufferDrawTest, EmptyAndTinyAreasPaintNothingOutsideTheBuffer)
{
    Surface s;
    // Besides empty areas, the last one has its right and bottom edges before its left and top, so
    // its size is negative. The test holds no expectation; it passes when these calls come back.
    for (const CRect& r : {CRect(0, 0, 0, 0), CRect(0, 0, 5, 0), CRect(0, 0, 0, 7), CRect(0, 0, 3, 1), CRect(0, 0, 2, 3),
                           CRect(5, 5, 1, 1)}) {
        OTBufferDraw draw(r);
        // Values that alternate between 0 and 1 give the steepest jumps a column can have.
        for (size_t i = 0; i < draw.getValueCount(); ++i)
            draw.getValues()[i] = static_cast<float>(i % 2);
        // The first pass may be the one that creates the buffer, and the second then works with it
        // in place.
        for (int pass = 0; pass < 2; ++pass) {
            draw.bufferDrawFill(s.canvas.context);
            draw.bufferDrawFillInvert(s.canvas.context);
            draw.bufferDrawFillBipolar(s.canvas.context);
            draw.bufferDrawFillRaw(400);
            draw.bufferDrawFillRawSplit(1, MakeCColor(1, 2, 3, 255));
        }
    }
}

TEST(OTBufferDrawTest, RendersTheThreeVariantsOfASineForReview)
{
    Surface s;
    const CColor line = MakeCColor(255, 220, 120, 255), back = MakeCColor(20, 24, 32, 255), fill = MakeCColor(40, 110, 200, 255);
    const char* names[] = {"filled", "inverted", "bipolar", "split"};
    for (int variant = 0; variant < 4; ++variant) {
        // Four strips of 44 rows, 48 apart: the last one spans rows 148 to 192 and still fits the
        // canvas of 200.
        OTBufferDraw draw(CRect(4, 4 + variant * 48, 196, 48 + variant * 48));
        draw.setColors(line, back, fill);
        for (size_t i = 0; i < draw.getValueCount(); ++i)
            draw.getValues()[i] = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.07f) * (variant == 2 ? 1.0f : 0.9f);
        for (int pass = 0; pass < 2; ++pass) {
            switch (variant) {
            case 0: draw.bufferDrawFill(s.canvas.context); break;
            case 1: draw.bufferDrawFillInvert(s.canvas.context); break;
            case 2: draw.bufferDrawFillBipolar(s.canvas.context); break;
            default:
                draw.bufferDrawFill(s.canvas.context);
                // The raw renderer only changes the buffer, so the result has to be drawn to the
                // context separately. Column 96 is the middle of the 192 columns.
                draw.bufferDrawFillRawSplit(96, MakeCColor(120, 255, 120, 255));
                draw.getBlit()->draw(s.canvas.context, draw.getSize(), CPoint(0, 0));
            }
        }
        // Every column shows both sides of the curve (the bipolar one has no fill where it crosses
        // its centre line).
        const long top = 4 + variant * 48;
        // Eight columns are sampled, 6 to 167 in steps of 23.
        for (long x = 6; x < 190; x += 23) {
            bool sawBack = false, sawFill = false;
            for (long y = top; y < top + 44; ++y) {
                sawBack = sawBack || s.canvas.pixel(static_cast<int>(x), static_cast<int>(y)) == back;
                sawFill = sawFill || s.canvas.pixel(static_cast<int>(x), static_cast<int>(y)) == fill;
            }
            EXPECT_TRUE(sawBack && (sawFill || variant == 2)) << names[variant] << " column " << x;
        }
    }
    const std::string png = ::testing::TempDir() + "buffer_draw_variants.png";
    EXPECT_EQ(cairo_surface_write_to_png(s.canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);
}

TEST(OTBitmapTest, CarriesAnOffscreenItDoesNotOwn)
{
    Surface s;
    // The offscreen must outlive the bitmap that points to it: the inner block destroys the
    // bitmap, the width is read afterwards, and the test deletes the offscreen itself.
    auto* offscreen = new VSTGUI::COffscreenContext(&s.frame, 4, 4);
    {
        OTBitmap bitmap(s.frame, 4, 4);
        EXPECT_EQ(bitmap.offscreen, nullptr);
        bitmap.offscreen = offscreen;
    }
    EXPECT_EQ(offscreen->getWidth(), 4);
    delete offscreen;
}

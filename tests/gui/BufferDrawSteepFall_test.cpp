// A filled curve falling steeply through points that are no turning points: a point's column
// fades in from the previous point's row and fades out towards the next one on the fill side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTRawBlit.h"

using gui_test::Canvas;
using VSTGUI::CColor;
using VSTGUI::CRect;
using VSTGUI::MakeCColor;

namespace buffer_draw_steep_fall {

// A buffer word holds alpha, red, green, blue in bytes 0 to 3.
CColor colourOf(uint32_t word)
{
    return MakeCColor(static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word >> 16),
                      static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word));
}

TEST(BufferDrawSteepFall, AFallingPointsColumnRunsFromThePreviousRowToTheNext)
{
    OTFrame frame(CRect(0, 0, 32, 32), nullptr, nullptr);
    Canvas canvas(&frame, 32, 32);
    // H = 20 rows: value 1 on row 2, 0.5 on row 10, 0 on row 18.
    OTBufferDraw draw(CRect(0, 0, 8, 20));
    draw.setColors(MakeCColor(255, 255, 255, 255), MakeCColor(0, 0, 0, 255), MakeCColor(0, 0, 255, 255));
    const float values[] = {1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
    ASSERT_GE(draw.getValueCount(), 8u);
    for (size_t i = 0; i < draw.getValueCount(); ++i)
        draw.getValues()[i] = values[std::min<size_t>(i, 8)];
    draw.bufferDrawFill(canvas.context);  // creates the buffer
    draw.bufferDrawFillRaw();

    // Column 3 shows value 2 (row 10) between value 1 (row 2) and value 3 (row 18). From the
    // previous point: rows 2 .. 9 with weights k / 9 on the background fade (white to black:
    // the grey level is the fade index); towards the next: rows 10 .. 18 from weight 1 down on
    // the fill fade, row 10 in the line colour.
    const struct
    {
        long column, row;
        CColor colour;
    } pixels[] = {
        {3, 1, MakeCColor(0, 0, 0, 255)},         // above the connection: background
        {3, 2, MakeCColor(28, 28, 28, 255)},      // 1/9: index 28
        {3, 3, MakeCColor(56, 56, 56, 255)},      // 2/9: index 56
        {3, 9, MakeCColor(226, 226, 226, 255)},   // 8/9: index 226
        {3, 10, MakeCColor(255, 255, 255, 255)},  // weight 1: the line colour
        {3, 19, MakeCColor(0, 0, 255, 255)},      // below the connection: fill
        // Column 7 shows value 6 (row 10) after the same level (row 10) and before row 18: no
        // connection from the previous point, only the sub-pixel edge above (index 255: the line
        // colour); towards the next, the fill fade: 1 - 4/9 on row 14.
        {7, 8, MakeCColor(0, 0, 0, 255)},
        {7, 9, MakeCColor(255, 255, 255, 255)},
        {7, 10, MakeCColor(255, 255, 255, 255)},
        {7, 14, MakeCColor(141, 141, 255, 255)},
    };
    for (const auto& c : pixels)
        EXPECT_EQ(colourOf(draw.getBlit()->getpixelColor(c.column, c.row)), c.colour)
            << "column " << c.column << ", row " << c.row;
}

}  // namespace buffer_draw_steep_fall

// A filled curve's buffer is shown on the draw context at the curve's rectangle, pixel for pixel:
// the buffer's column 0 on the rectangle's left edge, its row 0 on the top edge.

#include <gtest/gtest.h>

#include <cstdint>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTRawBlit.h"

using gui_test::Canvas;
using VSTGUI::CColor;
using VSTGUI::CRect;
using VSTGUI::MakeCColor;

namespace {

// A buffer word holds alpha, red, green, blue in bytes 0 to 3.
CColor colourOf(uint32_t word)
{
    return MakeCColor(static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word >> 16),
                      static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word));
}

TEST(OTBufferDrawShow, TheShownRectangleHoldsTheBufferWithoutAShift)
{
    OTFrame frame(CRect(0, 0, 64, 48), nullptr, nullptr);
    Canvas canvas(&frame, 64, 48);
    const CRect area(10, 10, 42, 30);
    OTBufferDraw draw(area);
    draw.setColors(MakeCColor(255, 0, 0, 255), MakeCColor(0, 0, 0, 255), MakeCColor(0, 0, 255, 255));
    // A curve that changes at every fourth column, so that a shift by one column shows.
    for (size_t i = 0; i < draw.getValueCount(); ++i)
        draw.getValues()[i] = (i / 4) % 2 ? 0.8f : 0.2f;
    draw.bufferDrawFill(canvas.context);  // creates the buffer
    draw.bufferDrawFill(canvas.context);

    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            const CColor want = inside ? colourOf(draw.getBlit()->getpixelColor(x - area.left, y - area.top))
                                       : MakeCColor(0, 0, 0, 0);
            if (!(canvas.pixel(x, y) == want))
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace

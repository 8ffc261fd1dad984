// A background image draws its picture over its whole rectangle from its source offset.

#include <gtest/gtest.h>

#include <cstdint>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;

namespace {

// Draws one generated picture at two source offsets and reads back three pixels. Each picture
// colour encodes its own column and row, so a pixel shows which source position landed there.
TEST(BackgroundImageDrawing, ThePictureFillsTheRectangleFromTheSourceOffset)
{
    guikit_test::TempResources res;
    // Red by column, green by row.
    res.writePng("back.png", 60, 40, [](int x, int y) {
        return static_cast<uint32_t>(3 * x) << 24 | static_cast<uint32_t>(5 * y) << 16 | 0xFFu;
    });
    auto* picture = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("back.png"));
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    struct Case {
        CPoint offset;
    };
    const Case cases[] = {{CPoint(0, 0)}, {CPoint(4, 6)}};
    for (const Case& c : cases) {
        Canvas canvas(&frame, 100, 100);
        OTBackgroundImage image(CRect(10, 20, 40, 45), nullptr, 0, &frame, picture);
        image.setSourceOffset(c.offset);
        image.draw(canvas.context);
        // The first two points are the rectangle's corner pixels, since right and bottom are
        // exclusive. With offset (4, 6), point (39, 44) shows source column 33 and row 30: red 99,
        // green 150.
        for (const CPoint p : {CPoint(10, 20), CPoint(39, 44), CPoint(25, 30)}) {
            const VSTGUI::CColor got = canvas.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
            EXPECT_EQ(got.red, 3 * (p.x - 10 + c.offset.x)) << p.x << "," << p.y;
            EXPECT_EQ(got.green, 5 * (p.y - 20 + c.offset.y)) << p.x << "," << p.y;
        }
    }
    // Gives up the reference taken by new.
    picture->forget();
}

}  // namespace

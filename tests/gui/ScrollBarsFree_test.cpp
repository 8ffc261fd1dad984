// Scroll bars without an attached control: a drag moves position and zoom by 0.005 a pixel, and
// the horizontal bar's thumb lies where its length and position put it.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"

using gui_test::Canvas;
using VSTGUI::CColor;
using VSTGUI::MakeCColor;

namespace {

TEST(ScrollBarsFree, AVerticalBarsDragMovesByAFiveThousandthAPixel)
{
    OTFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
    gui_test::RecordingListener listener;
    float zoom = 0.2f, position = 0.3f;
    OTScrollbarY bar(CRect(0, 0, 20, 109), &listener, 0, &frame, zoom, position);
    CPoint start(10, 10);
    bar.onMouseDown(start, VSTGUI::kLButton);
    CPoint down(10, 30);
    bar.onMouseMoved(down, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(position, 0.4f);  // 20 pixels
    EXPECT_FLOAT_EQ(zoom, 0.2f);
    CPoint aside(16, 24);
    bar.onMouseMoved(aside, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(zoom, 0.23f);  // 6 pixels right
    EXPECT_FLOAT_EQ(position, 0.37f);  // 6 pixels up
}

TEST(ScrollBarsFree, AHorizontalBarsThumbLiesWhereItsLengthAndPositionPutIt)
{
    const CColor marker = MakeCColor(10, 200, 30, 255), thumb = MakeCColor(200, 20, 120, 255);
    // Bar (20, 50, 121, 60): w 101, W 100; zoom 0.5: length (int)(94 x 0.5 + 5) = 52.
    struct Case {
        float position;
        long left;  // of the thumb, from the bar's left edge: (int)((100 - 1 - 52) x position + 1)
    };
    const Case cases[] = {{0.0f, 1}, {0.5f, 24}, {1.0f, 48}};
    for (const Case& c : cases) {
        OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
        Canvas canvas(&frame, 200, 100);
        canvas.context->setFillColor(marker);
        canvas.context->fillRect(CRect(0, 0, 200, 100));
        float zoom = 0.5f, position = c.position;
        OTScrollbarX bar(CRect(20, 50, 121, 60), nullptr, 0, &frame, zoom, position);
        bar.setBackColor(thumb);
        bar.draw(canvas.context);
        const int first = static_cast<int>(20 + c.left), last = first + 52 - 1;
        EXPECT_EQ(canvas.pixel(first, 55), thumb) << c.position;
        EXPECT_EQ(canvas.pixel(last, 55), thumb) << c.position;
        EXPECT_FALSE(canvas.pixel(first - 1, 55) == thumb) << c.position;
        EXPECT_FALSE(canvas.pixel(last + 1, 55) == thumb) << c.position;
    }
}

}  // namespace

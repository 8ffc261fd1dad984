// Lines of text drawn with the platform font sit where their alignment code puts them: 0 against
// the left edge, 1 in the middle, 2 against the right edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTTextDrawing.h"

using gui_test::Canvas;

namespace {

// The first and last columns holding ink in rows top..bottom.
std::pair<int, int> inkColumns(const Canvas& canvas, int top, int bottom)
{
    int first = canvas.width, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.pixel(x, y).alpha != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(MultiLineTextAlignment, EachCodePutsTheLinesWhereItSays)
{
    OTFrame frame(CRect(0, 0, 300, 60), nullptr, nullptr);
    const CRect area(20, 0, 280, 40);
    for (const int align : {0, 1, 2}) {
        Canvas canvas(&frame, 300, 60);
        canvas.context->setFontColor(VSTGUI::MakeCColor(255, 255, 255, 255));
        drawMultiLineRegular(canvas.context, "Hi\nThere", align, area, 20);
        const auto [first, last] = inkColumns(canvas, 0, 40);
        ASSERT_LE(first, last) << align;
        const int leftGap = first - 20, rightGap = 279 - last;
        if (align == 0) {
            EXPECT_LE(leftGap, 3);
            EXPECT_GT(rightGap, 100);
        } else if (align == 1) {
            EXPECT_NEAR(leftGap, rightGap, 4);
        } else {
            EXPECT_LE(rightGap, 3);
            EXPECT_GT(leftGap, 100);
        }
    }
}

}  // namespace

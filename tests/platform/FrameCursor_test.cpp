// The frame keeps the pointer shape last asked for, for the window host and for tests.

#include <gtest/gtest.h>

#include "vstgui/CFrame.h"

TEST(FrameCursor, TheLastShapeSetIsKept)
{
    VSTGUI::CFrame frame(VSTGUI::CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_EQ(frame.getCursor(), VSTGUI::CFrame::kCursorDefault);
    for (int shape : {2, 9, 0}) {
        EXPECT_TRUE(frame.setCursor(shape));
        EXPECT_EQ(frame.getCursor(), shape);
    }
}

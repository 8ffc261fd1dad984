// A text widget's entry field starts the text top offset below the widget's top, and the widget's
// background is drawn over its rectangle from the picture's own top-left corner.

#include <gtest/gtest.h>

#include <cstdint>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTTextEdit.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;

namespace {

TEST(TextEditPlacement, TheFieldStartsTheTopOffsetBelowTheTop)
{
    OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    const int offsets[] = {0, 3, 7};
    for (const int offset : offsets) {
        OTTextEdit edit(CRect(10, 10, 110, 35), nullptr, 1, &frame, nullptr, 0);
        edit.textTopOffset = offset;
        CRect r(20, 30, 120, 55);
        edit.setViewSize(r);
        EXPECT_EQ(edit.getField().getViewSize(), CRect(20, 30 + offset, 120, 55)) << offset;
    }
}

TEST(TextEditPlacement, TheBackgroundIsDrawnFromThePicturesCorner)
{
    guikit_test::TempResources res;
    // Every column of the picture a blue of its own.
    res.writePng("field.png", 100, 25, [](int x, int) { return static_cast<uint32_t>(40 + 2 * x) << 8 | 0xFFu; });
    auto* picture = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("field.png"));
    OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    Canvas canvas(&frame, 200, 100);
    OTTextEdit edit(CRect(10, 10, 110, 35), nullptr, 1, &frame, picture, 0);
    edit.draw(canvas.context);
    for (const int x : {0, 1, 50, 99})
        EXPECT_EQ(canvas.pixel(10 + x, 12).blue, 40 + 2 * x) << x;
    picture->forget();
}

}  // namespace

// A right click on the range control with a menu moves the menu's top-left corner to the pointer.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTMinMaxControl.h"

namespace {

TEST(RangeControlMenu, ARightClickPutsTheMenuAtThePointer)
{
    const CPoint clicks[] = {CPoint(50, 20), CPoint(12, 28), CPoint(105, 11)};
    for (const CPoint& click : clicks) {
        OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
        auto* range = new OTMinMaxControl(CRect(10, 10, 110, 30), nullptr, 7, 8, &frame);
        frame.addView(range);
        auto* menu = new gui_test::Probe(CRect(5, 7, 45, 67), &frame);
        range->addMenu(menu);
        CPoint p(click);
        frame.onMouseDown(p, VSTGUI::kRButton);
        EXPECT_EQ(menu->getViewSize(), CRect(click.x, click.y, click.x + 40, click.y + 60)) << click.x;
        menu->looseFocus();
        menu->forget();
    }
}

}  // namespace

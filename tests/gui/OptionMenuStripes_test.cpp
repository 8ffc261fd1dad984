// A striped list's even rows are tiled with the stripe picture from three pixels left of the
// first row on, in steps of the picture's width.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::MakeCColor;

namespace option_menu_stripes {

TEST(OptionMenuStripes, TheStripeTilesStartThreePixelsLeftOfTheFirstRow)
{
    guikit_test::TempResources res;
    // 5 wide: a red first column, the others green.
    res.writePng("stripe.png", 5, 30, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0x00FF00FFu; });
    CBitmap* stripe = new CBitmap(VSTGUI::CResourceDescription("stripe.png"));
    const CColor red = MakeCColor(255, 0, 0, 255), green = MakeCColor(0, 255, 0, 255);

    OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    frame.setDefaultFontSize(10);
    Canvas canvas(&frame, 200, 100);
    auto* m = new OTOptionMenu(CRect(10, 10, 60, 30), nullptr, 1, &frame, "Menu", OTOptionMenu::kStriped);
    m->stripeImage = stripe;
    m->addEntry("a");
    m->addEntry("b");
    const long left = 40, right = 120, top = 20;
    m->drawList(canvas.context, CRect(left, top, right, top + 10), -1, false);
    // Row 0 lies 2 pixels down; its tiles begin at left - 3 = 37: red at 37 + 5k.
    const int y = top + 2 + 4;
    for (int x = 100; x < right; ++x)
        EXPECT_EQ(canvas.pixel(x, y), (x - (left - 3)) % 5 == 0 ? red : green) << "x " << x;
    m->forget();
    stripe->forget();
}

}  // namespace option_menu_stripes

// The logo animation's offset over its timer ticks and the object display's lazy buffer and
// sprite blend over its test pattern.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTLogoAndObject.h"
#include "platform/GuiKitTestSupport.h"

using gui_test::Canvas;
using guikit_test::TempResources;
using VSTGUI::MakeCColor;

TEST(LogoAniTest, OffsetRunsUpAndBackOverItsTicks)
{
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    LogoAni logo(CRect(0, 0, 80, 40), nullptr, 1, &frame);
    EXPECT_EQ(logo.getTimer().getInterval(), 160);
    EXPECT_FALSE(logo.getTimer().isRunning());
    // Tick 1 turns the direction at 0; up to 560, held once at the top, down to 0, turned again.
    const std::vector<int> offsets = {0, 80, 160, 240, 320, 400, 480, 560, 560, 480, 400, 320, 240, 160, 80, 0, 0, 80};
    const std::vector<bool> directions = {true, true, true, true, true, true, true, true, false,
                                          false, false, false, false, false, false, false, true, true};
    for (size_t i = 0; i < offsets.size(); ++i) {
        logo.setDirty(false);
        EXPECT_TRUE(logo.onTimer());
        EXPECT_EQ(logo.getOffset(), offsets[i]) << "tick " << i + 1;
        EXPECT_EQ(logo.getDirection(), directions[i]) << "tick " << i + 1;
        EXPECT_TRUE(logo.isDirty());
    }
}

TEST(MultiObjectDrawTest, FirstDrawShowsNothingAndLaterDrawsShowTheSpriteOverThePattern)
{
    TempResources temp;
    temp.writePng(MultiObjectDraw::kSpriteName, 8, 8, [](int, int) { return 0xFF0000FFu; });
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* view = new MultiObjectDraw(CRect(10, 10, 50, 42), nullptr, 1, &frame);
    frame.addView(view);
    EXPECT_EQ(view->getBlit().getWidth(), 44);
    EXPECT_EQ(view->getSpriteWidth(), 8);
    float x = 0.0f, y = 0.0f;
    view->xSource = &x;
    view->ySource = &y;
    Canvas canvas(&frame, 100, 100);
    view->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(12, 12).alpha, 0) << "the first draw only makes the buffer";
    view->draw(canvas.context);
    // Twice blended at strength 250: (255 x 250 + 48 x 6) / 256 = 250, then (255 x 250 + 250 x 6) / 256.
    EXPECT_EQ(canvas.pixel(10, 10), MakeCColor(254, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(17, 17), MakeCColor(254, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(30, 30), MakeCColor(48, 48, 48, 255)) << "the pattern";
    EXPECT_EQ(canvas.pixel(18, 10), MakeCColor(96, 96, 96, 255));

    // Moving the source re-renders; positions far outside, and no number at all, stay in bounds.
    for (float v : {0.5f, 0.95f, -2.0f, 3.0f, NAN, INFINITY}) {
        x = v;
        y = v;
        view->update(nullptr);
        view->draw(canvas.context);
    }
    x = 0.5f;
    y = 0.0f;
    view->update(nullptr);
    view->draw(canvas.context);
    // Sprite at x 20 (strength 125) and at x 18 (strength 137): the left edge shows the second alone.
    EXPECT_EQ(canvas.pixel(10, 10), MakeCColor(48, 48, 48, 255));
    EXPECT_GT(canvas.pixel(29, 12).red, 100);
    EXPECT_EQ(canvas.pixel(29, 12).green, canvas.pixel(29, 12).blue);
    EXPECT_LT(canvas.pixel(29, 12).green, 48);
    const std::string png = ::testing::TempDir() + "object_display.png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);

    // Without its picture the display shows the pattern alone.
    TempResources none;
    MultiObjectDraw bare(CRect(0, 0, 16, 16), nullptr, 1, &frame);
    EXPECT_EQ(bare.getSpriteWidth(), 0);
    bare.draw(canvas.context);
    bare.draw(canvas.context);
}

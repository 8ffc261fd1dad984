// The logo animation's offset over its timer ticks and the object display's lazy buffer and
// sprite blend over its test pattern.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

namespace {

// An object display of 40 x 32 at (10, 10) in a window, over an 8 x 8 sprite of one straight
// colour (0xRRGGBBAA), with its two sources bound and a canvas to draw into.
struct ObjectDisplay {
    explicit ObjectDisplay(uint32_t rgba)
    {
        temp.writePng(MultiObjectDraw::kSpriteName, 8, 8, [rgba](int, int) { return rgba; });
        view = new MultiObjectDraw(CRect(10, 10, 50, 42), nullptr, 1, &frame);
        frame.addView(view);
        view->xSource = &x;
        view->ySource = &y;
    }
    TempResources temp;
    OTFrame frame{CRect(0, 0, 100, 100), nullptr, nullptr};
    MultiObjectDraw* view = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    Canvas canvas{&frame, 100, 100};
};

}  // namespace

TEST(MultiObjectDrawTest, FirstDrawShowsNothingAndLaterDrawsShowTheSpriteOverThePattern)
{
    ObjectDisplay d(0xFF0000FFu);
    MultiObjectDraw* view = d.view;
    float& x = d.x;
    float& y = d.y;
    Canvas& canvas = d.canvas;
    EXPECT_EQ(view->getBlit().getWidth(), 44);
    EXPECT_EQ(view->getSpriteWidth(), 8);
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
    MultiObjectDraw bare(CRect(0, 0, 16, 16), nullptr, 1, &d.frame);
    EXPECT_EQ(bare.getSpriteWidth(), 0);
    bare.draw(canvas.context);
    bare.draw(canvas.context);
}

// The sprite is laid twice: at the sources' place with strength (1 - x) x 250, then again at 0.9
// of x, a little further left and stronger. Each pass takes every colour byte to
// (sprite x k + old x (255 - a)) / 256 with a = sprite alpha x k / 256.
TEST(MultiObjectDrawTest, TheTwoPassesLandAtTheirPlacesWithTheirStrengths)
{
    ObjectDisplay d(0xC86432FFu);
    d.x = 0.5f;
    d.view->draw(d.canvas.context);
    d.view->update(nullptr);
    d.view->draw(d.canvas.context);
    const Canvas& canvas = d.canvas;

    auto pass = [](int sprite, int old, int k) { return (sprite * k + old * (255 - 255 * k / 256)) / 256; };
    // x 0.5: columns 20 to 27 at strength 125; 0.45: columns 18 to 25 at strength 137. The
    // pattern's first row is grey 48 up to column 23 and 96 from column 24.
    struct Column {
        int column;
        int grey;
        std::vector<int> strengths;  // in the order the passes lay them
    };
    const Column columns[] = {
        {17, 48, {}}, {18, 48, {137}}, {19, 48, {137}}, {20, 48, {125, 137}}, {23, 48, {125, 137}},
        {24, 96, {125, 137}}, {25, 96, {125, 137}}, {26, 96, {125}}, {27, 96, {125}}, {28, 96, {}},
    };
    for (const Column& c : columns) {
        int r = c.grey, g = c.grey, b = c.grey;
        for (int k : c.strengths) {
            r = pass(200, r, k);
            g = pass(100, g, k);
            b = pass(50, b, k);
        }
        for (int row : {0, 7})
            EXPECT_EQ(canvas.pixel(10 + c.column, 10 + row),
                      MakeCColor(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                 static_cast<unsigned char>(b), 255))
                << c.column << ", " << row;
    }
    EXPECT_EQ(canvas.pixel(10 + 20, 10 + 8), MakeCColor(96, 96, 96, 255)) << "below the sprite";
}

// The y source alone moves the sprite: at y 0.5 its top row lands at trunc(32 x 0.5) = 16 rows
// down the view, whatever the view's width.
TEST(MultiObjectDrawTest, TheYSourceAloneMovesTheSpriteDown)
{
    ObjectDisplay d(0xFF0000FFu);
    d.view->draw(d.canvas.context);
    d.view->draw(d.canvas.context);
    ASSERT_EQ(d.canvas.pixel(10, 10), MakeCColor(254, 0, 0, 255));
    d.y = 0.5f;
    d.view->update(nullptr);
    d.view->draw(d.canvas.context);
    const Canvas& canvas = d.canvas;
    EXPECT_EQ(canvas.pixel(10, 10), MakeCColor(48, 48, 48, 255)) << "the place it left";
    EXPECT_EQ(canvas.pixel(10, 10 + 15), MakeCColor(96, 96, 96, 255)) << "above the sprite";
    EXPECT_EQ(canvas.pixel(10, 10 + 16), MakeCColor(254, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(10 + 7, 10 + 23), MakeCColor(254, 0, 0, 255));
    EXPECT_EQ(canvas.pixel(10, 10 + 24), MakeCColor(96, 96, 96, 255)) << "below the sprite";
}

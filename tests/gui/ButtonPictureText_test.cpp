// A button's text drawn with a picture font sits where the button's text alignment puts it:
// against the left edge, in the middle or against the right edge of the button.

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTPictureFont.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawLog.h"

using gui_test::Canvas;
using VSTGUI::CBitmap;
using VSTGUI::CDrawLog;
using VSTGUI::CDrawLogEntry;

namespace {

TEST(ButtonPictureText, TheTextSitsWhereTheAlignmentPutsIt)
{
    guikit_test::TempResources res;
    res.writePng("glyphs.png", 8, 950, [](int, int) { return 0xFFFFFFFFu; });
    auto* strip = new CBitmap(VSTGUI::CResourceDescription("glyphs.png"));
    OTPictureFont font;
    font.setStrip(strip);
    font.setAdvance('A' - 32, 5);
    font.setAdvance('B' - 32, 6);  // "AB" is 11 wide
    OTFrame frame(CRect(0, 0, 200, 40), nullptr, nullptr);
    CDrawLog log;
    frame.setDrawLog(&log);
    Canvas canvas(&frame, 200, 40);

    struct Case {
        VSTGUI::CHoriTxtAlign alignment;
        long left, right;  // of the text's glyphs, in a button from x 100 to 141
    };
    const Case cases[] = {
        {VSTGUI::kLeftText, 100, 111},
        {VSTGUI::kCenterText, 115, 126},
        {VSTGUI::kRightText, 130, 141},
    };
    for (const Case& c : cases) {
        OTButton button(CRect(100, 0, 141, 30), nullptr, 1, &frame, "AB", false, OTButton::kPush);
        button.setPictureFont(&font);
        button.textAlignment = c.alignment;
        log.clear();
        button.draw(canvas.context);
        std::vector<CRect> glyphs;
        for (const CDrawLogEntry& e : log.getEntries())
            if (e.kind == CDrawLogEntry::kBitmap)
                glyphs.push_back(e.rect);
        ASSERT_EQ(glyphs.size(), 2u) << c.alignment;
        EXPECT_EQ(glyphs.front().left, c.left) << c.alignment;
        EXPECT_EQ(glyphs.back().right, c.right) << c.alignment;
    }
    frame.setDrawLog(nullptr);
    strip->forget();
}

}  // namespace

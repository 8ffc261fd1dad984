// A display that draws its text with a letter spacing of its own leaves the draw context's
// spacing at 0, so that the next widget's text on that context keeps its own width.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTDisplay.h"
#include "vstgui/CFontDesc.h"

using gui_test::Canvas;

namespace {

TEST(DisplayFontSpacing, TheNextTextOnTheContextKeepsItsWidth)
{
    OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
    Canvas canvas(&frame, 200, 60);
    // Widths are measured in one font, whatever font the display left set.
    auto width = [&canvas] {
        canvas.context->setFont(VSTGUI::kNormalFont, 12);
        return canvas.context->getStringWidthUTF8("ABCD");
    };
    const double plain = width();
    ASSERT_GT(plain, 0.0);

    const bool valueDisplays[] = {true, false};
    for (const bool valueDisplay : valueDisplays) {
        OTDisplay display(CRect(10, 10, 150, 30), nullptr, 1, &frame, "Label", valueDisplay);
        display.setFontSpacing(3.0f);
        display.setValue(0.5f);
        display.draw(canvas.context);
        EXPECT_EQ(width(), plain) << valueDisplay;
    }
}

}  // namespace

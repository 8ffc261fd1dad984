// A coloured text is drawn in its own font and size, whatever font the draw context held before.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTMultipleColoredText.h"
#include "vstgui/CFontDesc.h"

using gui_test::Canvas;

namespace {

TEST(ColouredTextFont, TheTextKeepsItsOwnSizeWhateverTheContextHeld)
{
    OTFrame frame(CRect(0, 0, 200, 40), nullptr, nullptr);
    OTMultipleColoredText texts;
    texts.add("Wide Text", VSTGUI::MakeCColor(255, 255, 255, 255));
    texts.fontSize = 16;
    Canvas fresh(&frame, 200, 40);
    texts.draw(CRect(0, 0, 200, 40), fresh.context, 0);
    const int heldSizes[] = {8, 30};
    for (const int held : heldSizes) {
        Canvas used(&frame, 200, 40);
        used.context->setFont(VSTGUI::kNormalFont, held);
        texts.draw(CRect(0, 0, 200, 40), used.context, 0);
        EXPECT_EQ(used.words(), fresh.words()) << held;
    }
}

}  // namespace

// The XY pad fills its inside in its text colour within a frame of its back colour; a display
// owns the text provider it is given: handing the same one again keeps it, a new one replaces
// and deletes the old.

#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTScrollXY.h"

using gui_test::Canvas;

namespace {

TEST(ScrollXYDrawing, TheInsideIsFilledInTheTextColour)
{
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    Canvas canvas(&frame, 100, 100);
    float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;
    OTScrollXY pad(CRect(10, 10, 60, 40), nullptr, 1, &frame, x1, y1, x2, y2);
    const CColor inside = VSTGUI::MakeCColor(30, 140, 90, 255), edge = VSTGUI::MakeCColor(200, 60, 10, 255);
    pad.setTextColor(inside);
    pad.setBackColor(edge);
    canvas.context->setFillColor(VSTGUI::MakeCColor(1, 2, 3, 255));  // what the context held before
    pad.draw(canvas.context);
    EXPECT_EQ(canvas.pixel(35, 25), inside);
    EXPECT_EQ(canvas.pixel(11, 11), inside);
}

int gProvidersDeleted = 0;
class CountedProvider : public OTDisplayTextProvider {
public:
    ~CountedProvider() override { ++gProvidersDeleted; }
    void getString(std::string& text) override { text = "p"; }
};

TEST(DisplayTextProvider, TheSameProviderAgainIsKeptAndANewOneReplacesTheOld)
{
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    gProvidersDeleted = 0;
    {
        OTDisplay display(CRect(0, 0, 50, 20), nullptr, 1, &frame);
        auto* first = new CountedProvider;
        display.setTextCondition(nullptr, first);
        display.setTextCondition(nullptr, first);
        EXPECT_EQ(gProvidersDeleted, 0);
        display.setTextCondition(nullptr, new CountedProvider);
        EXPECT_EQ(gProvidersDeleted, 1);
    }
    EXPECT_EQ(gProvidersDeleted, 2);  // the display deletes the one it holds
}

}  // namespace

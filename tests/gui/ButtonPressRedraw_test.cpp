// A press on a button that neither reports nor changes its value (act on release, cycle on
// release) still has the button redrawn, so that its pressed look shows at once.

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTButton.h"

namespace {

TEST(ButtonPressRedraw, APressWithoutAReportStillRedrawsTheButton)
{
    const int modes[] = {OTButton::kActOnRelease, OTButton::kCycleOnRelease};
    for (const int mode : modes) {
        gui_test::RecordingListener listener;
        OTFrame frame(CRect(0, 0, 100, 60), nullptr, nullptr);
        auto* button = new OTButton(CRect(10, 10, 40, 30), &listener, 1, &frame, nullptr, false, mode);
        frame.addView(button);
        frame.idle();
        frame.takeDamage();
        CPoint p(20, 20);
        frame.onMouseDown(p, VSTGUI::kLButton);
        frame.idle();
        EXPECT_EQ(frame.takeDamage(), (std::vector<CRect>{CRect(10, 10, 40, 30)})) << "mode " << mode;
        frame.onMouseUp(p, 0);
    }
}

}  // namespace

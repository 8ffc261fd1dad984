// A widget that has drawn itself is clean: the frame's next idle redraws nothing of it, so an
// unchanged window costs no drawing every tick. A link let go is redrawn, its picture back up.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTLocalLink.h"
#include "OTLib/gui/OTMinMaxControl.h"
#include "OTLib/gui/OTWebLink.h"
#include "vstgui/CBitmap.h"
#include "vstgui/URLOpener.h"

using gui_test::Canvas;

namespace {

TEST(WidgetsStayClean, AWidgetThatHasDrawnIsNotRedrawnByTheNextIdle)
{
    struct Case {
        const char* name;
        std::function<OTControl*(OTFrame*)> make;
    };
    const CRect r(10, 10, 110, 30);
    const Case cases[] = {
        {"local link", [&r](OTFrame* f) { return new OTLocalLink(r, nullptr, 1, f, "/tmp", false); }},
        {"web link", [&r](OTFrame* f) { return new OTWebLink(r, nullptr, 1, f, "https://example.org"); }},
        {"range", [&r](OTFrame* f) { return new OTMinMaxControl(r, nullptr, 1, 2, f); }},
    };
    for (const Case& c : cases) {
        // A fresh frame for each case keeps one widget's damage out of the next one's result.
        OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
        Canvas canvas(&frame, 200, 60);
        OTControl* widget = c.make(&frame);
        frame.addView(widget);
        // Drawing has to start from a dirty widget, or the check below would pass even if draw()
        // left the flag alone.
        widget->setDirty(true);
        widget->draw(canvas.context);
        // Drops the damage gathered by adding and marking the widget, so what is read after idle()
        // comes from idle() alone.
        frame.takeDamage();
        frame.idle();
        EXPECT_TRUE(frame.takeDamage().empty()) << c.name;
    }
}

TEST(WidgetsStayClean, ALinkLetGoIsRedrawn)
{
    std::vector<std::string> opened;
    // Records the target instead of opening it; returning true reports a successful launch.
    URLOpener::setLauncher([&opened](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
    auto* link = new OTLocalLink(CRect(10, 10, 60, 30), nullptr, 1, &frame, "/tmp/x", false);
    frame.addView(link);
    // Inside the link (x 10 to 60, y 10 to 30), so press and release both land on it.
    CPoint p(20, 20);
    frame.onMouseDown(p, VSTGUI::kLButton);
    {
        Canvas canvas(&frame, 200, 60);
        frame.draw(canvas.context);  // the pressed look drawn
    }
    frame.takeDamage();
    frame.onMouseUp(p, 0);
    frame.idle();
    EXPECT_EQ(frame.takeDamage(), (std::vector<CRect>{CRect(10, 10, 60, 30)}));
    EXPECT_EQ(opened.size(), 1u);
    // The launcher refers to the local vector, so it is replaced before that vector is destroyed.
    // The EXPECT checks above don't return on failure, so this line is still reached.
    URLOpener::setLauncher({});
}

TEST(WidgetsStayClean, AWebLinkThePointerLeavesIsRedrawnWithoutItsHoverPicture)
{
    OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
    VSTGUI::CBitmap over;
    auto* web = new OTWebLink(CRect(10, 10, 60, 30), nullptr, 1, &frame, "");
    web->hoverBitmap = &over;
    frame.addView(web);
    // The second point is right of and below the link (150 > 60, 50 > 30) yet within the 200 by 60
    // frame.
    CPoint in(20, 20), out(150, 50);
    frame.onMouseMoved(in, 0);
    {
        Canvas canvas(&frame, 200, 60);
        frame.draw(canvas.context);  // the hover look drawn
    }
    frame.takeDamage();
    frame.onMouseMoved(out, 0);
    frame.idle();
    EXPECT_EQ(frame.takeDamage(), (std::vector<CRect>{CRect(10, 10, 60, 30)}));
    // Locals are destroyed in reverse order, the bitmap before the frame, so the link pointing to
    // it is taken out first.
    frame.removeView(web);
}

}  // namespace

// A view that has drawn itself is clean: the frame's next idle must not damage it again, or the
// editor would repaint it at every idle for nothing.

#include <gtest/gtest.h>

#include <functional>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTDataMatrixView.h"
#include "OTLib/views/OTScopeView.h"
#include "OTLib/views/OTXYDraw.h"
#include "gui/GuiTestSupport.h"

using gui_test::Canvas;

namespace {

TEST(ViewsStayClean, AViewThatHasDrawnIsNotRedrawnByTheNextIdle)
{
    struct Case {
        const char* name;
        std::function<OTControl*(OTFrame*)> make;
    };
    const CRect r(10, 10, 110, 50);
    const Case cases[] = {
        {"data matrix", [&r](OTFrame* f) { return new OTDataMatrixView(r, nullptr, 1, f); }},
        {"scope", [&r](OTFrame* f) { return new OTScopeView(r, nullptr, 1, f); }},
        {"xy", [&r](OTFrame* f) { return new OTXYDraw(r, nullptr, 1, f); }},
    };
    for (const Case& c : cases) {
        OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
        Canvas canvas(&frame, 200, 60);
        OTControl* view = c.make(&frame);
        frame.addView(view);
        view->setDirty(true);
        view->draw(canvas.context);
        frame.takeDamage();
        frame.idle();
        EXPECT_TRUE(frame.takeDamage().empty()) << c.name;
    }
}

}  // namespace

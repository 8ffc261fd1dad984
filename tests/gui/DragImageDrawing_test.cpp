// A library entry's image while it is dragged: alpha-blended at the drag alpha when the control
// blends, else with the bitmap's transparency when the view is transparent, else plain.

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTDragImage.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawLog.h"

using gui_test::Canvas;
using VSTGUI::CDrawLogEntry;

namespace {

// Drags one library image once per combination of the blend and transparency flags and checks the
// draw that each produces. Each pass builds its own frame, log and drag image around one shared
// bitmap, presses on the image to start the drag, draws it directly and reads the single logged
// draw back.
TEST(DragImageDrawing, WhileDraggedTheImageIsDrawnTheWayItsFlagsSay)
{
    guikit_test::TempResources res;
    res.writePng("entry.png", 20, 20, [](int, int) { return 0x3366CCFFu; });
    auto* bitmap = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("entry.png"));
    struct Case {
        bool blend, transparent;
        CDrawLogEntry::Mode mode;
        int alpha;
    };
    // With both flags set, blending wins. Without blending the logged alpha is 255, although the
    // drag alpha is 200 in every pass.
    const Case cases[] = {
        {true, false, CDrawLogEntry::kAlphaBlend, 200},
        {true, true, CDrawLogEntry::kAlphaBlend, 200},
        {false, true, CDrawLogEntry::kTransparent, 255},
        {false, false, CDrawLogEntry::kPlain, 255},
    };
    for (const Case& c : cases) {
        gui_test::RecordingListener listener;
        OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
        VSTGUI::CDrawLog log;
        frame.setDrawLog(&log);
        Canvas canvas(&frame, 100, 100);
        auto* drag = new OTDragImage(CRect(20, 20, 40, 40), &listener, 5, &frame, bitmap);
        drag->setDragAlpha(200.0f);
        drag->setAlphaBlend(c.blend);
        drag->setTransparency(c.transparent);
        frame.addView(drag);
        CPoint p(25, 25);
        frame.onMouseDown(p, VSTGUI::kLButton);
        ASSERT_TRUE(drag->isDragging());
        // Drops anything logged up to the press, so the count of one below belongs to the next
        // draw alone.
        log.clear();
        drag->draw(canvas.context);
        const std::vector<CDrawLogEntry> draws = log.bitmapDraws("entry.png");
        ASSERT_EQ(draws.size(), 1u) << c.blend << c.transparent;
        EXPECT_EQ(draws[0].mode, c.mode) << c.blend << c.transparent;
        EXPECT_EQ(draws[0].alpha, c.alpha) << c.blend << c.transparent;
        frame.onMouseUp(p, 0);
        // The log is declared after the frame and so is destroyed before it; detaching it keeps
        // the frame from holding a dead pointer.
        frame.setDrawLog(nullptr);
    }
    bitmap->forget();
}

}  // namespace

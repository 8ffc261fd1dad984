#pragma once
// Test support of the table editor view: a headless frame with the fake run-loop clock holding
// one view over a table, mouse and wheel input through the frame's entry points, an idle step
// that counts the redraws it causes, and renders written to the test's temporary folder.

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ModelTestSupport.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTTable.h"
#include "OTLib/views/OTTableView.h"
#include "gui/GuiTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/VSTGUIDefs.h"

namespace tableviewtest {

// Mouse input through the frame's entry points, as the window host delivers it.
inline void press(OTFrame* frame, CPoint p, long buttons = VSTGUI::kLButton)
{
    frame->setCurrentMouseState(true, p, buttons);
    frame->onMouseDown(p, buttons);
}
inline void move(OTFrame* frame, CPoint p, long buttons = VSTGUI::kLButton)
{
    frame->setCurrentMouseState(true, p, buttons);
    frame->onMouseMoved(p, buttons);
}
inline void release(OTFrame* frame, CPoint p)
{
    frame->setCurrentMouseState(true, p, 0);
    frame->onMouseUp(p, 0);
}

class TableViewFixture : public ::testing::Test {
protected:
    static constexpr int kW = 240;
    static constexpr int kH = 140;

    void TearDown() override
    {
        delete canvas;
        if (frame) {
            frame->removeAll(true);
            frame->forget();
        }
    }

    // A table of n entries (flags as the table constructs them) and a view over rect bound to it.
    OTTableView* make(unsigned long n, CRect rect = CRect(20, 20, 220, 120), std::uint32_t flags = 0,
                      bool setFlags = false)
    {
        table = std::make_unique<OTTable>(context.sys, n);
        if (setFlags)
            table->flags = flags;
        frame = new OTFrame(CRect(0, 0, kW, kH), nullptr, nullptr);
        frame->setDefaultFont(VSTGUI::kSystemFont);
        frame->setDefaultFontSize(8);
        canvas = new gui_test::Canvas(frame, kW, kH);
        view = new OTTableView(rect, &listener, 7, frame, false);
        view->setTable(table.get());
        frame->addView(view);
        return view;
    }

    void press(CPoint p, long buttons = VSTGUI::kLButton) { tableviewtest::press(frame, p, buttons); }
    void move(CPoint p, long buttons = VSTGUI::kLButton) { tableviewtest::move(frame, p, buttons); }
    void release(CPoint p) { tableviewtest::release(frame, p); }

    // Draws the frame on black.
    void paint()
    {
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
        frame->draw(canvas->context);
    }
    // One idle; when it damaged the view's rectangle, paints and counts the redraw.
    void idleAndPaint()
    {
        frame->takeDamage();
        frame->idle();
        bool damaged = false;
        for (const CRect& r : frame->takeDamage())
            damaged = damaged || r.rectOverlap(view->getViewSize());
        if (damaged) {
            ++redraws;
            paint();
        }
    }
    // Paints and writes <TempDir>/OTTableView_<name>.png.
    void render(const std::string& name)
    {
        paint();
        const std::string file = ::testing::TempDir() + "OTTableView_" + name + ".png";
        cairo_surface_write_to_png(canvas->surface, file.c_str());
    }
    // The x of the middle of entry i when n entries share the graph without zoom.
    CCoord entryX(unsigned long i) const
    {
        const CRect& g = view->graphRect;
        return g.left + (2 * static_cast<CCoord>(i) + 1) * g.width() / (2 * static_cast<CCoord>(table->size));
    }
    // The y of relative value v with no zoom.
    CCoord valueY(float v) const
    {
        const CRect& g = view->graphRect;
        return g.bottom - static_cast<CCoord>(v * static_cast<float>(g.height()) + 0.5f);
    }

    ModelContext context;
    gui_test::ManualClock clock;
    guikit_test::TempResources resources;
    gui_test::RecordingListener listener;
    std::unique_ptr<OTTable> table;
    OTFrame* frame = nullptr;
    gui_test::Canvas* canvas = nullptr;
    OTTableView* view = nullptr;
    int redraws = 0;
};

}  // namespace tableviewtest

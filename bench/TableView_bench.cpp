// Cost of the table editor view's anti-aliased graph: a full rebuild of a 400 x 100 graph from a
// 512-entry table (what every edit pays), and the copy of a damaged 40 x 40 part onto the screen.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTTable.h"
#include "OTLib/views/OTTableView.h"
#include "vstgui/CDrawContext.h"

namespace {

// Everything the two benchmarks need to draw the view without a window: the table, the frame with
// the view in it, and a Cairo image as the screen. Building it before the timed loop keeps the
// setup out of the result.
struct Editor {
    Editor() : sys(1, nullptr, nullptr, nullptr), table(sys, 512)
    {
        table.flags = 0x20000 | 0x100000;
        // The factor 37 makes neighbouring entries jump, so the graph is jagged: entries 0 to 3
        // get about 0.5, 0.665, 0.830 and 0.545. All values stay between 0.5 and 0.946.
        for (unsigned long i = 0; i < 512; ++i)
            table.setValueRelative(i, 0.5f + 0.45f * static_cast<float>((i * 37) % 101) / 101.0f);
        frame = new OTFrame(CRect(0, 0, 400, 100), nullptr, nullptr);
        view = new OTTableView(CRect(0, 0, 400, 100), nullptr, 0, frame, false);
        view->setColors(VSTGUI::MakeCColor(255, 255, 255, 255), VSTGUI::MakeCColor(20, 20, 40, 255),
                        VSTGUI::MakeCColor(200, 160, 40, 255));
        view->setTable(&table);
        frame->addView(view);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(frame, cr, CRect(0, 0, 400, 100));
        view->draw(context);  // creates the offscreen
        view->draw(context);
    }
    // The drawing objects go in the reverse order of their making. The table and sys are members,
    // so they are still alive while the frame and view are taken down here.
    ~Editor()
    {
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        frame->removeAll(true);
        frame->forget();
    }
    // Must stay declared before table, whose constructor takes it: members are built in the order
    // of declaration.
    OTSystemInfo sys;
    OTTable table;
    OTFrame* frame;
    OTTableView* view;
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

void BM_OTTableView_GraphRebuild(benchmark::State& state)
{
    Editor e;
    for (auto _ : state) {
        e.view->updateGraphBuffer();
        benchmark::DoNotOptimize(e.view->bufferDraw.getBlit()->getPixels()[0]);
    }
}
BENCHMARK(BM_OTTableView_GraphRebuild)->Unit(benchmark::kMicrosecond);

void BM_OTTableView_DamagedPartRedraw(benchmark::State& state)
{
    Editor e;
    for (auto _ : state) {
        // Marked again on each pass, so that every drawRect starts with a dirty view.
        e.view->setDirty(true);
        e.view->drawRect(e.context, CRect(180, 30, 220, 70));
    }
}
BENCHMARK(BM_OTTableView_DamagedPartRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

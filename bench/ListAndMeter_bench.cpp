// Cost of the scrolling list and the level meters on the editor's timer: a 200-row list moved
// one row and repainted through its offscreen (target under 1 ms), and one idle turn of each
// meter, with its level held and moving (target under 20 microseconds).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTLevelMeter.h"
#include "OTLib/views/OTListView.h"
#include "vstgui/CDrawContext.h"

namespace {

struct Surface {
    Surface(int w, int h)
    {
        frame = new OTFrame(CRect(0, 0, w, h), nullptr, nullptr);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(frame, cr, CRect(0, 0, w, h));
    }
    ~Surface()
    {
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        frame->removeAll(true);
        frame->forget();
    }
    OTFrame* frame;
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

void OTListView_ScrollAndRedraw200Rows(benchmark::State& state)
{
    Surface s(240, 340);
    auto* list = new OTListView(CRect(10, 10, 230, 330), nullptr, 0, s.frame, false, 16);
    list->detail->setTextColor(VSTGUI::kWhiteCColor);
    for (int i = 0; i < 200; ++i)
        list->detail->entries.push_back("Entry number " + std::to_string(i));
    list->checkScrollbarVisibility();
    s.frame->addView(list);
    int step = 0;
    for (auto _ : state) {
        list->detail->onWheel(CPoint(50, 50), step++ % 200 < 100 ? -1.0f : 1.0f, 0);
        list->draw(s.context);
    }
    benchmark::DoNotOptimize(list->detail->scroll);
}
BENCHMARK(OTListView_ScrollAndRedraw200Rows)->Unit(benchmark::kMicrosecond);

// range(0): 1 moves the level every idle (a redraw of up to 100 ramp lines each time), 0 holds it.
void OTLevelMeter_Idle(benchmark::State& state)
{
    Surface s(120, 40);
    float level = 0.5f;
    // 0: level held; 1: moving, horizontal; 2: moving, vertical (its ramp follows the bar's top).
    const bool vertical = state.range(0) == 2;
    CRect r = vertical ? CRect(10, 2, 20, 38) : CRect(10, 10, 110, 20);
    auto* meter = new OTLevelMeter(r, nullptr, 0, s.frame, &level, !vertical);
    s.frame->addView(meter);
    const bool moving = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (moving)
            level = (n++ % 64) / 64.0f;
        meter->update(s.context);
    }
    benchmark::DoNotOptimize(meter->shownValue);
}
BENCHMARK(OTLevelMeter_Idle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void OTLevelMeterPic_Idle(benchmark::State& state)
{
    Surface s(120, 40);
    float level = 0.0f;
    auto* meter = new OTLevelMeterPic(CRect(10, 10, 30, 20), nullptr, 0, s.frame, nullptr, 32, &level);
    s.frame->addView(meter);
    int n = 0;
    for (auto _ : state) {
        level = (n++ % 64) / 64.0f;
        meter->update(nullptr);
        meter->draw(s.context);
    }
    benchmark::DoNotOptimize(meter->frameShown);
}
BENCHMARK(OTLevelMeterPic_Idle)->Unit(benchmark::kMicrosecond);

}  // namespace

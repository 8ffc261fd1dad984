// The filled-curve renderer over a 512 x 128 buffer, one whole curve per call: direct pixel
// writes with the fades looked up in the precomputed tables.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>

#include "support/AllocationGuard.h"
#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTFrame.h"
#include "vstgui/CDrawContext.h"

namespace {

// Times one render callable on a prepared curve and fails the benchmark if the timed loop
// allocates. The setup draws once through a cairo-backed context, which gives the raw renderers
// their pixels; the loop then calls only the callable. Both benchmarks share this setup and differ
// in the raw renderer they pass.
template <typename Render>
void runCurve(benchmark::State& state, Render render)
{
    OTFrame frame(CRect(0, 0, 512, 128), nullptr, nullptr);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 512, 128);
    cairo_t* cr = cairo_create(surface);
    {
        // The inner scope ends the context and the drawing before cr and its surface are
        // destroyed.
        VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, 512, 128));
        OTBufferDraw draw(CRect(0, 0, 512, 128));
        draw.setColors(VSTGUI::MakeCColor(255, 220, 120, 255), VSTGUI::MakeCColor(20, 24, 32, 255),
                       VSTGUI::MakeCColor(40, 110, 200, 255));
        // The values stay within 0.05 and 0.95 and swing to both sides of 0.5.
        for (size_t i = 0; i < draw.getValueCount(); ++i)
            draw.getValues()[i] = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.05f) * std::cos(static_cast<float>(i) * 0.011f);
        draw.bufferDrawFill(&context);  // creates the pixel memory
        // Counting starts after the first draw, so its allocations are left out.
        alloc_guard::reset();
        alloc_guard::arm();
        for (auto _ : state) {
            render(draw);
            benchmark::DoNotOptimize(draw.getBlit()->getPixels()[0]);
        }
        alloc_guard::disarm();
        if (alloc_guard::count() != 0)
            state.SkipWithError("the renderer called the heap");
        // One item is one of the 512 pixel columns, so the rate reads as columns per second.
        state.SetItemsProcessed(state.iterations() * 512);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_BufferDrawFill512x128(benchmark::State& state)
{
    runCurve(state, [](OTBufferDraw& d) { d.bufferDrawFillRaw(); });
}
BENCHMARK(BM_BufferDrawFill512x128);

void BM_BufferDrawFillBipolar512x128(benchmark::State& state)
{
    runCurve(state, [](OTBufferDraw& d) { d.bufferDrawFillBipolarRaw(); });
}
BENCHMARK(BM_BufferDrawFillBipolar512x128);

}  // namespace

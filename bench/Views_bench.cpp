// The library's audio and signal views: one idle of a 400 x 100 scope (its column render
// included), the afterglow fade of a 400 x 100 pixel buffer, and a full peak rescan of a
// 10-minute mono sample by the audio view.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "gui/GuiTestSupport.h"
#include "OTLib/gui/OTRawBlit.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/views/OTAudioView.h"
#include "OTLib/views/OTScopeView.h"
#include "OTLib/views/OTXYDraw.h"
#include "vstgui/CDrawContext.h"

namespace {

using ViewCanvas = gui_test::Canvas;

void BM_OTScopeView_Idle(benchmark::State& state)
{
    OTFrame frame(CRect(0, 0, 400, 100), nullptr, nullptr);
    ViewCanvas s(&frame, 400, 100);
    std::vector<float> ring(1600);
    // The values swing between 0.05 and 0.95, with about 209 samples to a period and so between
    // seven and eight periods in the ring.
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.03f);
    uint32_t writePos = 0;
    OTScopeView scope(CRect(0, 0, 400, 100), nullptr, 0, &frame);
    // The view reads the ring and the write position through these pointers. Both locals are
    // declared before the scope and so outlive it; the length given below must match the ring's
    // size and the wrap in the loop.
    scope.autoDraw.source = ring.data();
    scope.autoDraw.writePos = &writePos;
    scope.autoDraw.sourceLength = 1600;
    scope.draw(s.context);
    for (auto _ : state) {
        // Only the position moves, the samples stay the same. 1600 / 64 = 25, so it is back at 0
        // after 25 passes and never points past the ring.
        writePos = (writePos + 64) % 1600;
        scope.update(nullptr);  // fills the columns and renders them
        scope.draw(s.context);
        benchmark::DoNotOptimize(scope.autoDraw.bufferDraw.getValues()[0]);
    }
}
BENCHMARK(BM_OTScopeView_Idle)->Unit(benchmark::kMicrosecond);

void BM_OTXYDraw_Fade(benchmark::State& state)
{
    OTFrame frame(CRect(0, 0, 400, 100), nullptr, nullptr);
    ViewCanvas s(&frame, 400, 100);
    OTRawBlit blit(400, 100);
    OTXYDraw view(CRect(0, 0, 400, 100), nullptr, 0, &frame);
    // The view works on this local buffer through a pointer, as it does on the fade colour and
    // factor below; all three must stay alive while update runs.
    view.pixels = &blit;
    view.draw(s.context);
    uint32_t colour = OTRawBlit::charToIntCol(0, 0, 40, 255);
    float keep = 0.9f;
    view.fadeColorRef = &colour;
    view.fadeRef = &keep;
    for (auto _ : state) {
        // A new line on each pass gives the fade full-strength pixels to work on. Its drawing is
        // part of the measured time.
        blit.drawLine(CPoint(0, 0), CPoint(399, 99), OTRawBlit::charToIntCol(255, 200, 0, 255));
        view.update(nullptr);
        benchmark::DoNotOptimize(blit.getPixels()[0]);
    }
}
BENCHMARK(BM_OTXYDraw_Fade)->Unit(benchmark::kMicrosecond);

void BM_OTAudioView_PeakRescan(benchmark::State& state)
{
    OTFrame frame(CRect(0, 0, 420, 140), nullptr, nullptr);
    ViewCanvas s(&frame, 420, 140);
    // 26,460,000 floats, about 106 MB; the count still fits the int32_t that setData is given.
    std::vector<float> samples(44100 * 600);
    // The modulo keeps the sine's argument below about 6,300. Without it the argument would reach
    // some 3.8 million, where neighbouring floats lie 0.25 apart and the wave would turn into
    // coarse steps.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(static_cast<float>(i % 44100) * 0.1425f);
    float position = -1.0f;
    int32_t offset = 0;
    OTAudioView view(CRect(0, 0, 420, 140), nullptr, 0, &frame, false);
    view.setData(samples.data(), static_cast<int32_t>(samples.size()), &position, &offset);
    for (auto _ : state) {
        // The view is told that its own scrollbar changed although it has not moved, so each pass
        // rescans the same range.
        view.asListener()->valueChanged(view.getScrollbarX());  // a scroll asks for new peaks
        view.draw(s.context);
        benchmark::DoNotOptimize(view.getPixelPeaks()[0]);
    }
}
BENCHMARK(BM_OTAudioView_PeakRescan)->Unit(benchmark::kMillisecond);

}  // namespace

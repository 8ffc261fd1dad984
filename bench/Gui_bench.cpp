// The window root's idle over an editor-sized population of controls: 300 controls, most of them
// inside view containers as on the editor's pages, every one polled once per idle.

#include <benchmark/benchmark.h>

#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTViewContainer.h"

namespace {

// A widget that polls an external float like the editor's value displays.
class PollingControl : public OTControl {
public:
    PollingControl(const CRect& r, OTFrame* frame, const float* source) : OTControl(r, nullptr, 0, frame), source(source) {}
    void update(CDrawContext* context) override
    {
        if (*source != value) {
            value = *source;
            setDirty(true);
        }
        updateInfo();
    }

private:
    const float* source;
};

void BM_FrameIdle300Controls(benchmark::State& state)
{
    OTFrame frame(CRect(0, 0, 739, 511), nullptr, nullptr);
    std::vector<float> values(300, 0.0f);
    int made = 0;
    // Ten pages of 25 controls, and 50 controls directly in the window.
    for (int page = 0; page < 10; ++page) {
        auto* box = new OTViewContainer(CRect(0, page * 50, 739, page * 50 + 50), nullptr, page, &frame);
        for (int i = 0; i < 25; ++i, ++made)
            box->addControl(new PollingControl(CRect(0, 0, 20, 20), &frame, &values[static_cast<size_t>(made)]), i * 25, 5);
        frame.addView(box);
    }
    for (; made < 300; ++made)
        frame.addView(new PollingControl(CRect((made % 30) * 24, 480, (made % 30) * 24 + 20, 500), &frame,
                                         &values[static_cast<size_t>(made)]));
    frame.setCurrentMouseState(true, CPoint(100, 100), 0);
    int step = 0;
    for (auto _ : state) {
        // A few values change per tick, as under automation.
        for (int k = 0; k < 8; ++k)
            values[static_cast<size_t>((step * 8 + k) % 300)] += 0.01f;
        ++step;
        frame.idle();
        benchmark::DoNotOptimize(frame.takeDamage());
    }
}
BENCHMARK(BM_FrameIdle300Controls)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cost of the preset browser on the editor's timer: one idle turn and one draw of the whole
// browser over 5,000 presets carrying 500 tags (the timer fires every 25 ms), and the tag
// cloud's layout pair over those tags.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "vstgui/CDrawContext.h"

namespace {

// Times the preset browser's drawing and its tag cloud's layout off screen. One in-memory library
// of generated descriptions is built on first use and shared by both benchmarks, while each run
// makes its own frame, browser and cairo image and tears them down at the end. Set-up stays ahead
// of the timed loops, so only the repeated calls are measured.
constexpr int kPresets = 5000;
constexpr int kTags = 500;

// A storage of 5,000 descriptions in memory, indexed like a scanned library.
OTPresetStorage& library()
{
    // Built on the first call and never deleted, so the address handed to each browser stays
    // valid.
    static OTPresetStorage* storage = [] {
        auto* s = new OTPresetStorage;
        for (int n = 0; n < kPresets; ++n) {
            OTPresetDescription d;
            d.name = "Bank " + std::to_string(n % 50) + "/Preset " + std::to_string(n) + ".otpg";
            d.fileName = "Preset " + std::to_string(n);
            d.folder = "Bank " + std::to_string(n % 50);
            d.author = "AUTHOR " + std::to_string(n % 40);
            d.tag1 = "TAG" + std::to_string(n % kTags);
            // 7, 13 and 31 share no factor with 500, so each tag field runs through all 500 tags
            // and repeats after 500 presets: preset 1 gets TAG1, TAG10, TAG18 and TAG42. Preset 83
            // gets TAG84 three times, so duplicates within a preset do occur.
            d.tag2 = "TAG" + std::to_string((n * 7 + 3) % kTags);
            d.tag3 = "TAG" + std::to_string((n * 13 + 5) % kTags);
            d.tag4 = "TAG" + std::to_string((n * 31 + 11) % kTags);
            d.rating = static_cast<std::uint32_t>(n % 5);
            s->appendDescription(d);
        }
        s->buildTagLists();
        return s;
    }();
    return *storage;
}

struct Window {
    Window()
    {
        frame = new OTFrame(CRect(0, 0, 739, 511), nullptr, nullptr);
        browser = new OTPresetBrowserView(CRect(0, 0, 739, 511), nullptr, 0, frame, &library(), true);
        browser->setFont_Col_Sizes(VSTGUI::kSystemFont, VSTGUI::kWhiteCColor, 9, 11, 13, 16, 20);
        browser->prgChangeList->setVisible(false);
        frame->addView(browser);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 739, 511);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(frame, cr, CRect(0, 0, 739, 511));
    }
    ~Window()
    {
        // The context goes first because it draws through cr; the browser is not deleted here, as
        // the frame owns the views added to it.
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        frame->forget();
    }
    OTFrame* frame;
    OTPresetBrowserView* browser;
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

void BM_BrowserIdleAndDraw(benchmark::State& state)
{
    Window w;
    w.browser->resultList->scrollPos = 0.5f;
    for (auto _ : state) {
        w.frame->idle();
        w.frame->draw(w.context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BrowserIdleAndDraw)->Unit(benchmark::kMillisecond);

void BM_TagCloudLayout(benchmark::State& state)
{
    Window w;
    OTPresetTagCloud* cloud = w.browser->tagCloud;
    // Done once ahead of the loop, which leaves the layout pair alone in the timing.
    cloud->initalSetup();
    cloud->applyFilter();
    for (auto _ : state) {
        cloud->setupListView();
        cloud->tryToExpand();
        benchmark::DoNotOptimize(cloud->drawList.data());
    }
}
BENCHMARK(BM_TagCloudLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

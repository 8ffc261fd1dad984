// The editor's own controls: one full redraw of a Vedorave lane with keys on every few steps,
// drawn into an image of the window's size as the window host paints it.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "OTLib/gui/OTFrame.h"
#include "UniClient/OTUniClient.h"
#include "editor/ArtworkFolder.h"
#include "editor/KeyFrameHandlerView.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "engine/KeyFrameHandler.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CResourceFolder.h"

namespace {

void BM_KeyFrameLaneRedraw(benchmark::State& state)
{
    char pattern[] = "/tmp/plexima-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    VSTGUI::CResourceFolder::set(artworkFolder());
    auto* plugin = new OTUniClient(nullptr, false);
    OTUniClientEditor* editor = plugin->getUniEditor();
    editor->open(nullptr, nullptr);

    KeyFrameHandler& keys = plugin->getKeyFrames(0);
    for (int s = 0; s < KeyFrameHandler::kNumSteps; s += 3) {
        keys.steps[s].key = true;
        keys.steps[s].value = static_cast<float>(s % 5) * 0.25f;
    }
    keys.calculateValues();
    auto* lane = new KeyFrameHandlerView(CRect(76, 152, 94, 439), nullptr, 8801, editor->getFrame(), &keys);
    lane->setPlugin(plugin);
    editor->getFrame()->addView(lane);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 739, 511);
    cairo_t* cr = cairo_create(surface);
    {
        VSTGUI::CDrawContext context(editor->getFrame(), cr, CRect(0, 0, 739, 511));
        for (auto _ : state) {
            lane->draw(&context);
            benchmark::ClobberMemory();
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    editor->close();
    delete plugin;
    VSTGUI::CResourceFolder::set("");
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
BENCHMARK(BM_KeyFrameLaneRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// The editor's own controls: one full redraw of a Vedorave lane with keys on every few steps,
// drawn into an image of the window's size as the window host paints it; one idle tick of the
// effect page with every slot automated and modulated (the poll, and the redraw of the dirty
// controls).

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OTLib/gui/OTFrame.h"
#include "UniClient/OTUniClient.h"
#include "OTLib/effects/FXType.h"
#include "editor/ArtworkFolder.h"
#include "editor/EditView.h"
#include "editor/KeyFrameHandlerView.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "engine/KeyFrameHandler.h"
#include "engine/KnobEngine.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CResourceFolder.h"

namespace {

// A plug-in in a settings folder of its own with its editor open (no native window), and an
// image of the window's size to draw into.
class OpenEditor {
public:
    OpenEditor()
    {
        char pattern[] = "/tmp/plexima-bench-XXXXXX";
        root = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        VSTGUI::CResourceFolder::set(artworkFolder());
        plugin = new OTUniClient(nullptr, false);
        editor = plugin->getUniEditor();
        editor->open(nullptr, nullptr);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 739, 511);
        cr = cairo_create(surface);
    }
    ~OpenEditor()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        editor->close();
        delete plugin;
        VSTGUI::CResourceFolder::set("");
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    std::string root;
    OTUniClient* plugin = nullptr;
    OTUniClientEditor* editor = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

void BM_KeyFrameLaneRedraw(benchmark::State& state)
{
    OpenEditor open;
    KeyFrameHandler& keys = open.plugin->getKeyFrames(0);
    for (int s = 0; s < KeyFrameHandler::kNumSteps; s += 3) {
        keys.steps[s].key = true;
        keys.steps[s].value = static_cast<float>(s % 5) * 0.25f;
    }
    keys.calculateValues();
    auto* lane = new KeyFrameHandlerView(CRect(76, 152, 94, 439), nullptr, 8801, open.editor->getFrame(), &keys);
    lane->setPlugin(open.plugin);
    open.editor->getFrame()->addView(lane);
    VSTGUI::CDrawContext context(open.editor->getFrame(), open.cr, CRect(0, 0, 739, 511));
    for (auto _ : state) {
        lane->draw(&context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyFrameLaneRedraw)->Unit(benchmark::kMicrosecond);

// The effect page open on slot 0 while every slot is automated and modulated: each tick moves
// all knobs, amounts and live values, then the page polls (ranges and children) and the dirty
// controls redraw, as the window's idle does.
class EffectPageTick : public OpenEditor {
public:
    EffectPageTick()
    {
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            plugin->getSlot(s).allocNewFX(GUILIST[(3 * s) % kNumMenuEffects]);
            for (int k = 0; k < EditView::kColumns; ++k)
                for (int m = 0; m < 3; ++m)
                    plugin->setParameter(EditView::switchTag(static_cast<unsigned int>(s), m, k), (k + m) % 3 - 1.0f);
            plugin->getSlot(s).runLevel = 1.0f;
        }
        editor->restoreEffectPage(true, 0);
    }
    void automate()
    {
        phase += 0.013f;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
            KnobEngine& engine = plugin->getSlot(s);
            const float v = 0.5f + 0.4f * std::sin(phase + static_cast<float>(s));
            plugin->setParameter(s, v);
            for (int k = 0; k < EditView::kColumns; ++k) {
                plugin->setParameter(EditView::baseTag(static_cast<unsigned int>(s), k), v);
                engine.finalValue[k] = 1.0f - v;
            }
            engine.lfo1Amount = v * 0.5f;
            engine.envAmount = v * 0.3f;
            engine.lfo2Amount = v * 0.2f;
        }
    }
    EditView* page() const { return editor->getEditView(); }

    float phase = 0.0f;
};

void BM_EffectPageIdlePoll(benchmark::State& state)
{
    EffectPageTick tick;
    for (auto _ : state) {
        tick.automate();
        tick.page()->update(nullptr);
        tick.page()->setAllDirty(false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EffectPageIdlePoll)->Unit(benchmark::kMicrosecond);

void BM_EffectPageDirtyRedraw(benchmark::State& state)
{
    EffectPageTick tick;
    VSTGUI::CDrawContext context(tick.editor->getFrame(), tick.cr, CRect(0, 0, 739, 511));
    std::size_t redrawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tick.automate();
        tick.page()->update(nullptr);
        state.ResumeTiming();
        for (OTViewContainerEntry& entry : tick.page()->getEntries()) {
            if (entry.control->isDirty()) {
                entry.control->draw(&context);
                ++redrawn;
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["controls"] = benchmark::Counter(static_cast<double>(redrawn), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EffectPageDirtyRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// The main window on a headless window host, as a person meets it: the first opening (every
// image decoded, every control built, the first picture painted), a full 739 x 511 redraw, one
// idle tick while all eight slots are automated, and the global preset menu's scan of a content
// folder with 128 bank folders.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "appkit/HeadlessWindowHost.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "engine/KnobEngine.h"
#include "vstgui/CResourceFolder.h"

namespace {

// A plug-in with its settings and home in a folder of its own, and a headless window for its
// editor.
class MainWindow {
public:
    MainWindow()
    {
        char pattern[] = "/tmp/plexima-bench-main-XXXXXX";
        root = mkdtemp(pattern);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        std::filesystem::create_directories(root + "/home");
        VSTGUI::CResourceFolder::set(artworkFolder());
        plugin = new OTUniClient(nullptr, false);
        editor = plugin->getUniEditor();
    }
    ~MainWindow()
    {
        window.closeEditor();
        delete plugin;
        VSTGUI::CResourceFolder::set("");
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Declared first: its clock must outlive the plug-in's timers.
    HeadlessWindowHost window;
    std::string root;
    OTUniClient* plugin = nullptr;
    OTUniClientEditor* editor = nullptr;
};

void BM_MainWindowFirstOpen(benchmark::State& state)
{
    MainWindow main;
    for (auto _ : state) {
        if (OTBitmapFactory::references != 0)
            state.SkipWithError("the images are still held from elsewhere");
        if (!main.window.openEditor(main.editor))
            state.SkipWithError("the editor refused to open");
        main.window.repaintAll();
        state.PauseTiming();
        main.window.closeEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainPageFullRedraw(benchmark::State& state)
{
    MainWindow main;
    if (!main.window.openEditor(main.editor))
        state.SkipWithError("the editor refused to open");
    main.window.tick();
    for (auto _ : state)
        main.window.repaintAll();
}
BENCHMARK(BM_MainPageFullRedraw)->Unit(benchmark::kMillisecond);

// Every slot running, its knob swept by automation, the dry/wet fader too: each tick polls the
// main page and repaints what moved.
void BM_MainPageIdleTickEightSlotsAutomated(benchmark::State& state)
{
    MainWindow main;
    if (!main.window.openEditor(main.editor))
        state.SkipWithError("the editor refused to open");
    for (int s = 0; s < OTUniClient::kNumSlots; ++s)
        main.plugin->getSlot(s).runLevel = 1.0f;
    main.window.tick();
    float phase = 0.0f;
    for (auto _ : state) {
        phase += 0.05f;
        for (int s = 0; s < OTUniClient::kNumSlots; ++s)
            main.plugin->setParameter(s, 0.5f + 0.45f * std::sin(phase + static_cast<float>(s)));
        main.plugin->setParameter(9, 0.5f + 0.4f * std::sin(phase));
        main.window.tick();
    }
}
BENCHMARK(BM_MainPageIdleTickEightSlotsAutomated)->Unit(benchmark::kMillisecond);

// 128 bank folders of 16 presets each below "Global Presets", scanned as the window's opening
// fills the global preset menu.
void BM_GlobalPresetScan128Banks(benchmark::State& state)
{
    MainWindow main;
    if (!main.window.openEditor(main.editor))
        state.SkipWithError("the editor refused to open");
    const std::string folder = main.root + "/Global Presets";
    for (int bank = 0; bank < 128; ++bank) {
        char name[64];
        std::snprintf(name, sizeof(name), "/Bank %03d", bank);
        std::filesystem::create_directories(folder + name);
        for (int p = 0; p < 16; ++p) {
            char file[64];
            std::snprintf(file, sizeof(file), "/Preset %02d.otpg", p);
            std::ofstream(folder + name + file) << "preset";
        }
    }
    OTOptionMenu* menu = main.editor->getGlobalPresetMenu();
    for (auto _ : state) {
        menu->ScanFolder(folder.c_str(), "otpg", 0, true);
        benchmark::DoNotOptimize(menu->getNbEntries());
    }
    state.counters["entries"] = static_cast<double>(menu->getNbEntries());
}
BENCHMARK(BM_GlobalPresetScan128Banks)->Unit(benchmark::kMillisecond);

}  // namespace

// The editor cases of plexima-host validate: the view opened on a headless window host, cold and
// warm, two at once, while audio runs, under automation from another thread and over many
// open/close cycles without growth.

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "HostCommands.h"
#include "HostSession.h"
#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTKnob.h"
#include "UniClient/OTUniClient.h"
#include "aax/AAX_CEffectGUI.h"
#include "appkit/HeadlessWindowHost.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "vstgui/CFrameHost.h"

namespace host {

namespace {

// The cast to the base class has to come before the pointer turns into void*, which carries no
// type. The base part may lie at another address than the window object, and a reader that casts
// back to CFrameHost* needs exactly that address.
void* nativeView(HeadlessWindowHost& window) { return static_cast<VSTGUI::CFrameHost*>(&window); }

// Null when the instance has no plug-in object or the plug-in has no editor; openAndPaint tests
// for this before it uses the result.
OTUniClientEditor* editorOf(AAXHostInstance& instance)
{
    OTUniClient* plugin = HostSession::pluginOf(instance);
    return plugin ? plugin->getUniEditor() : nullptr;
}

// Opens the view on window and paints it; false with the reason when the page is not whole.
bool openAndPaint(AAXHostInstance& instance, HeadlessWindowHost& window, std::string& why)
{
    AAX_CEffectGUI* view = instance.openView(nativeView(window));
    OTUniClientEditor* editor = editorOf(instance);
    if (!view || !editor || !editor->isOpen()) {
        why = "the view did not open";
        return false;
    }
    if (editor->getMainControls().size() != OTUniClientEditor::kNumMainControls) {
        why = "the main page holds " + std::to_string(editor->getMainControls().size()) + " controls";
        return false;
    }
    // One timer call runs before the painting, so pending updates are in the picture that the
    // pixel test looks at.
    view->TimerWakeup();
    window.repaintAll();
    // The background picture covers the window: a corner pixel is painted opaque.
    if (window.pixel(2, 300).alpha == 0) {
        why = "the window was not painted";
        return false;
    }
    return true;
}

// Plain audio blocks of silence through the instance.
void processBlocks(AAXHostInstance& instance, int blocks)
{
    // 256 samples match the maximum buffer that the cases below give their instances. The second
    // output is called orr because "or" is an operator word in C++.
    std::vector<float> l(256, 0.0f), r(256, 0.0f), ol(256), orr(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (int b = 0; b < blocks; ++b)
        instance.process(in, out, 256);
}

// The bytes currently handed out by the C library's allocator for the whole process, so
// allocations of other threads count too. The growth case runs no audio or automation thread of
// its own.
size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

// Runs each case through check with a fresh instance, so no case depends on what another left
// behind. The windows are declared after the instances, and the views are closed before the
// windows go out of scope on the paths that succeed.
void validateEditor(HostSession& session, const EditorCheck& check)
{
    check("editor cold open builds and paints the whole window", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        HeadlessWindowHost window;
        const bool ok = openAndPaint(*instance, window, why);
        // Closed whether or not the painting succeeded, since window is destroyed before instance
        // and an open view would outlive the window it draws on.
        instance->closeView();
        return ok;
    });

    check("editor warm open after processing, a state load and a close; two editors at once", [&](std::string& why) {
        auto a = session.makeInstance(false, 44100.0f, 256);
        auto b = session.makeInstance(false, 44100.0f, 256);
        if (!a || !b) {
            why = session.error();
            return false;
        }
        // 20 blocks are 5120 samples, so the editor opens on a plug-in that has already played and
        // then taken back its own state.
        processBlocks(*a, 20);
        std::vector<char> state;
        a->saveState(state);
        a->loadState(state);
        HeadlessWindowHost first, second;
        for (int round = 0; round < 2; ++round) {
            if (!openAndPaint(*a, first, why) || !openAndPaint(*b, second, why))
                return false;
            // Closed in either order: the images stay while either window is open.
            (round == 0 ? a : b)->closeView();
            // Both windows are repainted after one view has closed: the one still open needs its
            // images, and the closed one must cope with a paint as well.
            second.repaintAll();
            first.repaintAll();
            (round == 0 ? b : a)->closeView();
        }
        // Both views are closed by now, in both orders, so a count other than 0 means that some
        // open was not matched by its release.
        if (OTBitmapFactory::references != 0) {
            why = "the bitmap table is held after the last close";
            return false;
        }
        return true;
    });

    check("editor opened, idled and painted while audio is processed", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            while (!stop.load())
                processBlocks(*instance, 1);
        });
        HeadlessWindowHost window;
        bool ok = true;
        // A failure ends the loop through ok instead of returning. The audio thread must be joined
        // below, because destroying a std::thread that is still joinable terminates the program.
        for (int round = 0; round < 3 && ok; ++round) {
            ok = openAndPaint(*instance, window, why);
            window.tick(8);
            instance->closeView();
        }
        stop.store(true);
        audio.join();
        return ok;
    });

    check("random automation from another thread shows in the main page after one tick", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        HeadlessWindowHost window;
        // Returning here is possible because the automation thread has not started yet; after that
        // the case has to reach the join.
        if (!openAndPaint(*instance, window, why))
            return false;
        OTUniClient* plugin = HostSession::pluginOf(*instance);
        std::atomic<bool> stop{false};
        std::thread automation([&] {
            std::mt19937 random(11);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            while (!stop.load())
                for (int p = 0; p < OTUniClient::kNumParams; ++p)
                    plugin->setParameter(p, unit(random));
        });
        // These ticks run while the values are moving, so the editor's updates and the setter
        // really overlap.
        window.tick(20);
        stop.store(true);
        automation.join();
        // The thread is joined first, so the parameters stand still. One tick must then be enough
        // to bring the knobs up to date, and the comparison below can be exact.
        window.tick(1);
        bool ok = true;
        for (OTControl* control : editorOf(*instance)->getMainControls()) {
            const long tag = control->getTag();
            // The slot knobs follow their parameter exactly.
            if (tag >= 0 && tag < OTUniClient::kNumSlots && dynamic_cast<OTKnob*>(control) &&
                control->getValue() != plugin->getParameter(static_cast<VstInt32>(tag))) {
                why = "knob " + std::to_string(tag) + " shows " + std::to_string(control->getValue()) + ", not " +
                      std::to_string(plugin->getParameter(static_cast<VstInt32>(tag)));
                ok = false;
                break;
            }
        }
        instance->closeView();
        return ok;
    });

    check("editor opened and closed many times without growth", [&](std::string& why) {
        auto instance = session.makeInstance(false, 44100.0f, 256);
        if (!instance) {
            why = session.error();
            return false;
        }
        size_t first = 0;
        constexpr int kCycles = 30;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            // A window per cycle: the headless host keeps a log of every draw.
            HeadlessWindowHost window;
            if (!openAndPaint(*instance, window, why))
                return false;
            instance->closeView();
            // Measured after the first cycle, so that what is allocated once on the first open
            // does not count as growth.
            if (cycle == 0)
                first = heapInUse();
        }
        const size_t last = heapInUse();
        // A small bound: caches of the drawing library may settle after the first cycles.
        constexpr size_t kBound = 512 * 1024;
        // The bound is added to first rather than subtracting first from last: the sizes are
        // unsigned, and a heap that shrank would wrap to a huge number. Over the 29 cycles after
        // the first, 524288 bytes allow about 18000 bytes per cycle, so a larger steady loss is
        // noticed.
        if (last > first + kBound) {
            why = "heap in use grew by " + std::to_string(last - first) + " bytes over " + std::to_string(kCycles) +
                  " cycles";
            return false;
        }
        if (OTBitmapFactory::references != 0) {
            why = "the bitmap table is held after the last close";
            return false;
        }
        return true;
    });
}

}  // namespace host

#pragma once
// Fixture of the editor's own controls: a plug-in object on isolated settings (its editor hands
// out the bitmaps), the drawn artwork loaded into the bitmap table, a headless window host with
// a window root on it whose kit editor records the host gestures, and a listener that records
// reports and edit gestures. Controls are placed on the window root and driven by the host's
// injected events; what they draw is read from the host's draw log.

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "UniClient/OTUniClient.h"
#include "appkit/HeadlessWindowHost.h"
#include "editor/ArtworkFolder.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CResourceFolder.h"

namespace control_test {

// Records the host gestures the window root passes on (begin/end with the parameter index).
class GestureRecorder : public AEffGUIEditor {
public:
    void beginEdit(long index) override { events.push_back("begin " + std::to_string(index)); }
    void endEdit(long index) override { events.push_back("end " + std::to_string(index)); }
    std::vector<std::string> events;
};

// Records reports (value, tag) and the listener's edit gestures in one sequence.
class Recorder : public CControlListener {
public:
    void valueChanged(CControl* c) override
    {
        values.push_back(c->getValue());
        events.push_back("report");
        if (sink)
            *sink = c->getValue();
    }
    void controlBeginEdit(CControl*) override { events.push_back("begin"); }
    void controlEndEdit(CControl*) override { events.push_back("end"); }
    void clear()
    {
        values.clear();
        events.clear();
    }
    std::vector<float> values;
    std::vector<std::string> events;
    float* sink = nullptr;  // where the reported value is written back, as the pages do
};

// A window-sized image with a draw context on the frame (its draws reach the host's log), for
// calling a control's drawing directly.
class Offscreen {
public:
    explicit Offscreen(VSTGUI::CFrame* frame)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, HeadlessWindowHost::kDefaultWidth,
                                             HeadlessWindowHost::kDefaultHeight)),
          cr(cairo_create(surface)),
          context(new VSTGUI::CDrawContext(
              frame, cr, CRect(0, 0, HeadlessWindowHost::kDefaultWidth, HeadlessWindowHost::kDefaultHeight)))
    {
    }
    ~Offscreen()
    {
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

class ControlFixture : public ::testing::Test {
protected:
    // The artwork is read once for all tests of a suite.
    // So are the plug-in object and its settings: the controls only read from it.
    static void SetUpTestSuite()
    {
        VSTGUI::CResourceFolder::set(artworkFolder());
        OTBitmapFactory::addRef();
        settings = new IsolatedSettings;
        testHost = new TestHost;
        plugin = new OTUniClient(TestHost::callback, false);
    }
    static void TearDownTestSuite()
    {
        delete plugin;
        delete testHost;
        delete settings;
        plugin = nullptr;
        OTBitmapFactory::release();
        VSTGUI::CResourceFolder::set("");
    }
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, kWidth, kHeight), static_cast<VSTGUI::CFrameHost*>(&host), &gestures);
        frame->setOTEditor(plugin->getUniEditor());
    }
    void TearDown() override
    {
        delete frame;
    }

    // The table's image of a file name (null when the table has no such file).
    static CBitmap* bitmap(const std::string& file)
    {
        for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i)
            if (const char* name = OTBitmapFactory::fileName(i); name && file == name)
                return OTBitmapFactory::getBitmap(OTBitmapFactory::kFirstId + i);
        return nullptr;
    }
    // Places a control on the window root (which owns it from here on).
    template <typename T>
    T* place(T* control)
    {
        frame->addView(control);
        return control;
    }
    // A modulatable knob set up as the effect page sets its small (55) or big (71) knobs, placed.
    K2ModulatableKnob* pageKnob(CPoint at, bool big, float* base, float* modulated)
    {
        const int side = big ? 71 : 55;
        const std::string prefix = big ? "Edit KNB Big" : "Edit KNB";
        auto* k = new K2ModulatableKnob(CRect(0, 0, side, side), &listener, 7, frame);
        k->init(bitmap(prefix + ".png"), bitmap(prefix + " Needle.png"), 128);
        k->upperMark = bitmap(prefix + " INDUP.png");
        k->lowerMark = bitmap(prefix + " INDDOWN.png");
        k->rangeMarkSize = big ? 37 : 27;
        k->needleInsetX = k->needleInsetY = big ? 17 : 14;
        k->setViewAndMouseSize(CRect(at.x, at.y, at.x + side, at.y + side));
        k->valueSource = base;
        k->modulationSource = modulated;
        return place(k);
    }
    // Paints the whole window afresh and answers the bitmap draws of one file.
    std::vector<VSTGUI::CDrawLogEntry> drawsOf(const std::string& file)
    {
        host.getDrawLog().clear();
        host.repaintAll();
        return host.getDrawLog().bitmapDraws(file);
    }
    // One idle tick; answers the bitmap draws of one file it caused.
    std::vector<VSTGUI::CDrawLogEntry> tickDrawsOf(const std::string& file)
    {
        host.getDrawLog().clear();
        host.tick();
        return host.getDrawLog().bitmapDraws(file);
    }
    // A press and release at one point.
    void click(CPoint p, long buttons = VSTGUI::kLButton)
    {
        host.mouseDown(p, buttons);
        host.mouseUp(p, 0);
    }
    // A press at from, moves one pixel row at a time to to, and the release there.
    void drag(CPoint from, CPoint to, long buttons = VSTGUI::kLButton)
    {
        host.mouseDown(from, buttons);
        CPoint p(from);
        while (p != to) {
            p.x += (to.x > p.x) - (to.x < p.x);
            p.y += (to.y > p.y) - (to.y < p.y);
            host.mouseMoved(p, buttons & ~VSTGUI::kDoubleClick);
        }
        host.mouseUp(to, 0);
    }

    // A window smaller than the editor's keeps the many full repaints quick.
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 240;

    static inline IsolatedSettings* settings = nullptr;
    static inline TestHost* testHost = nullptr;
    static inline OTUniClient* plugin = nullptr;
    HeadlessWindowHost host{kWidth, kHeight};
    GestureRecorder gestures;
    OTFrame* frame = nullptr;
    Recorder listener;
};

}  // namespace control_test

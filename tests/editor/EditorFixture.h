#pragma once
// Fixture of the editor tests: a real plug-in object (its settings, home and install folders in
// a fresh temporary folder, a recording host), the drawn artwork as the resource folder, and a
// headless window host whose fake clock drives the run-loop timers and the editor's idle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "appkit/HeadlessWindowHost.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/CColor.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CRect.h"
#include "vstgui/CResourceFolder.h"

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VSTGUI::CResourceFolder::set(artworkFolder());
        makePlugin(false);
    }
    void TearDown() override
    {
        dropPlugin();
        while (OTBitmapFactory::references > 0)
            OTBitmapFactory::release();
        VSTGUI::CResourceFolder::set("");
    }

    // A fresh plug-in object; editorTimer: whether the editor's own timer runs its idle.
    void makePlugin(bool editorTimer)
    {
        dropPlugin();
        plugin = new OTUniClient(TestHost::callback, editorTimer);
        editor = plugin->getUniEditor();
        host.calls.clear();
    }
    void dropPlugin()
    {
        window.closeEditor();
        delete plugin;
        plugin = nullptr;
        editor = nullptr;
    }
    // Opens the editor on the headless window; false when it refused.
    bool openWindow() { return window.openEditor(editor); }
    OTFrame* frame() const { return editor ? editor->getFrame() : nullptr; }
    VSTGUI::CDrawLog& drawLog() { return window.getDrawLog(); }

    // The texts of a menu's entries, in order.
    static std::vector<std::string> menuTexts(OTOptionMenu* menu)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < menu->getNbEntries(); ++i) {
            std::string t;
            menu->getEntry(i, &t);
            texts.push_back(t);
        }
        return texts;
    }

    // Where an expose of the whole window draws the picture of that file, in drawing order.
    std::vector<VSTGUI::CRect> rectsDrawnFrom(const char* file)
    {
        drawLog().clear();
        window.repaintAll();
        std::vector<VSTGUI::CRect> drawn;
        for (const VSTGUI::CDrawLogEntry& d : drawLog().bitmapDraws(file))
            drawn.push_back(d.rect);
        return drawn;
    }

    // Fires the timers of this thread's run loop that fall due within the next ms
    // milliseconds, without the window's own idle call.
    void runTimers(int ms)
    {
        for (int t = 0; t < ms; t += 5) {
            window.getClock().advance(0.005);
            CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
        }
    }

    // The window's pixels over an area, row by row, as it shows them now.
    std::vector<VSTGUI::CColor> pixelsOf(const VSTGUI::CRect& area)
    {
        std::vector<VSTGUI::CColor> out;
        for (long y = area.top; y < area.bottom; ++y)
            for (long x = area.left; x < area.right; ++x)
                out.push_back(window.pixel(static_cast<int>(x), static_cast<int>(y)));
        return out;
    }

    // Opens a menu with a click and answers the top-left corner of what the open list changed
    // in `below` (an area under the closed field), the pointer parked at (5, 500) both times.
    VSTGUI::CPoint openedListCorner(OTOptionMenu* menu, const VSTGUI::CRect& below)
    {
        window.mouseMoved(VSTGUI::CPoint(5, 500), 0);
        window.tick();
        const std::vector<VSTGUI::CColor> closed = pixelsOf(below);
        const VSTGUI::CRect& field = menu->getMouseableArea();
        const VSTGUI::CPoint at((field.left + field.right) / 2, (field.top + field.bottom) / 2);
        window.mouseDown(at, VSTGUI::kLButton);
        window.mouseUp(at, VSTGUI::kLButton);
        if (!menu->isOpen)
            return VSTGUI::CPoint(-1, -1);
        window.mouseMoved(VSTGUI::CPoint(5, 500), 0);
        window.tick();
        const std::vector<VSTGUI::CColor> open = pixelsOf(below);
        VSTGUI::CPoint corner(below.right, below.bottom);
        for (long y = below.top; y < below.bottom; ++y)
            for (long x = below.left; x < below.right; ++x) {
                const std::size_t i = static_cast<std::size_t>((y - below.top) * below.width() + (x - below.left));
                if (!(open[i] == closed[i])) {
                    corner.x = std::min(corner.x, x);
                    corner.y = std::min(corner.y, y);
                }
            }
        menu->looseFocus();
        return corner;
    }

    // One MIDI message through the plug-in's event input and a short audio block.
    void sendMidi(unsigned char status, unsigned char data1, unsigned char data2)
    {
        sendMidiMessage(plugin, status, data1, data2);
    }

    // Declared first: the window's fake clock must outlive every timer the plug-in starts.
    HeadlessWindowHost window;
    IsolatedSettings settings;
    TestHost host;
    OTUniClient* plugin = nullptr;
    OTUniClientEditor* editor = nullptr;
};

#pragma once
// Test support of the library's smaller views: a headless frame with the fake run-loop clock,
// bitmaps drawn from a colour function, mouse and wheel input through the frame's entry points
// and renders written to the test's temporary folder as <ClassName>....png.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "gui/GuiTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace viewtest {

class ViewFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete canvas;
        if (frame) {
            frame->removeAll(true);
            frame->forget();
        }
        for (CBitmap* b : bitmaps)
            b->forget();
    }

    void makeFrame(int w, int h)
    {
        frame = new OTFrame(CRect(0, 0, w, h), nullptr, nullptr);
        canvas = new gui_test::Canvas(frame, w, h);
    }

    // A bitmap of w x h from colour(x, y) (0xRRGGBBAA), owned by the fixture.
    template <typename F>
    CBitmap* image(const std::string& name, int w, int h, F colour)
    {
        resources.writePng(name, w, h, colour);
        bitmaps.push_back(new CBitmap(VSTGUI::CResourceDescription(name.c_str())));
        return bitmaps.back();
    }

    void press(CPoint p, long buttons = VSTGUI::kLButton)
    {
        frame->setCurrentMouseState(true, p, buttons);
        frame->onMouseDown(p, buttons);
    }
    void move(CPoint p, long buttons = VSTGUI::kLButton)
    {
        frame->setCurrentMouseState(true, p, buttons);
        frame->onMouseMoved(p, buttons);
    }
    void release(CPoint p, long buttons = 0)
    {
        frame->setCurrentMouseState(true, p, 0);
        frame->onMouseUp(p, buttons);
    }
    void click(CPoint p, long buttons = VSTGUI::kLButton)
    {
        press(p, buttons);
        release(p);
    }
    bool wheel(CPoint p, float distance, long buttons = 0)
    {
        frame->setCurrentMouseState(true, p, buttons);
        return frame->onWheel(p, distance, buttons);
    }

    // Draws the whole frame on black and writes <TempDir>/<name>.png.
    void render(const std::string& name)
    {
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
        frame->draw(canvas->context);
        cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + name + ".png").c_str());
    }
    // The rendered pixel as 0xRRGGBB.
    uint32_t rgb(int x, int y) const
    {
        const CColor c = canvas->pixel(x, y);
        return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    }

    gui_test::ManualClock clock;
    guikit_test::TempResources resources;
    OTFrame* frame = nullptr;
    gui_test::Canvas* canvas = nullptr;
    std::vector<CBitmap*> bitmaps;
};

}  // namespace viewtest

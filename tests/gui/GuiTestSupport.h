#pragma once
// Helpers of the widget library tests: a canvas to draw a frame into and read pixels back, PNG
// pictures made by a test, a fake run-loop clock for the frame's millisecond clock, a listener
// that records reports and a control that fills its rectangle and records the events it gets.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTFrame.h"
#include "corefoundation/CFRunLoop.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"

namespace gui_test {

// Points the settings store at a folder of the test's own for the fixture's lifetime.
class ConfigFolder {
public:
    explicit ConfigFolder(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previous = old, had = true;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigFolder()
    {
        if (had)
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::string previous;
    bool had = false;
};

// A window-sized ARGB image with a draw context over it.
class Canvas {
public:
    Canvas(VSTGUI::CFrame* frame, int w, int h) : width(w), height(h)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(frame, cr, CRect(0, 0, w, h));
    }
    ~Canvas()
    {
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Straight (not premultiplied) colour of a pixel.
    CColor pixel(int x, int y) const
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        const uint32_t a = p >> 24;
        auto un = [a](uint32_t c) { return static_cast<unsigned char>(a ? (c * 255 + a / 2) / a : 0); };
        return VSTGUI::MakeCColor(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF),
                                  static_cast<unsigned char>(a));
    }
    // Raw premultiplied words of the whole image.
    std::vector<uint32_t> words() const
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<uint32_t> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
        return out;
    }

    int width;
    int height;
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

// The window painted where the host paints: through one part, clipped to it.
inline void paintPart(OTFrame* frame, Canvas& canvas, const CRect& part)
{
    canvas.context->setClipRect(part);
    frame->drawRect(canvas.context, part);
}

// Pictures a test draws pixel by pixel (colour(x, y) as straight RGBA), loaded as the kit loads
// its resources; released with the object.
class Pictures {
public:
    Pictures() = default;
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
    ~Pictures()
    {
        for (VSTGUI::CBitmap* b : made)
            b->forget();
    }
    template <typename F>
    VSTGUI::CBitmap* make(const char* name, int w, int h, F colour)
    {
        resources.writePng(name, w, h, colour);
        made.push_back(new VSTGUI::CBitmap(VSTGUI::CResourceDescription(name)));
        return made.back();
    }

private:
    guikit_test::TempResources resources;
    std::vector<VSTGUI::CBitmap*> made;
};

// The run-loop clock (and with it the frame's clock) moved by hand.
class ManualClock {
public:
    ManualClock() { CFRunLoopSetClock(&clock); }
    ~ManualClock() { CFRunLoopSetClock(nullptr); }
    void advanceMs(int ms) { clock.advance(ms * 0.001); }
    FakeRunLoopClock clock;
};

// Records every report of the controls it listens to.
class RecordingListener : public CControlListener {
public:
    void valueChanged(CControl* control) override
    {
        values.push_back(control->getValue());
        tags.push_back(control->getTag());
    }
    std::vector<float> values;
    std::vector<long> tags;
};

// A control that fills its rectangle with one colour and records what reached it.
class Probe : public OTControl {
public:
    Probe(const CRect& r, OTFrame* frame, CColor fill = VSTGUI::kRedCColor, long tag = 0)
        : OTControl(r, nullptr, tag, frame), fill(fill)
    {
    }
    void draw(CDrawContext* context) override
    {
        if (!isVisible())
            return;
        context->setFillColor(fill);
        context->fillRect(size);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        const CMouseEventResult r = OTControl::onMouseDown(where, buttons);
        if (r == VSTGUI::kMouseEventHandled)
            ++presses;
        return r;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        ++releases;
        return VSTGUI::kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        ++moves;
        return VSTGUI::kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        ++wheels;
        return takesWheel;
    }
    void update(CDrawContext* context) override
    {
        ++updates;
        OTControl::update(context);
    }

    CColor fill;
    int presses = 0;
    int releases = 0;
    int moves = 0;
    int wheels = 0;
    int updates = 0;
    bool takesWheel = true;
};

}  // namespace gui_test

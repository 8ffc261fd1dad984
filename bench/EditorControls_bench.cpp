// One modulated knob of the effect page redrawn as the idle tick does when its needle moved: the
// knob strip, the two range marks and the needle, on a window-sized image.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>

#include "OTLib/gui/OTFrame.h"
#include "editor/ArtworkFolder.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CResourceFolder.h"

namespace {

// Times update and draw of one knob into an off-screen cairo image, moving its modulation value
// before each pass. The artwork is looked up by file name, which yields null for an unknown name,
// and the lookups come after the resource folder is set and the factory referenced. The inner
// block ends the frame's life before the factory reference is released.
CBitmap* imageOf(const char* file)
{
    for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i)
        if (const char* name = OTBitmapFactory::fileName(i); name && std::string(name) == file)
            return OTBitmapFactory::getBitmap(OTBitmapFactory::kFirstId + i);
    return nullptr;
}

void BM_ModulatedKnobRedraw(benchmark::State& state)
{
    VSTGUI::CResourceFolder::set(artworkFolder());
    OTBitmapFactory::addRef();
    {
        OTFrame frame(CRect(0, 0, 739, 511), nullptr, nullptr);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 739, 511);
        cairo_t* cr = cairo_create(surface);
        auto* context = new VSTGUI::CDrawContext(&frame, cr, CRect(0, 0, 739, 511));
        float base = 0.4f;
        float modulated = 0.0f;
        auto* knob = new K2ModulatableKnob(CRect(0, 0, 71, 71), nullptr, 12, &frame);
        knob->init(imageOf("Edit KNB Big.png"), imageOf("Edit KNB Big Needle.png"), 128);
        knob->upperMark = imageOf("Edit KNB Big INDUP.png");
        knob->lowerMark = imageOf("Edit KNB Big INDDOWN.png");
        knob->rangeMarkSize = 37;
        knob->needleInsetX = knob->needleInsetY = 17;
        // Moves the 71 by 71 knob from the origin to (100, 100) without changing its size.
        knob->setViewAndMouseSize(CRect(100, 100, 171, 171));
        knob->valueSource = &base;
        // The knob gets the address, so the loop changes its input just by writing the local
        // variable.
        knob->modulationSource = &modulated;
        knob->rangeLower = 0.2f;
        knob->rangeUpper = 0.8f;
        frame.addView(knob);
        for (auto _ : state) {
            // Steps of 0.01 sweep the value from 0 to about 0.99 and then wrap, so consecutive
            // passes never draw the same value.
            modulated = modulated >= 0.99f ? 0.0f : modulated + 0.01f;
            knob->update(nullptr);
            knob->draw(context);
        }
        // The context draws through cr, so it goes first, then cr, then the surface beneath it.
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    OTBitmapFactory::release();
    VSTGUI::CResourceFolder::set("");
}
BENCHMARK(BM_ModulatedKnobRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

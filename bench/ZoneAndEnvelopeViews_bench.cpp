// The library views' drawing costs: the super blit composing many 16 x 16 sprites into one buffer
// (a frame at 25 frames per second has 40 ms), the mapping editor's full grid and the envelope
// editor's full redraw.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <vector>

#include "OTLib/audiofile/OTSampleZone.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTBitmap.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "OTLib/views/OTFlexEnvelopeView.h"
#include "OTLib/views/OTMappingEditor.h"
#include "OTLib/views/OTPolyObjectView.h"
#include "vstgui/CDrawContext.h"

namespace {

void BM_SuperBlitSprites(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    OTFrame frame(CRect(0, 0, 640, 480), nullptr, nullptr);
    CBitmap* sheet = new CBitmap(frame, 64, 64);
    cairo_t* cr = cairo_create(sheet->getSurface());
    cairo_set_source_rgba(cr, 0.8, 0.4, 0.1, 0.6);
    // The disc reaches from 2 to 62 in the 64 x 64 sheet. 6.3 is just over a full turn, so the
    // circle closes.
    cairo_arc(cr, 32, 32, 30, 0, 6.3);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(sheet->getSurface());
    auto* view = new OTPolyObjectView(CRect(0, 0, 640, 480), nullptr, 1, &frame);
    frame.addView(view);
    // A float because the view takes its object count through a float pointer; it must live as
    // long as the view draws.
    float n = static_cast<float>(count);
    // One inner vector for each of the view's arrays, filled with zeros, so the arrays not set
    // below read as 0 for every sprite.
    std::vector<std::vector<float>> arrays(OTPolyObjectView::kNumArrays, std::vector<float>(static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i) {
        // Scatters the sprites while keeping them whole inside the 640 x 480 view: x is at most
        // 619 and y at most 459, so with 16 added they end by 635 and 475. Sprite 20, for example,
        // lands at 120, 140.
        arrays[OTPolyObjectView::kX][i] = static_cast<float>((i * 37) % 620);
        arrays[OTPolyObjectView::kY][i] = static_cast<float>((i * 53) % 460);
        arrays[OTPolyObjectView::kWidth][i] = arrays[OTPolyObjectView::kHeight][i] = 16;
        // Cycles through 0, 16, 32 and 48, so the last frame ends at the sheet's right edge, 64.
        arrays[OTPolyObjectView::kFrameX][i] = static_cast<float>((i % 4) * 16);
    }
    // The view keeps raw pointers into the vectors, which must not be resized from here on.
    for (int a = 0; a < OTPolyObjectView::kNumArrays; ++a)
        view->arrays[a] = arrays[static_cast<size_t>(a)].data();
    view->objectCount = &n;
    view->spriteSheet = sheet;
    // The setup comes after the arrays, count and sheet are in place and before the loop, so that
    // only the composing is timed.
    view->saveLocal();
    view->setupSuperBlit(nullptr, false);
    for (auto _ : state) {
        view->DrawSuperBlit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The view goes first, while the sheet it points to is still held; then this function gives up
    // its own reference to the sheet.
    frame.removeAll();
    sheet->forget();
}
BENCHMARK(BM_SuperBlitSprites)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The whole 128 x 128 grid: one zone per key over all velocities (filled, each with a sample),
// or one zone per key and velocity cell (past 300 zones only outlines), with one selected.
void BM_MappingEditorDraw(benchmark::State& state)
{
    const int velocitySteps = static_cast<int>(state.range(0));
    OTFrame frame(CRect(0, 0, 700, 560), nullptr, nullptr);
    auto* editor = new OTMappingEditor(CRect(10, 10, 690, 550), nullptr, 1, &frame, false);
    frame.addView(editor);
    std::vector<short> tone(4410);
    // The arithmetic is unsigned, so results below 10000 wrap around in the subtraction; the cast
    // to short brings them back as negative numbers. The tone runs from -10000 to 9999.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<short>((i * 97) % 20000 - 10000);
    std::vector<OTSampleZone*> zones;
    // One step gives a height of 128 and zones over 0 to 127; 128 steps give a height of 1, with
    // low and high velocity equal. A count that does not divide 128 would leave the top uncovered:
    // 3 steps of 42 end at 125.
    const int height = 128 / velocitySteps;
    for (int key = 0; key < 128; ++key)
        for (int v = 0; v < velocitySteps; ++v) {
            // The vector's pointers are the only handle on these zones, 128 or 16384 of them, and
            // the loop at the end of the function deletes them.
            auto* zone = new OTSampleZone();
            zone->lowKey = zone->highKey = zone->rootKey = key;
            zone->lowVelocity = v * height;
            zone->highVelocity = v * height + height - 1;
            zone->sample.load(tone.data(), nullptr, static_cast<int>(tone.size()), 44100.0f);
            zones.push_back(zone);
        }
    editor->zoneList = &zones;
    // The zone for key 64 with either argument: index 64 of 128, or index 8192 of 16384, which is
    // velocity 0 of that key.
    editor->selectedZone = zones[zones.size() / 2];
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 700, 560);
    cairo_t* cr = cairo_create(surface);
    {
        // The inner block ends the context before the Cairo objects it draws with are destroyed.
        VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, 700, 560));
        for (auto _ : state)
            editor->draw(&context);
    }
    // An item is one zone, so the rates of the two arguments compare the cost per zone and not per
    // draw.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(zones.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Removes the editor before the zones it points to are deleted.
    frame.removeAll();
    for (OTSampleZone* zone : zones)
        delete zone;
}
BENCHMARK(BM_MappingEditorDraw)->Arg(1)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_EnvelopeViewDraw(benchmark::State& state)
{
    OTSystemInfo sys(1, nullptr, nullptr, nullptr);
    OTFlexEnvelope envelope(sys);
    float beat = 250.0f;
    // The envelope reads the beat length through this pointer, so the local must outlive it in
    // use.
    envelope.beatLength = &beat;
    // The view's own display bits share the envelope's flags field with the model's, so the
    // defaults are kept and the two view bits added to them.
    envelope.flags = OTFlexEnvelope::kDefaultFlags | OTFlexEnvelopeView::kTimeStrip | OTFlexEnvelopeView::kFilled;
    OTFrame frame(CRect(0, 0, 620, 260), nullptr, nullptr);
    CRect r(10, 10, 610, 250);
    auto* view = new OTFlexEnvelopeView(r, nullptr, 1, &frame, false);
    view->setEnvelope(&envelope);
    frame.addView(view);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 620, 260);
    cairo_t* cr = cairo_create(surface);
    {
        VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, 620, 260));
        for (auto _ : state)
            view->draw(&context);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Takes the view out of the frame while the envelope it shows is still alive.
    frame.removeAll();
}
BENCHMARK(BM_EnvelopeViewDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

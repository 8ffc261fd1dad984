// The mapping editor: keys and velocities to grid pixels and back, selecting the later of two
// overlapping zones, dragging a zone to a new key and velocity, double-click zones, dropped WAV
// files (written by the library's own writer) as adjacent key zones and as velocity layers with
// their samples loaded, the hover preview's widths, a rendered grid, and past 300 zones the
// outlines alone, pixel for pixel as one frame draw per zone makes them.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "gui/GuiTestSupport.h"
#include "library/SampleTestSupport.h"
#include "OTLib/audiofile/OTSampleZone.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTMappingEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawLog.h"

using gui_test::Canvas;
using gui_test::RecordingListener;

namespace {

class MappingEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 300, 300), nullptr, nullptr);
        frame->setDefaultFontSize(10);
        // Not compact: the grid is 254 x 254 after the scroll bars' 14 and 12 pixels.
        editor = new OTMappingEditor(CRect(10, 10, 278, 276), &listener, 7, frame, false);
        editor->zoneList = &zones;
        frame->addView(editor);
        for (int i = 0; i < 3; ++i) {
            paths.push_back(temp.path + "/tone" + std::to_string(i) + ".wav");
            ASSERT_TRUE(sampletest::writeToneWav(paths.back(), 441 * (i + 1), 441.0));
        }
    }
    void TearDown() override
    {
        delete frame;
        for (OTSampleZone* z : zones)
            delete z;
    }
    OTSampleZone* zone(int lo, int hi, int vlo, int vhi)
    {
        auto* z = new OTSampleZone();
        z->lowKey = lo;
        z->highKey = hi;
        z->lowVelocity = vlo;
        z->highVelocity = vhi;
        z->rootKey = lo;
        zones.push_back(z);
        return z;
    }

    TemporaryFolder temp;
    std::vector<std::string> paths;
    std::vector<OTSampleZone*> zones;
    OTFrame* frame = nullptr;
    OTMappingEditor* editor = nullptr;
    RecordingListener listener;
};

TEST_F(MappingEditorTest, GridMapping)
{
    EXPECT_EQ(editor->gridRect, CRect(10, 10, 264, 264));
    EXPECT_EQ(editor->keytopix(64), 10 + 128);
    EXPECT_EQ(editor->pixtokey(10 + 127), 63);
    EXPECT_EQ(editor->velotopix(127), 10);
    EXPECT_EQ(editor->pixtoVelo(264), 0);
    EXPECT_EQ(editor->zoneRect(zone(0, 0, 0, 126)), CRect(10, 10, 12, 264));
    EXPECT_EQ(_getMouseButtons(), 0);  // the free function beside the editor: never a button
}

TEST_F(MappingEditorTest, SelectsTheLaterOverlapAndDragsIt)
{
    zone(10, 20, 0, 63);
    OTSampleZone* later = zone(15, 25, 0, 63);
    CPoint p(editor->keytopix(18) + 1, editor->velotopix(30));
    frame->onMouseDown(p, VSTGUI::kLButton);
    EXPECT_EQ(editor->selectedZone, later);
    EXPECT_EQ(listener.values.size(), 2u);
    // Up by a quarter of the grid: both velocity bounds about 32 higher, height kept.
    CPoint q(p.x + editor->keytopix(10) - editor->keytopix(0), p.y - 254 / 4);
    frame->onMouseMoved(q, VSTGUI::kLButton);
    frame->onMouseUp(q, 0);
    EXPECT_EQ(later->lowKey, 25);
    EXPECT_EQ(later->highKey, 35);
    EXPECT_NEAR(later->highVelocity, 63 + 32, 1);
    EXPECT_EQ(later->highVelocity - later->lowVelocity, 63);
    EXPECT_EQ(listener.values.back(), 1.0f);
    // A click on empty grid clears the selection.
    CPoint empty(editor->keytopix(100), editor->velotopix(10));
    frame->onMouseDown(empty, VSTGUI::kLButton);
    EXPECT_EQ(editor->selectedZone, nullptr);
    frame->onMouseDown(empty, VSTGUI::kLButton | VSTGUI::kDoubleClick);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[2]->lowKey, editor->pixtokey(static_cast<long>(empty.x)));
    EXPECT_EQ(zones[2]->highVelocity, 127);
}

TEST_F(MappingEditorTest, DroppedFilesBecomeAdjacentKeyZonesOrLayers)
{
    const char* list[3] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str()};
    std::vector<OTSampleZone*> made;
    editor->dropWidth = 2;
    editor->onDrop(list, 3, 0, CPoint(editor->keytopix(40) + 1, 100), &made);
    ASSERT_EQ(made.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i]->lowKey, 40 + 3 * i);
        EXPECT_EQ(made[i]->highKey, 42 + 3 * i);
        EXPECT_EQ(made[i]->sample.length, 441 * (i + 1));
        EXPECT_NE(made[i]->sample.left, nullptr);
    }

    // A drag at the bottom of the view: three adjacent one-key zones; at the top 25 keys each.
    zones.clear();
    for (OTSampleZone* z : made)
        delete z;
    for (double y : {275.0, 10.0}) {
        for (OTSampleZone* z : zones)
            delete z;
        zones.clear();
        const CPoint at(editor->keytopix(20) + 1, y);
        editor->dragEnter(paths, at);
        editor->dragMove(at);
        EXPECT_EQ(editor->dragNames, (std::vector<std::string>{"tone0", "tone1", "tone2"}));
        editor->dragDrop(paths);
        ASSERT_EQ(zones.size(), 3u);
        const int width = y > 100 ? 0 : 24;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(zones[i]->lowKey, 20 + (width + 1) * i) << y;
            EXPECT_EQ(zones[i]->highKey, 20 + (width + 1) * i + width) << y;
        }
        EXPECT_EQ(editor->selectedZone, zones[0]);
        EXPECT_FALSE(editor->dragHover);
    }

    for (OTSampleZone* z : zones)
        delete z;
    zones.clear();
    editor->layered = true;
    std::vector<std::string> withMissing = paths;
    withMissing[2] = temp.path + "/missing.wav";
    editor->dragEnter(withMissing, CPoint(editor->keytopix(60) + 1, 100));
    editor->dragDrop(withMissing);
    // The file that does not load adds no zone.
    ASSERT_EQ(zones.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(zones[i]->lowKey, 60);
        EXPECT_EQ(zones[i]->highKey, 60);
        EXPECT_EQ(zones[i]->lowVelocity, 1 + i);
        EXPECT_EQ(zones[i]->highVelocity, 2 + i);
        EXPECT_NE(zones[i]->sample.left, nullptr);
    }
    const char* missing[1] = {withMissing[2].c_str()};
    editor->onDrop(missing, 1, 0, CPoint(editor->keytopix(60) + 1, 100), nullptr);
    EXPECT_EQ(zones.size(), 2u);
}

TEST_F(MappingEditorTest, FileDragThroughTheFrameShowsAPreviewAndDrops)
{
    VSTGUI::CDragContainer drag;
    for (const std::string& p : paths)
        drag.addItem(p);
    const double x = editor->keytopix(30) + 1;
    frame->dragEnter(&drag, CPoint(x, 200));
    EXPECT_TRUE(editor->dragHover);
    frame->dragMove(&drag, CPoint(x, 10 + 266 / 2));  // halfway down: 12 extra keys
    EXPECT_EQ(editor->previewWidth, 12);
    EXPECT_EQ(editor->previewKey, 30);
    EXPECT_TRUE(frame->drop(&drag, CPoint(x, 10 + 266 / 2)));
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[1]->lowKey, 43);
    EXPECT_EQ(zones[2]->highKey, 68);
    EXPECT_EQ(zones[2]->sample.length, 3 * 441);
    frame->dragEnter(&drag, CPoint(x, 200));
    frame->dragMove(&drag, CPoint(295, 200));  // off the editor: it hears the leave
    EXPECT_FALSE(editor->dragHover);
}

class MappingEditorRender : public MappingEditorTest {};

TEST_F(MappingEditorRender, ZonesSelectionAndPreview)
{
    zone(10, 30, 0, 63);
    OTSampleZone* selected = zone(40, 60, 64, 127);
    const char* list[1] = {paths[0].c_str()};
    editor->onDrop(list, 1, 0, CPoint(editor->keytopix(70) + 1, 100), nullptr);
    zones.back()->highKey = 80;
    editor->selectedZone = selected;
    selected->sample.name = "pad";
    editor->dragEnter({temp.path + "/n\xC3\xB6.wav", paths[1]}, CPoint(editor->keytopix(90) + 1, 10));
    editor->dragMove(CPoint(editor->keytopix(90) + 1, 200));
    Canvas canvas(frame, 300, 300);
    VSTGUI::CDrawLog log;
    canvas.context->setDrawLog(&log);
    editor->draw(canvas.context);
    canvas.context->setDrawLog(nullptr);
    std::filesystem::create_directories("renders");
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface, "renders/OTMappingEditor.png"), CAIRO_STATUS_SUCCESS);
    auto inside = [&](int key, int velocity) {
        return canvas.pixel(static_cast<int>(editor->keytopix(key)) + 1, static_cast<int>(editor->velotopix(velocity)) - 1);
    };
    EXPECT_EQ(inside(15, 20), VSTGUI::MakeCColor(255, 0, 0, 255));    // no sample: red
    EXPECT_EQ(inside(75, 20), VSTGUI::MakeCColor(0, 255, 0, 255));    // loaded sample: green
    EXPECT_EQ(inside(55, 70), VSTGUI::MakeCColor(255, 255, 255, 255));  // the selection
    EXPECT_EQ(inside(40, 70), VSTGUI::MakeCColor(255, 255, 0, 255));  // its root key
    // Velocity lines every 12 across the free keys; none between them.
    const int freeX = static_cast<int>(editor->keytopix(120)) + 1;
    for (int v = 12; v <= 120; v += 12)
        EXPECT_EQ(canvas.pixel(freeX, static_cast<int>(editor->velotopix(v))), VSTGUI::kBlackCColor) << v;
    EXPECT_NE(canvas.pixel(freeX, static_cast<int>(editor->velotopix(18))), VSTGUI::kBlackCColor);
    // The preview names stand one character a row, a two-byte character whole; the first box
    // shows its velocity range at its top and bottom.
    const auto rows = log.textDraws("\xC3\xB6");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rect.top, editor->velotopix(128) + 16 + 14);
    EXPECT_EQ(log.textDraws("n").size(), 2u);  // one in each name
    ASSERT_EQ(log.textDraws("127").size(), 1u);
    EXPECT_EQ(log.textDraws("127")[0].rect.top, editor->velotopix(128));
    ASSERT_EQ(log.textDraws("0").size(), 1u);
    EXPECT_EQ(log.textDraws("0")[0].rect.bottom, editor->velotopix(0));
    EXPECT_EQ(log.textDraws("1").size(), 1u);  // "tone1" in the second box
}

TEST_F(MappingEditorRender, AFillBitmapIsBlendedAtAlpha136)
{
    auto* fill = new CBitmap(*frame, 300, 300);  // covers any zone from its corner
    cairo_t* cr = cairo_create(fill->getSurface());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    editor->zoneFillBitmap = fill;
    editor->backgroundColor = VSTGUI::MakeCColor(0, 0, 0, 255);
    const char* list[1] = {paths[0].c_str()};
    editor->onDrop(list, 1, 0, CPoint(editor->keytopix(70) + 1, 100), nullptr);
    zones.back()->highKey = 80;
    Canvas canvas(frame, 300, 300);
    editor->draw(canvas.context);
    // Blue at 136 of 255 over black.
    const CColor c = canvas.pixel(static_cast<int>(editor->keytopix(75)) + 1, static_cast<int>(editor->velotopix(20)) - 1);
    EXPECT_NEAR(c.blue, 136, 1);
    EXPECT_EQ(c.red, 0);
    editor->zoneFillBitmap = nullptr;
    fill->forget();
}

TEST_F(MappingEditorRender, ThreeHundredZonesAreStillFilled)
{
    for (int i = 0; i < 299; ++i)
        zone(i % 64, i % 64, 100, 127);
    zone(100, 120, 0, 60);  // the 300th, without a sample: red
    Canvas canvas(frame, 300, 300);
    editor->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(static_cast<int>(editor->keytopix(110)) + 1, static_cast<int>(editor->velotopix(30)) - 1),
              VSTGUI::MakeCColor(255, 0, 0, 255));
}

TEST_F(MappingEditorRender, LayeredPreviewNamesStackInSixteenPixelRowsFromTheBottom)
{
    editor->layered = true;
    const CPoint at(editor->keytopix(60) + 1, 100);
    editor->dragEnter(paths, at);
    editor->dragMove(at);
    Canvas canvas(frame, 300, 300);
    VSTGUI::CDrawLog log;
    canvas.context->setDrawLog(&log);
    editor->draw(canvas.context);
    canvas.context->setDrawLog(nullptr);
    const VSTGUI::CCoord left = editor->keytopix(60);
    for (int i = 0; i < 3; ++i) {
        const auto name = log.textDraws("tone" + std::to_string(i));
        ASSERT_EQ(name.size(), 1u) << i;
        const VSTGUI::CCoord bottom = editor->gridRect.bottom - 16 * (i + 1);
        EXPECT_EQ(name[0].rect, CRect(left, bottom - 16, left + 100, bottom)) << i;
    }
}

// Past 300 zones only outlines are drawn, in the translucent frame colour, so where outlines
// overlap they darken once per outline. The reference is the grid with no zones, then one frame
// draw per zone in list order, clipped to the view as the editor's copy is.
TEST_F(MappingEditorRender, OutlinesPastThreeHundredZonesAsOneFrameDrawPerZone)
{
    auto fullGrid = [&] {
        for (int key = 0; key < 128; ++key)
            for (int v = 0; v < 128; ++v)
                zone(key, key, v, v);
        for (int i = 0; i < 20; ++i)  // overlapping the cells and each other
            zone(i * 6, i * 6 + 10, i * 5, i * 5 + 40);
        zone(-3, 2, 120, 140);  // partly off the grid
        zone(130, 135, 0, 10);  // wholly off it: not drawn
    };
    auto stacked = [&] {  // the same long outlines over and over, and a few cells among them
        for (int i = 0; i < 310; ++i)
            zone(10 + i % 3, 100, 20, 100 - i % 2);
        for (int key = 50; key < 60; ++key)
            zone(key, key, 30, 30);
    };
    struct Case {
        const char* name;
        CRect frame, view;
        std::function<void()> zones;
    };
    const Case cases[] = {
        {"two-pixel cells, full grid", CRect(0, 0, 300, 300), CRect(10, 10, 278, 276), fullGrid},
        {"five-by-four cells, full grid", CRect(0, 0, 700, 560), CRect(10, 10, 690, 550), fullGrid},
        {"two-pixel cells, stacked", CRect(0, 0, 300, 300), CRect(10, 10, 278, 276), stacked},
        {"five-by-four cells, stacked", CRect(0, 0, 700, 560), CRect(10, 10, 690, 550), stacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (OTSampleZone* z : zones)
            delete z;
        zones.clear();
        c.zones();
        ASSERT_GT(zones.size(), 300u);
        const int w = static_cast<int>(c.frame.width()), h = static_cast<int>(c.frame.height());
        auto* big = new OTFrame(c.frame, nullptr, nullptr);
        std::unique_ptr<OTFrame, void (*)(OTFrame*)> owner(big, [](OTFrame* f) { delete f; });
        auto* view = new OTMappingEditor(c.view, nullptr, 1, big, false);
        big->addView(view);

        std::vector<OTSampleZone*> none;
        view->zoneList = &none;
        Canvas grid(big, w, h);
        view->draw(grid.context);
        Canvas reference(big, w, h);
        view->draw(reference.context);
        reference.context->setClipRect(c.view);
        reference.context->setLineWidth(1);
        reference.context->setFrameColor(view->gridFrameColor);
        for (OTSampleZone* z : zones)
            if (z->lowKey < 128 && z->highKey >= 0 && z->lowVelocity < 128 && z->highVelocity >= 0)
                reference.context->drawRect(view->zoneRect(z));

        view->zoneList = &zones;
        Canvas drawn(big, w, h);
        view->draw(drawn.context);
        const std::vector<uint32_t> got = drawn.words(), want = reference.words(), empty = grid.words();
        long differ = 0, outlined = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            differ += got[i] != want[i];
            outlined += got[i] != empty[i];
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(outlined, 1000);
        if (c.frame.width() == 700 && zones.size() > 16384) {
            std::filesystem::create_directories("renders");
            ASSERT_EQ(cairo_surface_write_to_png(drawn.surface, "renders/OTMappingEditorFullGrid.png"), CAIRO_STATUS_SUCCESS);
            // The selection is still filled and marks its root key on top of the outlines.
            zone(70, 74, 64, 64)->rootKey = 72;
            view->selectedZone = zones.back();
            Canvas selected(big, w, h);
            view->draw(selected.context);
            auto middle = [&](int key, int velocity) {
                return selected.pixel(static_cast<int>(view->keytopix(key) + view->keytopix(key + 1)) / 2,
                                      static_cast<int>(view->velotopix(velocity) + view->velotopix(velocity + 1)) / 2);
            };
            EXPECT_EQ(middle(71, 64), VSTGUI::MakeCColor(255, 255, 255, 255));
            EXPECT_EQ(middle(72, 64), VSTGUI::MakeCColor(255, 255, 0, 255));
            EXPECT_EQ(middle(64, 64), grid.pixel(static_cast<int>(view->keytopix(64) + view->keytopix(65)) / 2,
                                                 static_cast<int>(view->velotopix(64) + view->velotopix(65)) / 2));
        }
    }
}

}  // namespace

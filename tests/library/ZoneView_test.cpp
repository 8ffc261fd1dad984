// The zone view: key slots on the strip, zones made by clicks, moved, refused where they would
// overlap, resized with and without pushing the neighbour, single-zone mode, deletion, the
// context menu commands, drop previews and drops, one undo step per edit, and a rendered strip.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <cstdint>
#include <functional>

#include "gui/GuiTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTUndoEntry.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTZone.h"
#include "OTLib/models/OTZoneHandler.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/views/OTZoneView.h"

using gui_test::Canvas;
using gui_test::RecordingListener;

namespace {

// A plug-in object whose timing context carries a snapshot undo manager.
class UndoPlugin : public OTPluginBase {
public:
    UndoPlugin() : OTPluginBase(nullptr, 1, 1, false), info(1, nullptr, nullptr, &manager) {}
    OTSystemInfo* getSysInfo() override { return &info; }
    void processReplacing(float**, float**, VstInt32) override {}
    OTUndoManager manager;
    OTSystemInfo info;
};

class ZoneViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 520, 80), nullptr, nullptr, &plugin);
        frame->setDefaultFontSize(10);
        view = new OTZoneView(CRect(20, 10, 500, 60), &listener, 5, frame, &handler);
        view->keyOffset = &offset;
        frame->addView(view);
    }
    void TearDown() override { delete frame; }
    OTZone* add(int low, int high)
    {
        OTZone* z = handler.createZone(0);
        z->setHiLoKey(low, high);
        EXPECT_TRUE(handler.addZone(z));
        return z;
    }
    // The middle of key k's slot.
    CPoint keyPoint(int k) const { return CPoint(view->slotLeft(k - static_cast<int>(offset)) + 5, 30); }
    void drag(int fromKey, int toKey, long buttons = VSTGUI::kLButton)
    {
        CPoint p = keyPoint(fromKey), q = keyPoint(toKey);
        frame->onMouseDown(p, buttons);
        frame->onMouseMoved(q, buttons);
        frame->onMouseUp(q, 0);
    }
    std::vector<std::pair<int, int>> ranges() const
    {
        std::vector<std::pair<int, int>> out;
        for (OTZone* z : handler.zones)
            if (!z->markedForRemoval.load())
                out.push_back({z->lowKey, z->highKey});
        return out;
    }

    UndoPlugin plugin;
    OTZoneHandler handler{nullptr, 0, true};
    OTFrame* frame = nullptr;
    OTZoneView* view = nullptr;
    RecordingListener listener;
    float offset = 36.0f;
};

using Ranges = std::vector<std::pair<int, int>>;

TEST_F(ZoneViewTest, SlotsAndClickCreatesZone)
{
    EXPECT_EQ(view->slotAt(20 + 25) + 36, 38);
    EXPECT_EQ(view->slotAt(20 + 10), 0);  // a shared border pixel is the lower slot's
    EXPECT_EQ(view->slotAt(19), -1);
    CPoint p = keyPoint(38);
    frame->onMouseDown(p, VSTGUI::kLButton);
    frame->onMouseUp(p, 0);
    EXPECT_EQ(ranges(), (Ranges{{38, 38}}));
    EXPECT_EQ(listener.values, (std::vector<float>{1, 0}));
}

TEST_F(ZoneViewTest, MovesIntoFreeKeysAndRefusesOverlap)
{
    add(40, 44);
    drag(42, 44);
    EXPECT_EQ(ranges(), (Ranges{{42, 46}}));
    add(47, 50);
    drag(44, 46);  // would cover 44..48
    EXPECT_EQ(ranges(), (Ranges{{42, 46}, {47, 50}}));
    view->maxKey = 48;
    drag(44, 43);
    EXPECT_EQ(ranges(), (Ranges{{41, 45}, {47, 50}}));
    // The limits themselves are allowed: low key = minKey, low key + width = maxKey.
    view->minKey = 40;
    drag(43, 42);
    EXPECT_EQ(ranges(), (Ranges{{40, 44}, {47, 50}}));
    view->maxKey = 46;
    drag(42, 43);
    EXPECT_EQ(ranges(), (Ranges{{41, 45}, {47, 50}}));
}

TEST_F(ZoneViewTest, EdgesResizeAndControlMoves)
{
    add(40, 44);
    drag(44, 46);
    EXPECT_EQ(ranges(), (Ranges{{40, 46}}));
    drag(46, 48, VSTGUI::kLButton | VSTGUI::kControl);
    EXPECT_EQ(ranges(), (Ranges{{42, 48}}));
    drag(42, 50);  // the low edge passes the high one and follows as the high edge
    EXPECT_EQ(ranges(), (Ranges{{42, 50}}));
}

// The grabbed half picks the edge that follows: the low half below low + width / 2, the high
// half from there; an edge dragged onto the other end leaves a one-key zone.
TEST_F(ZoneViewTest, TheGrabbedHalfPicksTheEdge)
{
    const struct
    {
        int low, high, from, to;
        Ranges after;
    } drags[] = {
        {50, 51, 51, 50, {{50, 50}}},  // two keys: the high key is the high half
        {40, 44, 40, 44, {{44, 44}}},  // the low edge onto the high key
        {40, 44, 44, 40, {{40, 40}}},  // the high edge onto the low key
        {50, 51, 50, 51, {{51, 51}}},  // two keys: the low key is the low half
    };
    for (const auto& d : drags) {
        handler.clearZones(false);
        add(d.low, d.high);
        drag(d.from, d.to);
        EXPECT_EQ(ranges(), d.after) << d.low << ".." << d.high << " from " << d.from << " to " << d.to;
    }
}

TEST_F(ZoneViewTest, DragsReachTheFirstShownKey)
{
    add(40, 44);
    drag(40, 36);  // the low edge onto slot 0
    EXPECT_EQ(ranges(), (Ranges{{36, 44}}));
}

TEST_F(ZoneViewTest, CursorShowsTheDragKindUntilRelease)
{
    add(40, 44);
    add(50, 50);
    struct Case
    {
        const char* what;
        int key;
        long buttons;
        int cursor;
    };
    const Case cases[] = {
        {"body moves", 42, VSTGUI::kLButton, VSTGUI::CFrame::kCursorHand},
        {"low edge resizes", 40, VSTGUI::kLButton, VSTGUI::CFrame::kCursorHSize},
        {"high edge resizes", 44, VSTGUI::kLButton, VSTGUI::CFrame::kCursorHSize},
        {"Control on an edge moves", 44, VSTGUI::kLButton | VSTGUI::kControl, VSTGUI::CFrame::kCursorHand},
        {"one-key zone resizes", 50, VSTGUI::kLButton, VSTGUI::CFrame::kCursorHSize},
        {"a new zone resizes", 60, VSTGUI::kLButton, VSTGUI::CFrame::kCursorHSize},
    };
    for (const Case& c : cases) {
        CPoint p = keyPoint(c.key), q = keyPoint(c.key);
        frame->onMouseDown(p, c.buttons);
        EXPECT_EQ(frame->getCursor(), c.cursor) << c.what;
        frame->onMouseMoved(q, c.buttons);
        EXPECT_EQ(frame->getCursor(), c.cursor) << c.what;
        frame->onMouseUp(q, 0);
        EXPECT_EQ(frame->getCursor(), VSTGUI::CFrame::kCursorDefault) << c.what;
    }
    // A click on no zone that starts no drag leaves the pointer alone.
    CPoint free = keyPoint(70);
    frame->onMouseDown(free, VSTGUI::kRButton);
    EXPECT_EQ(frame->getCursor(), VSTGUI::CFrame::kCursorDefault);
}

TEST_F(ZoneViewTest, ShiftPushesTheNeighbour)
{
    offset = 24;
    add(30, 39);
    add(40, 44);
    drag(40, 37);  // blocked without Shift
    EXPECT_EQ(ranges(), (Ranges{{30, 39}, {40, 44}}));
    drag(40, 37, VSTGUI::kLButton | VSTGUI::kShift);
    EXPECT_EQ(ranges(), (Ranges{{30, 36}, {37, 44}}));
    drag(37, 42, VSTGUI::kLButton | VSTGUI::kShift);
    EXPECT_EQ(ranges(), (Ranges{{30, 41}, {42, 44}}));
    drag(42, 43, VSTGUI::kLButton | VSTGUI::kShift);  // one key: the neighbour still follows
    EXPECT_EQ(ranges(), (Ranges{{30, 42}, {43, 44}}));
    // A push never swallows the neighbour's last key: an edge onto its far end is blocked.
    drag(43, 30, VSTGUI::kLButton | VSTGUI::kShift);
    EXPECT_EQ(ranges(), (Ranges{{30, 42}, {43, 44}}));
    drag(42, 44, VSTGUI::kLButton | VSTGUI::kShift);
    EXPECT_EQ(ranges(), (Ranges{{30, 42}, {43, 44}}));
    drag(42, 43, VSTGUI::kLButton | VSTGUI::kShift);  // one key short of its far end
    EXPECT_EQ(ranges(), (Ranges{{30, 43}, {44, 44}}));
}

TEST_F(ZoneViewTest, SingleZoneModeStretchesTheOnlyZone)
{
    view->multiZone = false;
    view->setMouseableArea(CRect(0, 10, 520, 60));
    add(50, 55);
    CPoint left(5, 30);
    frame->onMouseDown(left, VSTGUI::kLButton);
    frame->onMouseUp(left, 0);
    EXPECT_EQ(ranges(), (Ranges{{36, 55}}));
    CPoint free = keyPoint(70);
    frame->onMouseDown(free, VSTGUI::kLButton);
    frame->onMouseUp(free, 0);
    EXPECT_EQ(ranges(), (Ranges{{36, 70}}));
}

TEST_F(ZoneViewTest, RightAndDoubleClickDeleteAndMenuCommandsClear)
{
    add(40, 44);
    add(50, 52);
    CPoint p = keyPoint(42);
    frame->onMouseDown(p, VSTGUI::kRButton);
    EXPECT_EQ(ranges(), (Ranges{{50, 52}}));
    EXPECT_EQ(listener.values.back(), 1.0f);
    view->doubleClickDeletes = false;
    CPoint q = keyPoint(51);
    frame->onMouseDown(q, VSTGUI::kLButton | VSTGUI::kDoubleClick);
    frame->onMouseUp(q, 0);
    EXPECT_EQ(ranges(), (Ranges{{50, 52}}));
    OTControl command(CRect(0, 0, 1, 1), nullptr, kOTZoneViewClear, frame);
    command.setValue(0.5f);
    view->valueChanged(&command);
    EXPECT_EQ(ranges().size(), 1u);
    command.setValue(1.0f);
    view->valueChanged(&command);
    EXPECT_TRUE(ranges().empty());
}

TEST_F(ZoneViewTest, DropPreviewRowsAndDrop)
{
    add(50, 52);
    CPoint bottom(keyPoint(40).x, 59), top(keyPoint(40).x, 10), middle(keyPoint(40).x, 35), busy = keyPoint(51);
    EXPECT_FALSE(view->dropRequest(nullptr, 3, 1999, bottom, false));
    EXPECT_TRUE(view->dropRequest(nullptr, 3, kOTZoneDragKind, bottom, false));
    EXPECT_EQ(view->previewLow, 40);
    EXPECT_EQ(view->previewHigh, 40);
    view->dropRequest(nullptr, 3, kOTZoneDragKind, top, false);
    EXPECT_EQ(view->previewHigh, 49);  // the key before the next zone
    view->dropRequest(nullptr, 3, kOTZoneDragKind, middle, false);
    EXPECT_EQ(view->previewHigh, 46);  // half of 13 rows up: six keys more
    EXPECT_TRUE(view->dropRequest(nullptr, 3, kOTZoneDragKind, busy, false));
    EXPECT_EQ(view->previewLow, -1);
    EXPECT_TRUE(view->dropRequest(nullptr, 3, kOTZoneDragKind, busy, true));
    EXPECT_EQ(ranges(), (Ranges{{50, 52}}));
    view->dropRequest(nullptr, 3, kOTZoneDragKind, bottom, false);
    view->dropRequest(nullptr, 3, kOTZoneDragKind, bottom, true);
    EXPECT_EQ(ranges(), (Ranges{{40, 40}, {50, 52}}));
    EXPECT_EQ(view->previewLow, -1);
    CPoint outside(10, 30);
    EXPECT_FALSE(view->dropRequest(nullptr, 3, kOTZoneDragKind, outside, false));
}

TEST_F(ZoneViewTest, DropPreviewGrowsAKeyPerThirteenthOfTheHeight)
{
    // The strip is 50 pixels high from y = 10; key 36 has the whole keyboard free above it.
    const struct
    {
        int y;
        int high;
    } rows[] = {
        {59, 36},   // 1 - 49/50 = 0.02 of 13 rows: none
        {54, 37},   // 0.12: 1.56 rows
        {40, 41},   // 0.40: 5.2 rows
        {17, 47},   // 0.86: 11.18 rows
        {13, 127},  // 0.94: 12.22 rows, the top thirteenth offers all that is free
    };
    for (const auto& r : rows) {
        CPoint p(keyPoint(36).x, r.y);
        EXPECT_TRUE(view->dropRequest(nullptr, 0, kOTZoneDragKind, p, false)) << r.y;
        EXPECT_EQ(view->previewLow, 36) << r.y;
        EXPECT_EQ(view->previewHigh, r.high) << r.y;
    }
}

TEST_F(ZoneViewTest, EachEditLeavesOneUndoStepThatRestoresTheList)
{
    view->setUndoMode(1);
    offset = 24;
    add(30, 39);
    add(40, 44);
    add(50, 52);
    const Ranges original = ranges();
    struct Edit
    {
        const char* what;
        std::function<void()> run;
        Ranges after;
    };
    const Edit edits[] = {
        {"move", [&] { drag(51, 55); }, {{30, 39}, {40, 44}, {54, 56}}},
        {"resize", [&] { drag(44, 47); }, {{30, 39}, {40, 47}, {50, 52}}},
        {"push", [&] { drag(40, 36, VSTGUI::kLButton | VSTGUI::kShift); }, {{30, 35}, {36, 44}, {50, 52}}},
        {"create", [&] { drag(60, 60); }, {{30, 39}, {40, 44}, {50, 52}, {60, 60}}},
        {"delete", [&] {
             CPoint p = keyPoint(42);
             frame->onMouseDown(p, VSTGUI::kRButton);
         }, {{30, 39}, {50, 52}}},
    };
    for (const Edit& edit : edits) {
        // Each edit starts from the list restored by the last undo, so it records the first step.
        ASSERT_EQ(plugin.manager.getPosition(), 0u) << edit.what;
        edit.run();
        EXPECT_EQ(ranges(), edit.after) << edit.what;
        EXPECT_EQ(plugin.manager.getEntryCount(), 1u) << edit.what;
        OTUndoEntry* entry = plugin.manager.getEntry(0);
        ASSERT_TRUE(entry && entry->isObjectEntry()) << edit.what;
        EXPECT_EQ(entry->object, handler.getChunkInterface()) << edit.what;
        ASSERT_TRUE(plugin.manager.doUndo()) << edit.what;
        EXPECT_EQ(ranges(), original) << edit.what;
        EXPECT_EQ(handler.getNumZones(), original.size()) << edit.what;
        ASSERT_TRUE(plugin.manager.doRedo()) << edit.what;
        EXPECT_EQ(ranges(), edit.after) << edit.what;
        ASSERT_TRUE(plugin.manager.doUndo()) << edit.what;
        EXPECT_EQ(ranges(), original) << edit.what;
    }
    CPoint p = keyPoint(60);
    frame->onMouseDown(p, VSTGUI::kRButton);  // a right click on no zone records a step too
    EXPECT_EQ(plugin.manager.getPosition(), 1u);
    EXPECT_EQ(ranges(), original);
}

class ZoneViewRender : public ZoneViewTest {};

TEST_F(ZoneViewRender, ZonesOnTheKeyStrip)
{
    add(36, 39);
    add(44, 55);
    add(70, 83);
    CPoint hover(keyPoint(60).x, 59);
    view->dropRequest(nullptr, 0, kOTZoneDragKind, hover, false);
    Canvas canvas(frame, 520, 80);
    canvas.context->setFillColor(VSTGUI::MakeCColor(235, 235, 235, 255));
    canvas.context->fillRect(CRect(0, 0, 520, 80));
    view->draw(canvas.context);
    std::filesystem::create_directories("renders");
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface, "renders/OTZoneView.png"), CAIRO_STATUS_SUCCESS);
    // Zone 44..55 spans slots 8..19: x = 100 .. 220, ramp at f = 50 / 48 (clamped to the high colour).
    EXPECT_EQ(canvas.pixel(105, 15), VSTGUI::MakeCColor(255, 255, 0, 255));
    EXPECT_EQ(canvas.pixel(100, 30), view->frameColor);
    EXPECT_EQ(canvas.pixel(95, 30), VSTGUI::MakeCColor(235, 235, 235, 255));
    // Zone 36..39: f = 38 / 48.
    EXPECT_EQ(canvas.pixel(25, 15), VSTGUI::MakeCColor(201, 255, 0, 255));
    // Each zone carries its list position, centred: "1" in the middle of 100 .. 220, nothing at its ends.
    auto inked = [&canvas](int x0, int x1) {
        int n = 0;
        for (int y = 12; y < 58; ++y)
            for (int x = x0; x < x1; ++x)
                n += !(canvas.pixel(x, y) == VSTGUI::MakeCColor(255, 255, 0, 255));
        return n;
    };
    EXPECT_GT(inked(150, 170), 0);
    EXPECT_EQ(inked(102, 140), 0);
    EXPECT_EQ(inked(180, 218), 0);
    // The drop preview over key 60.
    EXPECT_EQ(canvas.pixel(keyPoint(60).x, 55), VSTGUI::MakeCColor(255, 0, 0, 255));
}

TEST_F(ZoneViewRender, ABitmapStripDrawsEachKeyWithItsFrame)
{
    // A strip of four frames as tall as the view, each a grey of its own: 0 for a one-key zone,
    // 1 for a zone's first key, 2 for the keys between, 3 for its last key.
    guikit_test::TempResources res;
    const int frameHeight = 50;
    res.writePng("zones.png", 10, 4 * frameHeight, [](int, int y) {
        const uint32_t grey = 40u + 60u * static_cast<uint32_t>(y / frameHeight);
        return grey << 24 | grey << 16 | grey << 8 | 0xFFu;
    });
    auto* strip = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("zones.png"));
    view->zoneBitmap = strip;
    add(36, 39);
    add(44, 44);
    Canvas canvas(frame, 520, 80);
    view->draw(canvas.context);
    auto greyOf = [](int k) {
        const auto g = static_cast<unsigned char>(40 + 60 * k);
        return VSTGUI::MakeCColor(g, g, g, 255);
    };
    const struct { int key, frame; } keys[] = {{36, 1}, {37, 2}, {38, 2}, {39, 3}, {44, 0}};
    for (const auto& k : keys)
        EXPECT_EQ(canvas.pixel(static_cast<int>(keyPoint(k.key).x), 35), greyOf(k.frame)) << k.key;
    view->zoneBitmap = nullptr;
    strip->forget();
}

}  // namespace

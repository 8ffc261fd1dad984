// The slice view and the slice sampler container driven with presses and drags: boundaries stay
// sorted, a click above the strip requests that slice, voice cursors follow the playing voices,
// and the container keeps the overview in step with the slice view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "OTLib/views/OTAudioSliceView.h"
#include "OTLib/views/OTAudioZoomView.h"
#include "OTLib/views/OTSliceSamplerView.h"
#include "library/SliceViewTestSupport.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawLog.h"

using VSTGUI::kLButton;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {

// The slice view is 424 pixels wide: frames map over x 12 .. 412 (400 pixels); the strip is
// y 73 .. 93. The zoom window 0 .. 40000 gives 100 frames a pixel.
class OTAudioSliceViewTest : public sliceviewtest::SliceViewFixture {
protected:
    void SetUp() override
    {
        SliceViewFixture::SetUp();
        view = std::make_unique<OTAudioSliceView>(CRect(0, 0, 424, 93), &listener, 1, frame, sampler.get());
        view->markerSheet = sheet;
        sampler->rangeStart[0] = 0;
        sampler->rangeEnd[0] = 40000;
        sampler->sliceCount[0] = 5;
        const uint64_t bounds[5] = {0, 10000, 20000, 30000, 40000};
        std::copy(bounds, bounds + 5, sampler->markers[0]);
    }
    static long xOf(int64_t frame) { return 12 + static_cast<long>(frame / 100); }
    CMouseEventResult press(long x, long y)
    {
        CPoint p(x, y);
        return view->onMouseDown(p, kLButton);
    }
    void drag(long x)
    {
        CPoint p(x, 80);
        view->onMouseMoved(p, kLButton);
    }
    bool sorted() const { return std::is_sorted(sampler->markers[0], sampler->markers[0] + 5); }
    std::vector<uint64_t> bounds() const { return {sampler->markers[0], sampler->markers[0] + 5}; }

    std::unique_ptr<OTAudioSliceView> view;
};

}  // namespace

TEST_F(OTAudioSliceViewTest, BoundaryDragsNeverCrossANeighbour)
{
    view->setValue(1.0f);  // the boundary the press takes: only the moved boundary needs drawing
    view->setDirty(false);
    EXPECT_EQ(press(xOf(12000), 80), kMouseEventHandled);
    EXPECT_EQ(view->getDraggedMarker(), 1) << "12000 lies nearer boundary 1 than boundary 2";
    EXPECT_EQ(sampler->markers[0][1], 12000u);
    EXPECT_TRUE(view->isDirty()) << "the boundary moved by the press is drawn anew";
    ASSERT_FALSE(listener.values.empty());
    EXPECT_EQ(listener.values.back(), 1.0f);

    drag(xOf(25000));  // past boundary 2: the drag takes its place
    EXPECT_EQ(view->getDraggedMarker(), 2);
    EXPECT_EQ(sampler->markers[0][1], 20000u);
    EXPECT_EQ(sampler->markers[0][2], 25000u);
    for (long x = -100; x < 500; x += 7) {
        drag(x);
        ASSERT_TRUE(sorted()) << x;
        ASSERT_GE(view->getDraggedMarker(), 0);
        ASSERT_LT(view->getDraggedMarker(), 5);
    }
    CPoint up(0, 80);
    view->onMouseUp(up, 0);
    EXPECT_EQ(view->getDraggedMarker(), -1);
    EXPECT_TRUE(sorted());

    // A move without a button held ends the drag.
    press(xOf(29000), 80);
    CPoint free(xOf(5000), 80);
    view->onMouseMoved(free, 0);
    EXPECT_EQ(view->getDraggedMarker(), -1);
}

// The boundary passed over keeps its place: the dragged one takes its index and the one left
// behind takes the position it had, so no slice boundary is lost on the way.
TEST_F(OTAudioSliceViewTest, ABoundaryDraggedOverItsLeftNeighbourLeavesTheNeighbourWhereItWas)
{
    press(xOf(21000), 80);  // boundary 2 moves to 21000
    ASSERT_EQ(view->getDraggedMarker(), 2);
    drag(xOf(5000));  // over boundary 1 at 10000 in one move
    EXPECT_EQ(bounds(), (std::vector<uint64_t>{0, 5000, 10000, 30000, 40000}));
    EXPECT_EQ(view->getDraggedMarker(), 1);
    EXPECT_EQ(listener.values.back(), 1.0f);

    drag(xOf(8000));  // the drag goes on as boundary 1, short of its new right neighbour
    EXPECT_EQ(bounds(), (std::vector<uint64_t>{0, 8000, 10000, 30000, 40000}));
}

TEST_F(OTAudioSliceViewTest, TiesGoToTheLeftBoundaryAndADragOntoANeighbourTakesItsPlace)
{
    // Midway between boundaries 1 (10000) and 2 (20000) the left one moves.
    press(xOf(15000), 80);
    EXPECT_EQ(view->getDraggedMarker(), 1);
    drag(xOf(20000));  // onto boundary 2's frame: the drag goes on as boundary 2
    EXPECT_EQ(view->getDraggedMarker(), 2);
    EXPECT_EQ(listener.values.back(), 2.0f);
    EXPECT_EQ(bounds(), (std::vector<uint64_t>{0, 20000, 20000, 30000, 40000}));

    // Two boundaries on one frame: a press there lies at or after the last, which moves.
    sampler->sliceCount[0] = 2;
    sampler->markers[0][0] = sampler->markers[0][1] = 10000;
    press(xOf(10000), 80);
    EXPECT_EQ(view->getDraggedMarker(), 1);
}

TEST_F(OTAudioSliceViewTest, AClickAboveTheStripRequestsThatSlice)
{
    EXPECT_EQ(press(xOf(35000), 30), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(sampler->auditionSlice.load(), 3.0f);
    EXPECT_EQ(view->getDraggedMarker(), -1);
    EXPECT_EQ(press(xOf(500), 30), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(sampler->auditionSlice.load(), 0.0f);
    // The strip is the lowest 20 rows, 73..92: row 72 still requests, row 73 moves a boundary.
    EXPECT_EQ(press(xOf(35000), 72), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(press(xOf(35000), 73), kMouseEventHandled);
    EXPECT_EQ(view->getDraggedMarker(), 3);

    // Outside the view, or on an empty layer: not taken.
    EXPECT_EQ(press(500, 30), kMouseEventNotHandled);
    sampler->currentLayer = 4;
    EXPECT_EQ(press(xOf(500), 30), kMouseEventNotHandled);
}

TEST_F(OTAudioSliceViewTest, NoSlicesOrPressesBeyondTheLastDragNothingOutOfRange)
{
    sampler->sliceCount[0] = 0;
    EXPECT_EQ(press(xOf(15000), 80), kMouseEventHandled);
    EXPECT_EQ(view->getDraggedMarker(), -1);
    drag(xOf(16000));
    EXPECT_EQ(sampler->markers[0][0], 0u);

    // Beyond the last boundary a strip press moves the last one, never past the array.
    sampler->sliceCount[0] = 5;
    sampler->rangeEnd[0] = 60000;
    EXPECT_EQ(press(12 + 350, 80), kMouseEventHandled);  // frame 52500
    EXPECT_EQ(view->getDraggedMarker(), 4);
    EXPECT_EQ(sampler->markers[0][4], 52500u);
    drag(412);
    EXPECT_EQ(sampler->markers[0][4], 60000u);
    EXPECT_EQ(sampler->markers[0][5], 0u);
}

TEST_F(OTAudioSliceViewTest, DrawsSpritesByStateAndCursorsOfPlayingVoices)
{
    sampler->voices[0].active = 1;
    sampler->voices[0].slice = 1;
    sampler->voices[0].position = 5000.0;
    sampler->highlightSlice = 2.6f;  // int(2.6 + 0.5) = 3
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty()) << "a playing voice redraws at every idle";
    view->draw(canvas->context);
    savePng("OTAudioSliceView_voices.png");

    const CColor cursor = VSTGUI::MakeCColor(237, 251, 255, 255);
    EXPECT_EQ(canvas->pixel(12 + 149, 5), cursor);  // int(15000 / 40000 x 399)
    EXPECT_NE(canvas->pixel(12 + 148, 5), cursor);  // one pixel wide
    EXPECT_NE(canvas->pixel(12 + 150, 5), cursor);
    // A sprite's bar lies on m and m + 1, its rectangle m - 10 .. m + 11.
    EXPECT_EQ(canvas->pixel(12 + 99, 40), VSTGUI::MakeCColor(0, 255, 0, 255)) << "boundary 1 plays";
    EXPECT_EQ(canvas->pixel(12 + 100, 40), VSTGUI::MakeCColor(0, 255, 0, 255));
    EXPECT_EQ(canvas->pixel(12 + 399, 40), VSTGUI::MakeCColor(0, 0, 255, 255))
        << "the last boundary, on the window's end, takes the last column of the sheet";
    EXPECT_EQ(canvas->pixel(12 + 199, 40), VSTGUI::kWhiteCColor) << "boundary 2 is plain";
    EXPECT_EQ(canvas->pixel(12 + 299, 40), VSTGUI::MakeCColor(255, 0, 0, 255)) << "boundary 3 is highlighted";

    // The cursor follows the voice.
    sampler->voices[0].position = 2000.0;
    view->update(nullptr);
    view->draw(canvas->context);
    EXPECT_EQ(canvas->pixel(12 + 119, 5), cursor);
    EXPECT_NE(canvas->pixel(12 + 149, 5), cursor);

    // A previewing voice runs from the window's start and leaves the markers in their normal row.
    sampler->voices[0].slice = OTSliceSampler::kPreviewSlice;
    view->update(nullptr);
    view->draw(canvas->context);
    EXPECT_EQ(canvas->pixel(12 + 19, 5), cursor);  // int(2000 / 40000 x 399)
    EXPECT_EQ(canvas->pixel(12 + 99, 40), VSTGUI::kWhiteCColor);

    // A window of no length places no markers or cursors.
    VSTGUI::CDrawLog log;
    canvas->context->setDrawLog(&log);
    sampler->rangeStart[0] = sampler->rangeEnd[0] = 1000;
    view->preDraw();
    view->draw(canvas->context);
    EXPECT_TRUE(log.bitmapDraws("sheet.png").empty());
    canvas->context->setDrawLog(nullptr);
}

TEST_F(OTAudioSliceViewTest, ALayoutChangeRerendersAndNamesThePreset)
{
    view->draw(canvas->context);
    EXPECT_FALSE(view->needsRerender());
    sampler->layerName[0] = "Drum loop";
    ++sampler->changeCount;
    view->update(nullptr);
    EXPECT_TRUE(view->needsRerender());
    EXPECT_EQ(sampler->presetName, "Drum loop");

    // A layer that names a file (more than 4 characters) but holds no audio shows the name.
    sampler->currentLayer = 5;
    VSTGUI::CDrawLog log;
    canvas->context->setDrawLog(&log);
    for (const char* name : {"/samples/missing.wav", "a.wav", "b.wa", "empty"}) {
        sampler->layerPath[5] = name;
        view->draw(canvas->context);
    }
    canvas->context->setDrawLog(nullptr);
    ASSERT_EQ(log.textDraws("/samples/missing.wav").size(), 1u);
    EXPECT_EQ(log.textDraws("/samples/missing.wav")[0].rect, CRect(15, 53, 424, 93));
    EXPECT_EQ(log.textDraws("a.wav").size(), 1u);
    EXPECT_TRUE(log.textDraws("b.wa").empty());
    EXPECT_TRUE(log.textDraws("empty").empty());
}

TEST_F(OTAudioSliceViewTest, TheContainerKeepsBothHalvesInStep)
{
    auto* editor = new OTSliceSamplerView(CRect(0, 0, 424, 125), &listener, 9, frame, sampler.get());
    frame->addView(editor);
    OTAudioZoomView* zoom = editor->getZoomView();
    OTAudioSliceView* slices = editor->getSliceView();
    zoom->startHandle = handle;
    zoom->endHandle = handle;
    zoom->markerBitmap = marker;
    slices->markerSheet = sheet;
    EXPECT_EQ(zoom->getViewSize(), CRect(0, 0, 424, 31));
    EXPECT_EQ(slices->getViewSize(), CRect(0, 32, 424, 125));

    editor->update(nullptr);
    editor->draw(canvas->context);
    EXPECT_FALSE(slices->needsRerender());
    // A wheel step on the overview re-renders the slice view.
    EXPECT_TRUE(zoom->onWheel(CPoint(200, 15), 1.0f, 0));
    EXPECT_TRUE(slices->needsRerender());
    // The overview takes the wheel through the container too.
    const uint64_t was = sampler->rangeStart[0];
    EXPECT_TRUE(editor->onWheel(CPoint(200, 15), 1.0f, 0));
    EXPECT_NE(sampler->rangeStart[0], was);
    editor->draw(canvas->context);
    savePng("OTSliceSamplerView_editor.png");

    // A boundary placed in the slice view reaches the overview's render.
    sampler->rangeStart[0] = 0;  // a window wide enough to keep the handles off the new marker
    sampler->rangeEnd[0] = 40000;
    CPoint strip(12 + 250, 32 + 80);  // frame 25000: boundary 2 moves there
    EXPECT_EQ(editor->onMouseDown(strip, kLButton), kMouseEventHandled);
    EXPECT_TRUE(editor->isDirty());
    // Its marker: offscreen column int(p / 100000 x 399), copied 12 pixels in.
    const uint64_t p = sampler->markers[0][slices->getDraggedMarker()];
    const int x = 12 + static_cast<int>(static_cast<double>(p) / 100000.0 * 399.0);
    const CColor red = VSTGUI::MakeCColor(255, 0, 0, 255);
    EXPECT_NE(canvas->pixel(x, 10), red) << "no boundary there before";
    editor->draw(canvas->context);
    EXPECT_EQ(canvas->pixel(x, 10), red);

    // Hidden, the editor takes no clicks and switches mouse input off.
    const std::vector<uint64_t> placed = bounds();
    editor->setVisible(false);
    EXPECT_FALSE(editor->getMouseEnabled());
    CPoint again(12 + 50, 32 + 80);
    EXPECT_EQ(editor->onMouseDown(again, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(bounds(), placed);
    editor->setVisible(true);

    VSTGUI::CDragContainer drop({path});
    sampler->currentLayer = 6;
    EXPECT_TRUE(editor->onDrop(&drop, CPoint(10, 10)));
    EXPECT_EQ(sampler->sampleFrames[6], 100000u);
    VSTGUI::CDragContainer none;
    EXPECT_FALSE(editor->onDrop(&none, CPoint(10, 10)));
    frame->removeView(editor, true);
}

TEST_F(OTAudioSliceViewTest, TheRenderEndsElevenRowsUpAndAWindowPastTheSlotIsPulledBack)
{
    view->update(nullptr);
    view->draw(canvas->context);
    // A quiet stretch (frame 5000): the render's last row, 81, is its background; below it nothing.
    EXPECT_EQ(canvas->pixel(12 + 50, 81), VSTGUI::MakeCColor(86, 100, 108, 255));
    EXPECT_EQ(canvas->pixel(12 + 50, 82).alpha, 0);

    // The slot holds 100000 frames: an end on 100000 stays, one past it comes back to 99999.
    for (auto [end, kept] : {std::pair<uint64_t, uint64_t>{100000, 100000}, {150000, 99999}}) {
        sampler->rangeEnd[0] = end;
        view->preDraw();
        view->draw(canvas->context);
        EXPECT_EQ(sampler->rangeEnd[0], kept) << end;
    }
}

TEST_F(OTAudioSliceViewTest, OnlyACounterChangeOrAPlayingVoiceRedraws)
{
    view->update(nullptr);
    view->draw(canvas->context);
    view->update(nullptr);
    EXPECT_FALSE(view->isDirty());
    for (uint64_t* counter : {&sampler->viewCounter, &sampler->playCount}) {
        ++*counter;
        view->update(nullptr);
        EXPECT_TRUE(view->isDirty());
        view->draw(canvas->context);
        view->update(nullptr);
        EXPECT_FALSE(view->isDirty());
    }
}

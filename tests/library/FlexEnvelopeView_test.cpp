// The envelope editor: positions, pixels and levels at given zooms, presses and drags on points,
// segments and the time strip, the wide range of 40 pixels, the buttons, the displays, the
// note-length and "edit" menus with load and save through a scripted file panel (and a failed
// save), and rendered editors: the strips and side panel around the graph, and a curve that
// follows the envelope column by column.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ChunkTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "library/ModelTestSupport.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "OTLib/views/OTFlexEnvelopeView.h"

using gui_test::Canvas;
using gui_test::RecordingListener;

// Set while a folder's sync fails: defined with this program's fsync, in PresetStorage_test.cpp
// (support/FolderSyncFails.h).
namespace testsupport {
extern std::atomic<bool> failFolderSyncs;
}  // namespace testsupport

namespace {

class FlexEnvelopeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 620, 260), nullptr, nullptr);
        frame->setDefaultFontSize(10);
        // Without the side panel a 508-pixel view has a graph of 500 pixels from x = 4.
        envelope.flags = 0;
        CRect r(0, 0, 508, 208);
        view = new OTFlexEnvelopeView(r, &listener, 9, frame, false);
        view->setEnvelope(&envelope);
        frame->addView(view);
    }
    void TearDown() override
    {
        OTFileChooser::setPanel({});
        delete frame;
    }
    // A press, an optional drag by (dx, dy) and a release, through the frame.
    void gesture(CPoint p, long buttons, double dx = 0, double dy = 0)
    {
        frame->onMouseDown(p, buttons);
        if (dx != 0 || dy != 0) {
            CPoint q(p.x + dx, p.y + dy);
            frame->onMouseMoved(q, buttons);
        }
        frame->onMouseUp(p, 0);
    }
    float px(long position) const { return view->pos2pix(position); }
    double yOf(float level) const { return view->graph.bottom - level * view->graph.height(); }

    ModelContext ctx;
    OTFlexEnvelope envelope{ctx.sys};
    OTFrame* frame = nullptr;
    OTFlexEnvelopeView* view = nullptr;
    RecordingListener listener;
};

TEST_F(FlexEnvelopeViewTest, MapsPositionsPixelsAndLevels)
{
    EXPECT_EQ(view->graph, CRect(4, 4, 504, 204));
    EXPECT_EQ(view->pos2pix(3000), 154.0f);
    EXPECT_EQ(view->pix2pos(154), 3000.0f);
    EXPECT_EQ(view->pix2pos(3), -1.0f);
    EXPECT_EQ(view->pix2val(0), 1.0f);
    EXPECT_EQ(view->pix2val(104), 0.5f);
    EXPECT_EQ(view->pix2val(300), 0.0f);
    view->zoom = 0.75f;  // 5000 visible of 20000, starting at 7500 with scroll 0.5
    view->scroll = 0.5f;
    EXPECT_EQ(view->pos2pix(7500), 4.0f);
    EXPECT_EQ(view->pos2pix(10000), 254.0f);
    EXPECT_EQ(view->pix2pos(254), 10000.0f);
    float beat = 100.0f;  // a beat-length reference makes the full span 128 beats
    envelope.beatLength = &beat;
    EXPECT_EQ(view->fullSpan(), 12800.0f);
    beat = 0.0f;  // an empty reference keeps the fixed span instead of dividing by zero
    EXPECT_EQ(view->fullSpan(), 20000.0f);
}

TEST_F(FlexEnvelopeViewTest, TimeStripZoomsAndScrollsWithinBounds)
{
    envelope.flags = OTFlexEnvelopeView::kTimeStrip;
    view->setEnvelope(&envelope);
    EXPECT_EQ(view->timeStrip, CRect(4, 189, 504, 204));
    EXPECT_EQ(view->graph.bottom, 184);
    CPoint strip(200, 195);
    frame->onMouseDown(strip, VSTGUI::kLButton | VSTGUI::kDoubleClick);
    EXPECT_NEAR(view->zoom, 0.15f, 1e-6f);  // last point 3000 of 20000
    EXPECT_EQ(view->scroll, 0.0f);
    gesture(strip, VSTGUI::kLButton, 0, 100);  // 0.002 a pixel down
    EXPECT_NEAR(view->zoom, 0.35f, 1e-5f);
    gesture(strip, VSTGUI::kLButton, 100, 600);
    EXPECT_NEAR(view->zoom, 0.98f, 1e-6f);
    EXPECT_NEAR(view->scroll, 0.2f, 1e-6f);
    gesture(strip, VSTGUI::kLButton, -400, 0);
    EXPECT_EQ(view->scroll, 0.0f);
    // A double-click on an envelope longer than the span keeps the zoom within its bounds.
    envelope.points[3].position = 25000;
    frame->onMouseDown(strip, VSTGUI::kLButton | VSTGUI::kDoubleClick);
    EXPECT_NEAR(view->zoom, 0.98f, 1e-6f);
    EXPECT_TRUE(std::isfinite(view->pos2pix(1000)));
    EXPECT_GT(view->pix2pos(300), 0.0f);
}

TEST_F(FlexEnvelopeViewTest, PointPressSetsLevelAndDragMovesIt)
{
    // Point 1 (800, level 1) lies at x = 44.
    gesture(CPoint(44, yOf(0.6f)), VSTGUI::kLButton, 20, 40);
    EXPECT_EQ(view->selected, 1);
    EXPECT_EQ(envelope.points[1].position, 1200);
    EXPECT_NEAR(envelope.points[1].value, 0.4f, 0.01f);
    EXPECT_EQ(listener.values.size(), 1u);
    // The last point moves but keeps level 0 (0.5 under its flag).
    gesture(CPoint(154, yOf(0.7f)), VSTGUI::kLButton, -10, -50);
    EXPECT_EQ(envelope.points[3].position, 2800);
    EXPECT_EQ(envelope.points[3].value, 0.0f);
    envelope.flags |= OTFlexEnvelope::kLastAtHalf;
    gesture(CPoint(144, yOf(0.7f)), VSTGUI::kLButton);
    EXPECT_EQ(envelope.points[3].value, 0.5f);
}

TEST_F(FlexEnvelopeViewTest, DisplaysShowThePressedPointsOwnLevel)
{
    envelope.flags = OTFlexEnvelopeView::kDisplayStrip;
    view->setEnvelope(&envelope);
    // Points 1, 2 and 3 (levels 1, 0.8 and 0) lie at x = 44, 84 and 154.
    const struct {
        const char* what;
        long x;
        float height;
        long buttons;
        int point;
        float level;
    } presses[] = {
        {"middle press on point 2 keeps its level", 84, 0.5f, VSTGUI::kMButton, 2, 0.8f},
        {"left press on point 2 takes the press height", 84, 0.3f, VSTGUI::kLButton, 2, 0.3f},
        {"left press on the last point keeps its 0", 154, 0.7f, VSTGUI::kLButton, 3, 0.0f},
        {"middle press on point 1", 44, 0.6f, VSTGUI::kMButton, 1, 1.0f},
    };
    const OTDisplay* position = view->getDisplay(OTFlexEnvelopeView::kPositionDisplay);
    const OTDisplay* level = view->getDisplay(OTFlexEnvelopeView::kLevelDisplay);
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        gesture(CPoint(p.x, yOf(p.height)), p.buttons);
        EXPECT_NEAR(envelope.points[p.point].value, p.level, 0.01f);
        EXPECT_EQ(level->getValue(), envelope.points[p.point].value);
        EXPECT_EQ(position->getValue(), static_cast<float>(envelope.points[p.point].position));
    }
}

TEST_F(FlexEnvelopeViewTest, RightClickAndDoubleClickRemoveOrInsertPoints)
{
    gesture(CPoint(24, yOf(0.3f)), VSTGUI::kRButton);  // empty: inserts at 400
    ASSERT_EQ(envelope.count, 5);
    EXPECT_EQ(envelope.points[1].position, 400);
    EXPECT_NEAR(envelope.points[1].value, 0.3f, 0.01f);
    EXPECT_EQ(view->selected, 1);
    gesture(CPoint(24, yOf(0.3f)), VSTGUI::kRButton);  // on it: removes
    EXPECT_EQ(envelope.count, 4);
    EXPECT_EQ(view->selected, 0);
    gesture(CPoint(64, yOf(0.9f)), VSTGUI::kLButton | VSTGUI::kDoubleClick);  // over a handle
    EXPECT_EQ(envelope.count, 5);
    envelope.flags |= OTFlexEnvelopeView::kKeepOnDoubleClick;
    gesture(CPoint(84, yOf(0.8f)), VSTGUI::kLButton | VSTGUI::kDoubleClick);
    EXPECT_EQ(envelope.count, 5);
}

TEST_F(FlexEnvelopeViewTest, SlopeDragByNearAndWideRange)
{
    view->zoom = 0.9f;  // four positions a pixel: points at x = 4, 204, 404
    // 25 pixels right of segment 2's middle (x = 304): no point within 10 or 40 pixels.
    CPoint p(329, yOf(0.2f));
    const float before = envelope.getSlopeRelativ(2);
    gesture(p, VSTGUI::kLButton, 0, 100);
    EXPECT_EQ(view->selected, 2);
    EXPECT_NEAR(envelope.getSlopeRelativ(2), before - 0.125f, 1e-3f);  // falling segment
    // Without the left button the step is four times larger; rising segments grow.
    const float rising = envelope.getSlopeRelativ(1);
    CPoint q(104, yOf(0.2f));
    frame->onMouseDown(q, VSTGUI::kLButton);
    CPoint moved(104, q.y + 20);
    frame->onMouseMoved(moved, 0);
    frame->onMouseUp(moved, 0);
    EXPECT_NEAR(envelope.getSlopeRelativ(1), std::min(1.0f, rising + 0.1f), 1e-3f);
}

// Past the near range a press reaches a point strictly within 40 pixels and a segment middle at
// most 40 pixels away, on either side. Four positions a pixel: points 1 and 2 at x = 204 and
// 404, segment 2's middle at x = 304; nothing else lies within 40 pixels of these presses.
TEST_F(FlexEnvelopeViewTest, WideRangeReachesFortyPixelsOnEitherSide)
{
    enum Reached { kNothing, kPoint1, kSegment2 };
    const struct {
        const char* what;
        long x;
        Reached reached;
    } presses[] = {
        {"40 px right of segment 2's middle", 344, kSegment2}, {"41 px right of it", 345, kNothing},
        {"40 px left of segment 2's middle", 264, kSegment2},  {"41 px left of it", 263, kNothing},
        {"39 px right of point 1", 243, kPoint1},              {"40 px right of it", 244, kNothing},
        {"39 px left of point 1", 165, kPoint1},               {"40 px left of it", 164, kNothing},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        envelope.reset();
        view->zoom = 0.9f;
        OTFlexEnvelopePoint before[4];
        std::copy(envelope.points, envelope.points + 4, before);
        const float slope2 = envelope.getSlopeRelativ(2);
        gesture(CPoint(p.x, yOf(0.6f)), VSTGUI::kLButton, 0, 100);
        // A point press takes the point along (its level to the height dragged to, its position
        // to the press); a segment press bends that segment alone; any other leaves all as it was.
        for (int i = 0; i < envelope.count; ++i) {
            const bool point = p.reached == kPoint1 && i == 1;
            EXPECT_EQ(envelope.points[i].value != before[i].value, point) << i;
            EXPECT_EQ(envelope.points[i].position != before[i].position, point) << i;
            if (p.reached != kPoint1) {
                EXPECT_EQ(envelope.points[i].slope != before[i].slope, p.reached == kSegment2 && i == 2) << i;
            }
        }
        if (p.reached == kSegment2) {
            EXPECT_NEAR(envelope.getSlopeRelativ(2), slope2 - 0.125f, 1e-3f);  // falling: 100 px flatten it
        }
    }
}

TEST_F(FlexEnvelopeViewTest, ButtonsDisplaysAndMenus)
{
    envelope.flags = OTFlexEnvelope::kDefaultFlags | OTFlexEnvelopeView::kDisplayStrip;
    CRect r(0, 0, 508, 208);
    view->setViewSize(r);
    EXPECT_EQ(view->graph.left, 60);
    EXPECT_EQ(view->buttonSync, CRect(4, 84, 55, 124));
    CPoint sync(20, 100), mode(20, 180);
    gesture(sync, VSTGUI::kLButton);
    EXPECT_TRUE(envelope.flags & OTFlexEnvelope::kSync);
    gesture(mode, VSTGUI::kLButton);  // sustain set: cleared, no sustain or release point
    EXPECT_FALSE(envelope.flags & OTFlexEnvelopeView::kSustainMode);
    EXPECT_EQ(envelope.sustainPoint, -1);
    gesture(mode, VSTGUI::kLButton);
    gesture(mode, VSTGUI::kLButton);
    EXPECT_EQ(envelope.flags & 0xC0u, 0xC0u);
    EXPECT_EQ(envelope.releasePoint, 2);

    // The level display edits the chosen point.
    view->selected = 1;
    OTDisplay* level = view->getDisplay(OTFlexEnvelopeView::kLevelDisplay);
    level->setValue(0.25f);
    view->valueChanged(level);
    EXPECT_EQ(envelope.points[1].value, 0.25f);
    // Nothing chosen: a display edit leaves every level, slope and position as it was.
    view->selected = -1;
    OTFlexEnvelopePoint before[4];
    std::copy(envelope.points, envelope.points + 4, before);
    level->setValue(0.75f);
    view->valueChanged(level);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(envelope.points[i].value, before[i].value) << i;
        EXPECT_EQ(envelope.points[i].slope, before[i].slope) << i;
        EXPECT_EQ(envelope.points[i].position, before[i].position) << i;
    }
    EXPECT_EQ(envelope.points[1].value, 0.25f);

    // "1/2" halves every position after point 0 at speed 1.
    OTOptionMenu* lengths = view->getNoteLengthMenu();
    EXPECT_EQ(lengths->getNbEntries(), 24);
    lengths->setValue(1);
    view->valueChanged(lengths);
    EXPECT_EQ(envelope.speed, 0.5f);
    auto positions = [&] {
        std::vector<long> p;
        for (int i = 0; i < envelope.count; ++i)
            p.push_back(static_cast<long>(envelope.points[i].position));
        return p;
    };
    EXPECT_EQ(positions(), (std::vector<long>{0, 400, 800, 1500}));

    OTOptionMenu* edit = view->getEditMenu();
    const char* entries[] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};
    ASSERT_EQ(edit->getNbEntries(), 7);
    for (int k = 0; k < 7; ++k) {
        std::string text;
        EXPECT_TRUE(edit->getEntry(k, &text));
        EXPECT_EQ(text, entries[k]) << k;
    }
    auto choose = [&](int entry) {
        edit->setValue(static_cast<float>(entry));
        view->valueChanged(edit);
    };
    auto levels = [&] {
        std::vector<float> v;
        for (int i = 0; i < envelope.count; ++i)
            v.push_back(envelope.points[i].value);
        return v;
    };

    // "Sync to Speed": a beat of 100 at speed 1/2 is a grid of 200; 1500 snaps down to 1400.
    float beat = 100.0f;
    envelope.beatLength = &beat;
    choose(OTFlexEnvelopeView::kSyncToSpeed);
    EXPECT_EQ(positions(), (std::vector<long>{0, 400, 800, 1400}));

    // "reverse": levels 0, 0.25, 0.8 come out back to front and the last point keeps its 0; the
    // recompute then lifts that 0 by 0.000001 off the equal level before it.
    choose(OTFlexEnvelopeView::kReverse);
    EXPECT_EQ(levels(), (std::vector<float>{0.8f, 0.25f, 0.0f, 0.000001f}));
    EXPECT_EQ(positions(), (std::vector<long>{0, 400, 800, 1400}));
    EXPECT_EQ(envelope.points[1].slope, 1000.0f);
    EXPECT_EQ(envelope.points[2].slope, 0.9f);
    EXPECT_EQ(envelope.points[3].slope, 10.2f);

    // "mirror": every level but the last one's becomes 1 - level.
    choose(OTFlexEnvelopeView::kMirror);
    EXPECT_EQ(levels(), (std::vector<float>{1.0f - 0.8f, 0.75f, 1.0f, 0.000001f}));

    // "random": the C library generator's numbers times 2^-31 on every point but the last.
    std::srand(1234);
    std::vector<float> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.push_back(static_cast<float>(std::rand() / 2147483648.0));
    drawn.push_back(0.000001f);
    std::srand(1234);
    choose(OTFlexEnvelopeView::kRandom);
    const std::vector<float> randomLevels = levels();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(randomLevels[i], drawn[i]) << i;

    // "rnd slope": segments 1 and 2 take the slope of a drawn relative value, the last keeps 10.2.
    std::srand(99);
    std::vector<double> slopes;
    for (int i = 0; i < 2; ++i) {
        const double r = std::rand() / 2147483648.0;
        const double x = (0.5 - r) * 1.999999999999999 + 1.0;
        slopes.push_back(r < 0.5 ? std::pow(2.0 * r, 12.0) : 1.0 / (x * x));
    }
    std::srand(99);
    choose(OTFlexEnvelopeView::kRandomSlope);
    for (int i = 1; i <= 2; ++i) {
        const double want = std::clamp(slopes[i - 1], 0.00001, 3.3e30);
        EXPECT_NEAR(envelope.points[i].slope / want, 1.0, 1e-5) << i << " " << want;
    }
    EXPECT_EQ(envelope.points[3].slope, 10.2f);
    EXPECT_EQ(levels(), randomLevels);

    // Presses that start no drag need no release, so only the child reports reach the listener.
    EXPECT_EQ(listener.values.size(), 8u);
}

TEST_F(FlexEnvelopeViewTest, SavesAndLoadsEnvelopeFilesThroughThePanel)
{
    TemporaryFolder temp;
    const std::string file = temp.path + "/shape.ote";
    std::string answer = file;
    OTFileChooser::setPanel([&](const OTFilePanelRequest& r, std::string& chosen) {
        chosen = answer;
        return !answer.empty();
    });
    OTOptionMenu* edit = view->getEditMenu();
    envelope.points[1].position = 1000;
    envelope.calcinc();
    edit->setValue(OTFlexEnvelopeView::kSave);
    view->valueChanged(edit);
    ASSERT_TRUE(std::filesystem::exists(file));

    envelope.reset();
    edit->setValue(OTFlexEnvelopeView::kLoad);
    view->valueChanged(edit);
    EXPECT_EQ(envelope.points[1].position, 1000);

    // Cancel and "EMPTY" end quietly; an unwritable file shows the failure.
    RecordedNotices notices;
    answer = "";
    view->valueChanged(edit);
    answer = "EMPTY";
    view->valueChanged(edit);
    EXPECT_EQ(envelope.points[1].position, 1000);
    EXPECT_TRUE(notices.requests.empty());
    // A missing folder, then a write cut short after 16 bytes over an earlier file, which
    // stays whole.
    answer = temp.path + "/missing/x.ote";
    edit->setValue(OTFlexEnvelopeView::kSave);
    view->valueChanged(edit);
    answer = temp.path + "/cut.ote";
    const LimitedSave cut = saveOverUnderLimit(answer, [&] {
        view->valueChanged(edit);
        return false;
    });
    ASSERT_TRUE(cut.limited);
    EXPECT_TRUE(cut.fileKept);
    EXPECT_TRUE(cut.folderKept);
    // The save over the earlier file asks first (answered OK).
    ASSERT_EQ(notices.requests.size(), 3u);
    EXPECT_EQ(notices.requests[0].text, "saving failed: No such file or directory");
    EXPECT_TRUE(notices.requests[1].withCancel);
    EXPECT_EQ(notices.requests[1].text, "\"cut.ote\" in \"" + temp.path + "\" already exists. OK replaces it; Cancel keeps it "
                                        "and saves nothing.");
    EXPECT_EQ(notices.requests[2].text, "saving failed: File too large");
    // One whose folder cannot be synced once it took the earlier file's place is said written.
    envelope.points[1].position = 2000;
    testsupport::failFolderSyncs = true;
    view->valueChanged(edit);
    testsupport::failFolderSyncs = false;
    ASSERT_EQ(notices.requests.size(), 5u);
    EXPECT_EQ(notices.requests[4].text, "the envelope " + answer +
                                            " was written, but its folder could not be synced: a power loss may bring "
                                            "back the old file (Input/output error)");
    envelope.reset();
    edit->setValue(OTFlexEnvelopeView::kLoad);
    view->valueChanged(edit);
    EXPECT_EQ(envelope.points[1].position, 2000);
}

class FlexEnvelopeViewRender : public FlexEnvelopeViewTest {};

TEST_F(FlexEnvelopeViewRender, GridMarksEveryFourBeats)
{
    // A beat of 250 at speed 1: a line every 1000 positions; 6400 of them are shown.
    float beat = 250.0f;
    envelope.beatLength = &beat;
    envelope.flags = OTFlexEnvelopeView::kGrid;
    for (int i = 0; i < envelope.count; ++i)
        envelope.points[i].value = 0.0f;  // the curve keeps to the bottom edge
    envelope.calcinc();
    view->setEnvelope(&envelope);
    view->zoom = 0.8f;
    view->backgroundColor = VSTGUI::MakeCColor(200, 200, 200, 255);
    view->frameColor = VSTGUI::MakeCColor(90, 90, 90, 255);
    Canvas canvas(frame, 620, 260);
    view->draw(canvas.context);
    const CRect& g = view->graph;
    const int middle = static_cast<int>((g.top + g.bottom) / 2);
    for (long position = 500; position < 6400; position += 500) {
        const bool line = position % 1000 == 0;
        EXPECT_EQ(canvas.pixel(static_cast<int>(view->pos2pix(position)), middle),
                  line ? view->frameColor : view->backgroundColor)
            << position;
    }
}

// With both strips and the side panel, a column through the graph (left of the curve's fall to
// the bottom edge) and a row through the side panel's Sync button cross these frame lines of a
// view at (0, 0, 508, 208). A rectangle's frame lies on its first and last rows and columns, and
// the graph is framed twice, at its rectangle and grown by one. Rows: the display strip from
// y = 4 to 19 (15 high), the graph from 24 (20 below the strip's top) to 184 (20 above the time
// strip's bottom), the time strip from 189 to 204. Columns: the Sync button from x = 4 to 55,
// the graph from 60 to 504.
TEST_F(FlexEnvelopeViewRender, StripsAndSidePanelFrameTheGraph)
{
    envelope.flags = OTFlexEnvelopeView::kSidePanel | OTFlexEnvelopeView::kDisplayStrip | OTFlexEnvelopeView::kTimeStrip;
    view->setEnvelope(&envelope);
    view->backgroundColor = VSTGUI::MakeCColor(200, 200, 200, 255);
    view->curveColor = VSTGUI::MakeCColor(40, 60, 120, 255);
    view->frameColor = VSTGUI::MakeCColor(90, 90, 90, 255);
    view->markerColor = VSTGUI::MakeCColor(220, 120, 20, 255);
    view->setTextColor(VSTGUI::MakeCColor(0, 0, 0, 255));
    Canvas canvas(frame, 620, 260);
    view->draw(canvas.context);
    std::vector<int> rows, columns;
    for (int y = 0; y < 220; ++y)
        if (canvas.pixel(150, y) == view->frameColor)
            rows.push_back(y);
    for (int x = 0; x < 520; ++x)
        if (canvas.pixel(x, 120) == view->frameColor)
            columns.push_back(x);
    EXPECT_EQ(rows, (std::vector<int>{4, 18, 23, 24, 183, 184, 189, 203}));
    EXPECT_EQ(columns, (std::vector<int>{4, 54, 59, 60, 503, 504}));
}

TEST_F(FlexEnvelopeViewRender, CurveFollowsTheEnvelopeColumnByColumn)
{
    float beat = 250.0f;
    envelope.beatLength = &beat;
    envelope.flags = OTFlexEnvelope::kDefaultFlags | OTFlexEnvelopeView::kTimeStrip |
                     OTFlexEnvelopeView::kDisplayStrip | OTFlexEnvelopeView::kFilled;
    CRect r(10, 10, 610, 250);
    view->setViewSize(r);
    view->zoom = 0.8f;
    view->backgroundColor = VSTGUI::MakeCColor(200, 200, 200, 255);
    view->curveColor = VSTGUI::MakeCColor(40, 60, 120, 255);
    view->frameColor = VSTGUI::MakeCColor(90, 90, 90, 255);
    view->markerColor = VSTGUI::MakeCColor(220, 120, 20, 255);
    view->setTextColor(VSTGUI::MakeCColor(0, 0, 0, 255));
    view->setFontSize(10);
    envelope.playPosition = 1200;
    Canvas canvas(frame, 620, 260);
    view->draw(canvas.context);
    std::filesystem::create_directories("renders");
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface, "renders/OTFlexEnvelopeView.png"), CAIRO_STATUS_SUCCESS);

    const CRect& g = view->graph;
    auto nearMarker = [&](long x) {
        for (int i = 0; i < envelope.count; ++i) {
            const long p = static_cast<long>(envelope.points[i].position);
            if (std::fabs(view->pos2pix(p) - x) <= 5)
                return true;
            if (i > 0) {
                const long mid = static_cast<long>(envelope.points[i - 1].position + (p - envelope.points[i - 1].position) / 2);
                if (std::fabs(view->pos2pix(mid) - x) <= 3)
                    return true;
            }
        }
        return false;
    };
    int checked = 0;
    for (long x = static_cast<long>(g.left) + 2; x < g.right - 2; ++x) {
        if (nearMarker(x))
            continue;
        auto columnY = [&](long c) {
            return static_cast<int>(g.bottom - envelope.getValueByPosition(static_cast<long>(view->pix2pos(c))) * g.height());
        };
        const int y = columnY(x);
        if (y + 2 < g.bottom - 1) {
            EXPECT_EQ(canvas.pixel(x, y + 2), view->curveColor) << x;
            EXPECT_EQ(canvas.pixel(x, g.bottom - 2), view->curveColor) << x;
        }
        const int top = std::min(y, std::min(columnY(x - 1), columnY(x + 1))) - 3;
        if (top > g.top + 1) {
            EXPECT_NE(canvas.pixel(x, top), view->curveColor) << x;
        }
        ++checked;
    }
    EXPECT_GT(checked, 300);
    // The selected point's square is filled in the marker colour (point 1 is the sustain point).
    const int sx = static_cast<int>(view->pos2pix(static_cast<long>(envelope.points[1].position)));
    const int sy = static_cast<int>(g.bottom - envelope.points[1].value * g.height());
    EXPECT_EQ(canvas.pixel(sx + 2, sy + 2), view->markerColor);
}

}  // namespace

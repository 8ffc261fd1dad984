// The scrolling list driven through the frame: scroll arithmetic over list and window sizes,
// click reports, wheel steps, drag scrolling, inertial flicks on the fake run-loop clock, the row
// painter and a render of a long list with a bitmap scroll track.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/views/OTListView.h"
#include "library/ViewTestSupport.h"
#include "vstgui/CBaseObject.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"

using namespace VSTGUI;

namespace {

class Observer : public VSTGUI::CBaseObject {
public:
    long notify(CView*, const char* message) override
    {
        messages.push_back(message);
        return 0;
    }
    std::vector<std::string> messages;
};

struct PaintedRow {
    std::string text;
    long index;
    std::int32_t flags;
    long top;
};

void recordRow(CDrawContext* context, const CRect& row, const char* text, long index, std::int32_t* flags, void* data)
{
    static_cast<std::vector<PaintedRow>*>(data)->push_back({text, index, *flags, static_cast<long>(row.top)});
    context->setFillColor((index % 2) ? MakeCColor(40, 40, 90, 255) : MakeCColor(60, 60, 120, 255));
    context->fillRect(row);
}

// List (20, 20)-(160, 180) with a 20-pixel scroll bar: rows 120 x 16, ten of them visible.
class OTListViewTest : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        makeFrame(200, 200);
        list = new OTListView(CRect(20, 20, 160, 180), &listener, 5, frame, false, 20);
        frame->addView(list);
        rows = list->detail;
        rows->observer = &observer;
    }
    void fill(int n)
    {
        rows->entries.clear();
        for (int i = 0; i < n; ++i)
            rows->entries.push_back("Row " + std::to_string(i));
        list->checkScrollbarVisibility();
    }
    // The middle of shown row k.
    static CPoint row(int k) { return CPoint(80, 20 + 16 * k + 8); }
    int first() const { return rows->relToAbs(rows->scroll); }
    // Every row of the window goes through the painter, recorded in `painted`.
    void paintEveryRowInto(std::vector<PaintedRow>& painted)
    {
        rows->drawRowCallback = recordRow;
        rows->callbackData = &painted;
        rows->flags |= OTListViewDetail::kDrawEmptyRows;
    }

    gui_test::RecordingListener listener;
    Observer observer;
    OTListView* list = nullptr;
    OTListViewDetail* rows = nullptr;
};

TEST_F(OTListViewTest, ScrollArithmeticOverListAndWindowSizes)
{
    struct Case {
        int count;
        unsigned long entryHeight;
        float rel;
        int relToAbs;
        int index;
        float absToRel;
    };
    const Case cases[] = {
        {100, 16, 1.0f, 90, 5, 5.0f / 90 + 0.0001f},
        {100, 16, 0.5f, 45, 90, 1.0001f},
        {100, 32, 1.0f, 95, 19, 19.0f / 95 + 0.0001f},  // five rows in view
        {11, 16, 1.0f, 1, 1, 1.0001f},
        {10, 16, 0.7f, 0, 3, 0.0f},  // as many rows as the window holds
        {3, 16, 1.0f, 0, 2, 0.0f},   // shorter than the window
        {0, 16, 1.0f, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        rows->setEntryHeight(c.entryHeight);
        fill(c.count);
        EXPECT_EQ(rows->visibleRows, 160 / c.entryHeight);
        EXPECT_EQ(rows->relToAbs(c.rel), c.relToAbs);
        EXPECT_FLOAT_EQ(rows->absToRel(c.index), c.absToRel);
        EXPECT_EQ(rows->getVirtualHeight(), long(c.count * c.entryHeight));
    }
}

TEST_F(OTListViewTest, TheScrollBarShowsOnceTheEntriesOutnumberTheWholeRows)
{
    struct Case {
        int height, count;
        bool shown;
    };
    // 160 pixels hold ten rows of 16, 150 pixels nine.
    for (const Case& c : {Case{160, 10, false}, Case{160, 11, true}, Case{150, 9, false}, Case{150, 10, true}}) {
        SCOPED_TRACE(c.height * 100 + c.count);
        auto* l = new OTListView(CRect(20, 20, 160, 20 + c.height), &listener, 6, frame, false, 20);
        frame->addView(l);
        for (int i = 0; i < c.count; ++i)
            l->detail->entries.push_back("Row " + std::to_string(i));
        l->checkScrollbarVisibility();
        EXPECT_EQ(l->scrollBar->getVisibleFlag(), c.shown);
        frame->removeView(l, true);
    }
}

TEST_F(OTListViewTest, AListMadeTallerScrollsToItsNewLastRowsButPaintsItsFormerRowCount)
{
    // Grown from ten rows to twelve: the wheel stops once the last entry sits on the bottom row.
    fill(100);
    list->setViewAndMouseSize(CRect(20, 20, 160, 212));
    wheel(row(4), -200);
    EXPECT_EQ(first(), 100 - 12);
    // Painting every row of the window still counts the ten rows the list was made with.
    std::vector<PaintedRow> painted;
    paintEveryRowInto(painted);
    fill(3);
    render("OTListView_taller");
    EXPECT_EQ(painted.size(), 10u);
}

TEST_F(OTListViewTest, AThreePieceTrackTilesItsMiddleWhileAPieceEndsAboveTheBottomPiece)
{
    const uint32_t top = 0xC03030, middle = 0x30C030, bottom = 0x3030C0;
    auto solid = [this](const std::string& name, uint32_t rgb) {
        return image(name, 12, 4, [rgb](int, int) { return (rgb << 8) | 0xFFu; });
    };
    list->trackTopBitmap = solid("top.png", top);
    list->trackMiddleBitmap = solid("middle.png", middle);
    list->trackBottomBitmap = solid("bottom.png", bottom);
    list->trackInset = 16;
    list->setBackColor(MakeCColor(16, 16, 16, 255));
    list->setupScrollBar(16, nullptr, nullptr, nullptr);
    rows->entries.assign(100, "");
    list->checkScrollbarVisibility();
    list->moveScrollToIndex(45);  // the thumb away from both ends
    render("OTListView_threePieceTrack");
    // Middle pieces at 4, 8, .. 148 (the next would end on 156, the bottom piece's top): the
    // four rows above the bottom piece stay bare.
    const int x = 150;
    EXPECT_EQ((std::vector<uint32_t>{rgb(x, 20), rgb(x, 24), rgb(x, 20 + 151), rgb(x, 20 + 152), rgb(x, 20 + 155),
                                     rgb(x, 20 + 156), rgb(x, 179)}),
              (std::vector<uint32_t>{top, middle, middle, 0x101010u, 0x101010u, bottom, bottom}));
}

TEST_F(OTListViewTest, MoveScrollToIndexShowsTheIndexOnlyWhenItIsHidden)
{
    struct Case {
        int count;
        float scrollBefore;
        int index;
        float scrollAfter;
    };
    const Case cases[] = {
        {100, 1.0f, 95, 1.0f},                    // already among 90..99
        {100, 1.0f, 5, 5.0f / 90 + 0.0001f},      // becomes the first row
        {100, 0.0f, 9, 0.0f},
        {100, 0.0f, 10, 10.0f / 90 + 0.0001f},
        {11, 0.0f, 10, 1.0f},                     // capped at the end
        {200, 0.0f, 199, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        fill(c.count);
        ASSERT_TRUE(list->scrollBar->getVisibleFlag());
        rows->scroll = c.scrollBefore;
        rows->velocity = 40.0f;
        list->moveScrollToIndex(c.index);
        EXPECT_FLOAT_EQ(rows->scroll, c.scrollAfter);
        EXPECT_EQ(rows->velocity, 0.0f);
    }
    EXPECT_EQ(first(), 190);
    // A list that fits hides its scroll bar; moving then does nothing.
    fill(5);
    EXPECT_FALSE(list->scrollBar->getVisibleFlag());
    EXPECT_EQ(rows->scroll, 0.0f);
    EXPECT_EQ(rows->getViewSize(), CRect(20, 20, 160, 180));
    rows->scroll = 0.5f;
    list->moveScrollToIndex(4);
    EXPECT_EQ(rows->scroll, 0.5f);
}

TEST_F(OTListViewTest, ClicksReportTheShownIndexToTheListsListener)
{
    fill(100);
    click(row(3));
    EXPECT_EQ(list->selected, 3);
    rows->scroll = 0.5f;  // first shown 45
    click(row(2));
    EXPECT_EQ(list->selected, 47);
    EXPECT_EQ(list->previousSelected, 3);
    EXPECT_EQ(listener.tags, (std::vector<long>{5, 5}));
    EXPECT_EQ(observer.messages, (std::vector<std::string>{"onMouseDown", "onMouseUp", "onMouseDown", "onMouseUp"}));

    // Choosing on the press as well reports twice.
    rows->flags |= OTListViewDetail::kChooseOnPress;
    click(row(0));
    EXPECT_EQ(listener.values.size(), 4u);
    EXPECT_EQ(list->selected, 45);

    // Below the last row of a short list nothing is chosen, from its first empty row on.
    fill(3);
    click(row(3));
    click(row(6));
    EXPECT_EQ(listener.values.size(), 4u);
    // A release on another row than the press chooses nothing.
    press(row(1));
    release(CPoint(80, row(2).y));
    EXPECT_EQ(listener.values.size(), 5u);  // the press alone (choose on press)
    // Nor does a release beside the list at the pressed row's height.
    press(row(1));
    release(CPoint(5, row(1).y));
    EXPECT_EQ(listener.values.size(), 6u);

    // The right button or the control key marks the press as a right press until a release
    // chooses the row.
    for (long buttons : {long(kRButton), long(kLButton | kApple), long(kLButton)}) {
        press(row(1), buttons);
        EXPECT_EQ(rows->rightPress, buttons != kLButton) << buttons;
        release(row(1));
        EXPECT_FALSE(rows->rightPress);
    }
}

TEST_F(OTListViewTest, WheelStepsOneRowOrTwentyWithShift)
{
    fill(100);
    struct Step {
        float distance;
        long buttons;
        int first;
    };
    const Step steps[] = {{-1, 0, 1}, {-3, 0, 4}, {-1, kShift, 24}, {-4, kShift, 90}, {2, 0, 88}, {1, kShift, 68}, {5, kShift, 0}};
    for (const Step& s : steps) {
        wheel(row(4), s.distance, s.buttons);
        EXPECT_EQ(first(), s.first) << s.distance << " " << s.buttons;
    }
    // A list that fits does not move.
    fill(10);
    list->checkScrollbarVisibility();
    rows->scroll = 0.0f;
    wheel(row(4), -1);
    EXPECT_EQ(rows->scroll, 0.0f);
}

TEST_F(OTListViewTest, DraggingTheRowsScrollsAndChoosesNothing)
{
    fill(100);
    press(row(6));
    move(row(4));
    EXPECT_EQ(first(), 2);
    move(row(1));
    EXPECT_EQ(first(), 5);
    move(row(9));
    EXPECT_EQ(first(), 0);
    release(row(9));
    EXPECT_EQ(list->selected, -1);
    EXPECT_TRUE(listener.values.empty());

    // Nine rows in a ten-row window: the drag moves nothing and the release still chooses.
    fill(9);
    press(row(6));
    move(row(2));
    release(row(6));
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(list->selected, 6);

    // Ten rows fill the window exactly: the drag moves nothing either, but it counts as a
    // scroll, so coming back to the pressed row chooses nothing.
    fill(10);
    press(row(2));
    move(row(5));
    move(row(2));
    release(row(2));
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(list->selected, 6);
}

class OTListViewFlickTest : public OTListViewTest {
protected:
    void SetUp() override
    {
        OTListViewTest::SetUp();
        fill(100);
        rows->flags |= OTListViewDetail::kInertia;
    }
    // An upward flick: rows moves of 16 px, each `gap` ms apart, then a release `hold` ms later.
    void flick(int moves, int gap, int hold)
    {
        CPoint p = row(9);
        press(p);
        for (int k = 0; k < moves; ++k) {
            clock.advanceMs(gap);
            p.y -= 16;
            move(p);
        }
        clock.advanceMs(hold);
        release(p);
    }
    // Idles every 16 ms until the glide stops (at most n idles); the scroll after each.
    std::vector<float> glide(int n)
    {
        std::vector<float> out;
        for (int k = 0; k < n && rows->velocity != 0.0f; ++k) {
            clock.advanceMs(16);
            frame->idle();
            out.push_back(rows->scroll);
        }
        return out;
    }
};

TEST_F(OTListViewFlickTest, AQuickFlickGlidesTowardTheEndSlowsAndStops)
{
    flick(3, 20, 10);
    const int afterDrag = first();
    EXPECT_EQ(afterDrag, 3);
    // 800 px/s per move averaged with the speed before: 400, then 600 and 700 held at 500;
    // released 10 ms (one millisecond either way by rounding) after the last move: x 0.147.
    EXPECT_NEAR(rows->velocity, 0.147f * 500.0f, 0.5f);
    const float start = rows->scroll;
    const std::vector<float> scrolls = glide(100);
    // The glide slows by a fifth per idle until the speed falls below 3, after 15 idles (73.5 x
    // 0.8^15 = 2.6). The first idle also covers the time since the last move; from the second
    // on, every idle is 16 ms at 73.5 x 0.8^k px/s over 1600 px.
    ASSERT_EQ(scrolls.size(), 15u);
    EXPECT_GT(scrolls[0], start);
    for (size_t k = 1; k < scrolls.size(); ++k)
        EXPECT_NEAR(scrolls[k] - scrolls[k - 1], 16 * 0.01f * 0.147f * 500.0f * std::pow(0.8f, float(k)) / 1600.0f,
                    3e-5f * std::pow(0.8f, float(k)))
            << k;
    EXPECT_GT(first(), afterDrag);
    EXPECT_EQ(rows->velocity, 0.0f);
    const float stopped = rows->scroll;
    clock.advanceMs(16);
    frame->idle();
    EXPECT_EQ(rows->scroll, stopped);
}

TEST_F(OTListViewFlickTest, SlowOrShortFlicksLeaveNoGlide)
{
    struct Case {
        int moves, gap, hold;
    };
    // A drag of 45 ms is too short (50 is the least); a hold of 500 ms ends any glide.
    for (const Case& c : {Case{3, 20, 600}, Case{2, 10, 5}, Case{3, 400, 10}, Case{3, 15, 10}}) {
        SCOPED_TRACE(c.gap);
        rows->scroll = 0.0f;
        flick(c.moves, c.gap, c.hold);
        EXPECT_EQ(rows->velocity, 0.0f);
    }
}

TEST_F(OTListViewFlickTest, FlicksJustInsideTheLimitsStillGlide)
{
    // A 51 ms drag glides; so does a release 420 ms after the last move, at (0.15 - 0.0003 x 420)
    // x 500 = 12 px/s, above the 10 that ends a glide at once.
    flick(3, 17, 10);
    EXPECT_GT(rows->velocity, 10.0f);
    rows->velocity = 0.0f;
    rows->scroll = 0.0f;
    flick(3, 20, 420);
    EXPECT_NEAR(rows->velocity, 12.0f, 0.5f);
}

TEST_F(OTListViewFlickTest, TwoMovesInOneMillisecondSkipTheSpeed)
{
    CPoint p = row(9);
    press(p);
    clock.advanceMs(30);
    p.y -= 16;
    move(p);
    const float measured = rows->velocity;
    // 16 px in 30 ms is 533.3 px/s, averaged with the speed 0 of the press.
    EXPECT_NEAR(measured, 0.5f * 16000.0f / 30.0f, 0.01f);
    p.y -= 16;
    move(p);  // same millisecond
    EXPECT_TRUE(std::isfinite(rows->velocity));
    EXPECT_EQ(rows->velocity, measured);
    release(p);
}

TEST_F(OTListViewTest, AnEmptyListOrRowsOfNoHeightNeitherScrollNorDivide)
{
    fill(0);
    click(row(2));
    wheel(row(2), -3);
    EXPECT_EQ(rows->scroll, 0.0f);
    EXPECT_EQ(list->selected, -1);

    fill(50);
    rows->setEntryHeight(0);
    rows->flags |= OTListViewDetail::kInertia | OTListViewDetail::kTrackHover;
    press(row(2));
    move(row(0));
    release(row(0));
    wheel(row(2), -3);
    frame->idle();
    EXPECT_EQ(rows->scroll, 0.0f);
    EXPECT_EQ(rows->ypixtoindex(100), 0);
    render("OTListView_noHeight");
}

TEST_F(OTListViewTest, ThePainterDrawsEveryRowOfTheWindowWhenAsked)
{
    std::vector<PaintedRow> painted;
    paintEveryRowInto(painted);
    fill(3);
    render("OTListView_painter");
    ASSERT_EQ(painted.size(), 10u);
    for (size_t k = 0; k < painted.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(painted[k].index, long(k));
        EXPECT_EQ(painted[k].top, long(16 * k));  // the offscreen's own coordinates
        EXPECT_EQ(painted[k].text, k < 3 ? "Row " + std::to_string(k) : std::string("empty"));
        EXPECT_EQ((painted[k].flags & OTListViewDetail::kRowEmpty) != 0, k >= 3);
        EXPECT_EQ((painted[k].flags & OTListViewDetail::kRowFirst) != 0, k == 0);
        EXPECT_EQ((painted[k].flags & OTListViewDetail::kRowLast) != 0, k == 9);
    }
    // Without a change the offscreen is copied, not painted again.
    painted.clear();
    render("OTListView_painter");
    EXPECT_TRUE(painted.empty());
    // The hover row is tracked at idle and repaints.
    rows->flags |= OTListViewDetail::kTrackHover;
    move(row(4), 0);
    frame->idle();
    EXPECT_EQ(rows->hoverRow, 4);
    render("OTListView_painter");
    ASSERT_EQ(painted.size(), 10u);
    EXPECT_NE(painted[4].flags & OTListViewDetail::kRowHover, 0);
    // The first row is hovered like any other.
    move(row(0), 0);
    frame->idle();
    ASSERT_EQ(rows->hoverRow, 0);
    painted.clear();
    render("OTListView_painter");
    ASSERT_EQ(painted.size(), 10u);
    for (size_t k = 0; k < painted.size(); ++k)
        EXPECT_EQ((painted[k].flags & OTListViewDetail::kRowHover) != 0, k == 0) << k;
    // Beside the rows, at a row's height, no row is hovered.
    move(CPoint(5, row(4).y), 0);
    frame->idle();
    EXPECT_EQ(rows->hoverRow, -1);
    // Counted from the first shown row: scrolled to row 45, the fifth row shown is 49.
    fill(100);
    rows->scroll = 0.5f;
    move(row(4), 0);
    frame->idle();
    painted.clear();
    render("OTListView_painter");
    ASSERT_EQ(painted.size(), 10u);
    for (const PaintedRow& p : painted)
        EXPECT_EQ((p.flags & OTListViewDetail::kRowHover) != 0, p.index == 49) << p.index;
}

TEST_F(OTListViewTest, RenderOfALongListWithABitmapTrackScrolledPartWay)
{
    const uint32_t track = 0x203050, thumb = 0xE0E0F0;
    auto solid = [this](const std::string& name, int w, int h, uint32_t rgb) {
        return image(name, w, h, [rgb](int, int) { return (rgb << 8) | 0xFFu; });
    };
    list->trackBitmap = solid("track.png", 12, 160, track);
    list->trackInset = 16;
    list->setBackColor(MakeCColor(16, 16, 16, 255));
    list->setupScrollBar(16, solid("t.png", 14, 4, thumb), solid("m.png", 14, 4, thumb), solid("b.png", 14, 4, thumb));
    rows->setFont(kSystemFont);
    rows->setFontSize(11);
    rows->setTextColor(MakeCColor(230, 230, 230, 255));
    fill(200);
    list->moveScrollToIndex(95);
    EXPECT_EQ(first(), 95);
    render("OTListView");

    // The thumb: 12 pixels over the 160-pixel track at 95/190 of the way.
    const int thumbTop = 20 + int((160 - 12) * rows->scroll);
    EXPECT_EQ(rgb(152, thumbTop + 6), thumb);
    EXPECT_EQ(rgb(152, thumbTop - 4), track);
    EXPECT_EQ(rgb(152, 178), track);
    // The thumb's 14 columns start one pixel inside the bar, whose left edge lies 16 pixels in
    // from the list's right (over the track).
    EXPECT_EQ((std::vector<uint32_t>{rgb(144, thumbTop + 6), rgb(145, thumbTop + 6), rgb(158, thumbTop + 6),
                                     rgb(159, thumbTop + 6)}),
              (std::vector<uint32_t>{track, thumb, thumb, 0x101010u}));
    // The track stands 16 pixels in from the list's right edge, beside the rows.
    EXPECT_EQ(rgb(144, thumbTop - 4), track);
    EXPECT_EQ(rgb(143, thumbTop - 4), 0x101010u);
    // Rows: text in the middle of each row, background between rows' texts at the left edge.
    for (int k = 0; k < 10; ++k) {
        bool lit = false;
        for (int x = 40; x < 124 && !lit; ++x)
            lit = (rgb(x, row(k).y) & 0xFF) > 128;
        EXPECT_TRUE(lit) << k;
        EXPECT_EQ(rgb(22, row(k).y), 0x101010u);
    }

    // Scrolled back to the top, the thumb's 12 rows start on the list's first row.
    list->moveScrollToIndex(0);
    render("OTListView_top");
    EXPECT_EQ((std::vector<uint32_t>{rgb(152, 20), rgb(152, 31), rgb(152, 32)}),
              (std::vector<uint32_t>{thumb, thumb, track}));
}

TEST_F(OTListViewTest, ABitmapFontRowTooLongForTheRowLosesItsEnd)
{
    // Glyphs of 10 x 10 pixels, the dots included; with two rows the scroll bar hides and a row
    // 140 wide holds fourteen of them.
    OTPictureFont font;
    font.setStrip(image("glyphs.png", 10, 950, [](int, int) { return 0xFFFFFFFFu; }));
    rows->setPictureFont(&font);
    CDrawLog log;
    frame->setDrawLog(&log);
    rows->entries = {"ABCDEFGHIJKLMNOP", "Short"};
    list->checkScrollbarVisibility();
    render("OTListView_pictureFont");
    frame->setDrawLog(nullptr);
    const auto texts = log.pictureTextDraws();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "ABCDEFGHIJKL..");
    EXPECT_EQ(texts[0].ink, CRect(0, 0, 140, 10));  // from the row's left edge, at its top
    EXPECT_EQ(texts[1].text, "Short");
    EXPECT_EQ(texts[1].ink, CRect(0, 16, 50, 26));
}

TEST_F(OTListViewTest, TheBackgroundBitmapShowsOnlyWithTheBitmapStyle)
{
    list->setBackground(image("back.png", 140, 160, [](int, int) { return 0x40A040FFu; }));
    list->setBackColor(MakeCColor(16, 16, 16, 255));
    fill(2);
    render("OTListView_fillStyle");
    EXPECT_EQ(rgb(30, 170), 0x101010u);  // below the rows
    list->setStyle(OTViewContainer::kStyleBitmap);
    list->redraw = true;
    render("OTListView_bitmapStyle");
    EXPECT_EQ(rgb(30, 170), 0x40A040u);
}

TEST_F(OTListViewTest, TheScrollBarTakesPressesInItsMarginsBesideTheList)
{
    fill(200);
    list->scrollBarMarginRight = 10;
    list->setupScrollBar(20, nullptr, nullptr, nullptr);
    list->setMouseableArea(CRect(20, 20, 170, 180));
    ASSERT_EQ(first(), 0);
    click(CPoint(166, 170));  // right of the list, low on the track
    EXPECT_GT(first(), 0);

    // And on its left, over the rows' right edge.
    list->scrollBarMarginLeft = 6;
    list->setupScrollBar(20, nullptr, nullptr, nullptr);
    rows->scroll = 0.0f;
    click(CPoint(136, 170));
    EXPECT_GT(first(), 0);
    EXPECT_EQ(list->selected, -1);
}

TEST_F(OTListViewTest, ResizingKeepsTwentyPixelsForTheScrollBarAndRepaints)
{
    fill(100);
    render("OTListView_resized");
    EXPECT_FALSE(list->redraw);
    list->setViewAndMouseSize(CRect(30, 30, 170, 190));
    EXPECT_TRUE(list->redraw);
    EXPECT_EQ(list->getViewSize(), CRect(30, 30, 170, 190));
    EXPECT_EQ(rows->getViewSize(), CRect(30, 30, 150, 190));
    EXPECT_EQ(rows->getMouseableArea(), CRect(30, 30, 150, 190));
    click(CPoint(90, 30 + 16 * 2 + 8));
    EXPECT_EQ(list->selected, 2);
}

}  // namespace

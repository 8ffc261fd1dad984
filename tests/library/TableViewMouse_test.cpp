// The table view's input: free-hand, line, fine and offset drags, toggles, loop handles, the
// wheel, the option menu and the view lock shared with the table, driven through the frame.

#include <cmath>
#include <thread>

#include "TableViewTestSupport.h"
#include "base/ChunkTestSupport.h"

namespace {

using tableviewtest::TableViewFixture;

// 16 entries over 200 pixels (12.5 per entry) and 100 rows: entry i's middle is 26 + 12.5 i,
// value v's row is 120 - 100 v.
class OTTableViewMouse : public TableViewFixture {
protected:
    // 0x20000 allows mouse editing and 0x100 selects the fixed width, so zoom does not shift the
    // columns that at() computes.
    void SetUp() override { make(16, CRect(20, 20, 220, 120), 0x20000 | 0x100, true); }
    // 26 is 6 pixels into the first entry's 12.5, so at(i) lies at about position i + 0.48, far
    // enough from both borders that losing half a pixel does not change the entry.
    static CCoord at(int i) { return static_cast<CCoord>(26 + 12.5 * i); }
    // Rounds because 100 * v in float can land just beside a whole row, and cutting it off could
    // then pick the neighbouring one.
    static CCoord row(float v) { return static_cast<CCoord>(std::lround(120 - 100 * v)); }
    float rel(unsigned long i) const { return table->getValueRelative(i); }
};

TEST_F(OTTableViewMouse, AFastFreeHandDragFillsEveryEntryItCrosses)
{
    // The view writes 1 here while an edit is under way and 0 when it ends.
    float indicator = -1.0f;
    view->editIndicator = &indicator;
    press(CPoint(at(2), row(0.5f)));
    EXPECT_EQ(indicator, 1.0f);
    // One single move spans seven entries, so entries 3 to 8 never get an event of their own and
    // must be filled in by the view.
    move(CPoint(at(9), row(0.5f)));
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_NEAR(rel(i), i >= 2 && i <= 9 ? 0.5f : 0.0f, 1e-6) << i;
    release(CPoint(at(9), row(0.5f)));
    EXPECT_EQ(indicator, 0.0f);
    EXPECT_FALSE(view->pressed);
}

TEST_F(OTTableViewMouse, ALineDragRunsFromTheAnchorAndShrinksBack)
{
    press(CPoint(at(4), row(0.2f)), VSTGUI::kLButton | VSTGUI::kControl);
    move(CPoint(at(8), row(0.6f)), VSTGUI::kLButton | VSTGUI::kControl);
    // The line climbs 0.4 over four entries, 0.1 for each.
    const float up[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(rel(4 + i), up[i], 1e-5) << i;
    move(CPoint(at(6), row(0.2f)), VSTGUI::kLButton | VSTGUI::kControl);
    // The line now runs flat at 0.2 from the anchor at entry 4 to entry 6. Entries 7 and 8 lie
    // outside it and keep what the longer line wrote; they are not restored.
    const float back[] = {0.2f, 0.2f, 0.2f, 0.5f, 0.6f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(rel(4 + i), back[i], 1e-5) << i;
    release(CPoint(at(6), row(0.2f)));
}

TEST_F(OTTableViewMouse, AShiftDragMovesThePressedEntryFinely)
{
    press(CPoint(at(3), row(0.5f)), VSTGUI::kLButton | VSTGUI::kShift);
    move(CPoint(at(3), row(0.5f) - 50), VSTGUI::kLButton | VSTGUI::kShift);
    // The press set 0.5. A plain drag up 50 rows would add 0.5; with shift it adds a fifth of
    // that, 0.1.
    EXPECT_NEAR(rel(3), 0.6f, 1e-5);
    EXPECT_EQ(rel(2), 0.0f);
    EXPECT_EQ(rel(4), 0.0f);
    release(CPoint(at(3), row(0.5f) - 50));
}

TEST_F(OTTableViewMouse, AnOptionDragOffsetsTheWholeTableFromItsBackup)
{
    for (unsigned long i = 0; i < 16; ++i)
        table->setValueRelative(i, static_cast<float>(i) / 20.0f);
    press(CPoint(at(10), 20), VSTGUI::kLButton | VSTGUI::kAlt);
    EXPECT_NEAR(rel(10), 0.5f, 1e-6);  // the press itself writes nothing
    move(CPoint(at(10), 120), VSTGUI::kLButton | VSTGUI::kAlt);
    // The full height of 100 rows is worth an offset of 0.2. Entries 0 to 3 would fall below 0 and
    // are clamped.
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_NEAR(rel(i), std::max(0.0f, static_cast<float>(i) / 20.0f - 0.2f), 1e-5) << i;
    move(CPoint(at(10), 20), VSTGUI::kLButton | VSTGUI::kAlt);
    // The clamped entries come back too, because each move applies the offset to the values saved
    // at the press and not to the current ones.
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_NEAR(rel(i), static_cast<float>(i) / 20.0f, 1e-5) << i;
    release(CPoint(at(10), 20));
    EXPECT_FALSE(view->offsetMode);

    // With shift as well, the offset starts at the pressed entry's value.
    press(CPoint(at(6), 60), VSTGUI::kLButton | VSTGUI::kAlt | VSTGUI::kShift);
    move(CPoint(at(6), 60), VSTGUI::kLButton | VSTGUI::kAlt | VSTGUI::kShift);
    // Entry 6 holds 0.3, so entry 2 goes from 0.1 to 0.4 although the mouse has not left the
    // pressed row.
    EXPECT_NEAR(rel(2), 0.1f + 0.3f, 1e-5);
    release(CPoint(at(6), 60));
}

TEST_F(OTTableViewMouse, ClicksToggleEntriesInToggleMode)
{
    table->flags = 0x20000 | 0x100 | 0x800;
    table->setValueRelative(5ul, 0.4f);
    // Row 100 would write 0.2 in free-hand mode. Here the row does not matter: an entry at 0
    // becomes 1, and one that is not 0, such as entry 5 at 0.4, becomes 0.
    press(CPoint(at(3), 100));
    release(CPoint(at(3), 100));
    press(CPoint(at(5), 100));
    release(CPoint(at(5), 100));
    EXPECT_EQ(rel(3), 1.0f);
    EXPECT_EQ(rel(5), 0.0f);
    EXPECT_FALSE(view->pressed);
}

TEST_F(OTTableViewMouse, WithoutTheMouseBitOrOutsideTheViewNothingIsEdited)
{
    table->flags = 0x100;
    press(CPoint(at(3), 40));
    move(CPoint(at(6), 40));
    release(CPoint(at(6), 40));
    EXPECT_FALSE(view->onWheel(CPoint(at(3), 40), 1.0f, 0));
    // The mouse bit is set again so that only the position can be the reason for turning the next
    // press down.
    table->flags = 0x20000 | 0x100;
    CPoint outside(230, 60);
    // Called on the view directly, so the view's own bounds check is tested and not the frame's
    // choice of target.
    EXPECT_EQ(view->onMouseDown(outside, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_EQ(rel(i), 0.0f);
}

// Repeats the drag setup with a loop bar. The view is 10 rows taller to make room for it, so the
// graph keeps its 100 rows and at() and row() still hold.
class OTTableViewLoop : public OTTableViewMouse {
protected:
    void SetUp() override
    {
        make(16, CRect(20, 20, 220, 130), 0x20000 | 0x100 | 0x80, true);  // loop bar rows 120 .. 130
        table->loopStart = 4.0f;
        table->loopEnd = 12.0f;
    }
    void drag(int from, int to)
    {
        // Row 125 is the middle of the loop bar, so the press takes a loop handle instead of
        // drawing.
        press(CPoint(at(from), 125));
        move(CPoint(at(to), 125));
        release(CPoint(at(to), 125));
    }
};

TEST_F(OTTableViewLoop, TheLoopHandlesMoveTheStartTheEndOrTheRange)
{
    // The press is at 8.48, (8.48 - 4) / 8 = 56 % into the range. Both ends shift by the distance
    // dragged, 2 entries.
    drag(8, 10);  // the middle 60 % moves the range
    EXPECT_EQ(table->loopStart, 6.0f);
    EXPECT_EQ(table->loopEnd, 14.0f);
    // A start or end handle jumps to the entry under the mouse instead of shifting: the press is
    // at 7.48, the release at 5.48, and the start becomes 5, not 6 - 2 = 4.
    drag(7, 5);  // the first 20 % moves the start
    EXPECT_EQ(table->loopStart, 5.0f);
    EXPECT_EQ(table->loopEnd, 14.0f);
    drag(2, 1);  // left of the range moves the start
    EXPECT_EQ(table->loopStart, 1.0f);
    drag(13, 15);  // the last 20 % moves the end
    EXPECT_EQ(table->loopEnd, 15.0f);
    EXPECT_FALSE(listener.values.empty());
    // The last loop change reaches the listener as value 0 under tag 7.
    EXPECT_EQ(listener.values.back(), 0.0f);
    EXPECT_EQ(listener.tags.back(), 7);
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_EQ(rel(i), 0.0f);  // the loop bar writes no values
}

TEST_F(OTTableViewLoop, ThePressesShareTheRangeTwentySixtyTwenty)
{
    // Range 4 .. 12; x maps to position (x - 20) x 16 / 200. A drag 50 pixels (4 entries) to the
    // right tells which handle the press took.
    enum Handle { kStart, kMove, kEnd };
    const std::pair<int, Handle> presses[] = {
        {89, kStart},  // 5.52: 19 % in
        {91, kMove},   // 5.68: 21 %
        {149, kMove},  // 10.32: 79 %
        {151, kEnd},   // 10.48: 81 %
    };
    for (const auto& [x, handle] : presses) {
        // The previous drag changed the range, and the percentages only hold for 4 .. 12, so it is
        // reset for each press.
        table->loopStart = 4.0f;
        table->loopEnd = 12.0f;
        press(CPoint(x, 125));
        move(CPoint(x + 50, 125));
        release(CPoint(x + 50, 125));
        // A range drag changes both ends, so the start stays put only for the end handle and the
        // end only for the start handle.
        EXPECT_EQ(table->loopStart != 4.0f, handle != kEnd) << x;
        EXPECT_EQ(table->loopEnd != 12.0f, handle != kStart) << x;
        if (handle == kMove) {
            EXPECT_EQ(table->loopStart, 8.0f) << x;
            EXPECT_EQ(table->loopEnd, 16.0f) << x;
        }
    }
}

// Which handle a press takes turns at 20 % and (inclusive) 80 % of the range; 12.5 pixels an
// entry, so x = 20 + 12.5 p.
TEST_F(OTTableViewLoop, TheHandleChoiceTurnsAtTwentyAndEightyPercent)
{
    // The range before the drag, the drag in pixels, and the range it must leave behind.
    struct Case {
        const char* what;
        float start, end;
        int fromX, toX;
        float expectedStart, expectedEnd;
    };
    // A dragged start or end takes the whole part of the position: x 114 is 7.52 and gives 7, x
    // 170 is 12. A dragged range moves by the difference: 92 to 117 is 25 pixels, so 2 entries,
    // and 4 .. 12 becomes 6 .. 14.
    const Case cases[] = {
        {"p 5.52, r 0.19: the start", 4, 12, 89, 114, 7, 12},
        {"p 5.76, r 0.22: the range", 4, 12, 92, 117, 6, 14},
        {"p 8, r exactly 0.8: the range", 0, 10, 120, 170, 4, 14},
        {"p 8.08, r 0.808: the end", 0, 10, 121, 170, 0, 12},
    };
    for (const Case& c : cases) {
        table->loopStart = c.start;
        table->loopEnd = c.end;
        press(CPoint(c.fromX, 125));
        move(CPoint(c.toX, 125));
        release(CPoint(c.toX, 125));
        EXPECT_EQ(table->loopStart, c.expectedStart) << c.what;
        EXPECT_EQ(table->loopEnd, c.expectedEnd) << c.what;
    }
}

TEST_F(OTTableViewLoop, TheRangeKeepsTheMinimumLengthAndStaysInTheTable)
{
    table->minLoopLength = 3;
    // The press at 11.48 takes the end. Its target, 4, is less than 3 entries after the start, so
    // the end stops at 4 + 3 = 7 and the start is not pushed.
    drag(11, 4);  // the end dragged onto the start
    EXPECT_EQ(table->loopStart, 4.0f);
    EXPECT_EQ(table->loopEnd, 7.0f);
    // The move by 10 would give 14 .. 17. The range is pushed back to 13 .. 16 instead of being
    // cut, so its length of 3 survives.
    drag(5, 15);  // moved far right: the range stops at the table's end, whole
    EXPECT_EQ(table->loopStart, 13.0f);
    EXPECT_EQ(table->loopEnd, 16.0f);
    drag(14, 0);  // and at its start
    EXPECT_EQ(table->loopStart, 0.0f);
    EXPECT_EQ(table->loopEnd, 3.0f);

    table->loopStart = 15.0f;  // a range whose end would pass the table's size
    table->loopEnd = 16.0f;
    // The press lies left of the range and takes the start, which lands on 15. A length of 3 would
    // then need an end at 18, so the end is held at 16 and the start moves back to 13.
    drag(14, 15);
    EXPECT_EQ(table->loopEnd, 16.0f);
    EXPECT_EQ(table->loopStart, 13.0f);
}

TEST_F(OTTableViewLoop, ARangeOfNoLengthIsMovedAndNeverBecomesNaN)
{
    // With equal ends, the share of the range at the press would be 0 / 0, which is NaN and would
    // spread into both ends.
    table->loopStart = table->loopEnd = 8.0f;
    press(CPoint(120, 125));  // exactly on position 8
    move(CPoint(145, 125));
    release(CPoint(145, 125));
    EXPECT_FALSE(std::isnan(table->loopStart));
    // The move handle is taken: 25 pixels are 2 entries, so the start goes from 8 to 10.
    EXPECT_EQ(table->loopStart, 10.0f);
    EXPECT_EQ(table->loopEnd, 11.0f);  // widened to the minimum length of 1
}

struct WheelCase {
    const char* what;
    bool integer;
    float start, distance;
    long buttons;
    float expected;  // absolute value
};

TEST_F(OTTableViewMouse, TheWheelStepsTheEntryUnderTheMouse)
{
    // An integer table steps by 1 a notch, a float table by 0.0175, or a quarter of that,
    // 0.004375, with shift. Three notches from 0.99 would pass 1 and are clamped.
    const WheelCase cases[] = {
        {"integer at the maximum stays", true, 12, 1, 0, 12},
        {"integer down", true, 12, -1, 0, 11},
        {"integer at the minimum stays", true, 0, -2, 0, 0},
        {"float up", false, 0.5f, 1, 0, 0.5f + 0.0175f},
        {"float two notches down", false, 0.5f, -2, 0, 0.5f - 0.035f},
        {"float with shift", false, 0.5f, 1, VSTGUI::kShift, 0.5f + 0.004375f},
        {"float clamps at the top", false, 0.99f, 3, 0, 1.0f},
    };
    for (const WheelCase& c : cases) {
        table->flags = 0x20000 | 0x100 | (c.integer ? 0x8000 : 0);
        // Twelve as the maximum makes one integer step visible in the absolute value; with a
        // maximum of 1 the float cases read the same absolute and relative.
        table->max = c.integer ? 12.0f : 1.0f;
        table->setValue(5ul, c.start);
        EXPECT_TRUE(frame->onWheel(CPoint(at(5), 60), c.distance, c.buttons)) << c.what;
        EXPECT_NEAR(table->values[5], c.expected, 1e-5) << c.what;
    }
}

// A menu that records how it was opened.
class MouseRecordingMenu : public OTControl {
public:
    // Starts invisible so the test can tell that opening it made it visible.
    MouseRecordingMenu(OTFrame* frame) : OTControl(CRect(0, 0, 10, 10), nullptr, 99, frame) { setVisible(false); }
    void showModal(OTModalMode mode, CPoint* where, long id, CRect* anchor, bool flag) override
    {
        opened = true;
        openMode = mode;
        // The rectangle is copied because the pointer need not outlive the call; a missing one is
        // recorded as empty.
        openAnchor = anchor ? *anchor : CRect();
    }
    void setAdditionalID(long id) override { additionalID = id; }
    void setAdditionalIDOffset(long offset) override { additionalOffset = offset; }
    bool opened = false;
    OTModalMode openMode = kOTModalNone;
    CRect openAnchor;
    // -1 marks an ID or offset that was not set, since 0 is a valid offset and is expected for the
    // empty table.
    long additionalID = -1;
    long additionalOffset = -1;
};

TEST_F(OTTableViewMouse, ARightClickOpensTheMenuOrDrawsWithoutOne)
{
    press(CPoint(at(3), row(0.5f)), VSTGUI::kRButton);  // no menu: a left press
    release(CPoint(at(3), row(0.5f)));
    EXPECT_NEAR(rel(3), 0.5f, 1e-6);

    MouseRecordingMenu menu(frame);
    view->addMenu(&menu);
    CPoint p(at(6), row(0.8f));
    // A left press with the kApple modifier counts as a menu click. The result tells the frame
    // that no move or release is wanted, so no drag begins.
    EXPECT_EQ(view->onMouseDown(p, VSTGUI::kLButton | VSTGUI::kApple),
              VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(menu.opened);
    EXPECT_TRUE(menu.getVisibleFlag());
    EXPECT_EQ(menu.openMode, kOTModalCloseOutside);
    // The menu is given the view's tag as its ID and the entry under the mouse, 6, as its offset.
    EXPECT_EQ(menu.additionalID, 7);
    EXPECT_EQ(menu.additionalOffset, 6);
    // (point x, view top, point x + (200 - 32 + 2) / 16, view bottom)
    EXPECT_EQ(menu.openAnchor, CRect(p.x, 20, p.x + 10, 120));
    EXPECT_EQ(rel(6), 0.0f);

    // An empty table opens the menu on a rectangle of no width.
    table->setSize(0, kOTTableCopyRebuild);
    menu.opened = false;
    EXPECT_EQ(view->onMouseDown(p, VSTGUI::kRButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(menu.opened);
    // The bar width divides by the number of entries, so an empty table needs its own answer, a
    // width of 0.
    EXPECT_EQ(menu.openAnchor.width(), 0);
    EXPECT_EQ(menu.additionalOffset, 0);
    // The menu is a local object, so the view must let go of it before the test returns.
    view->addMenu(nullptr);
}

TEST_F(OTTableViewMouse, MenuEntriesActOnTheTableOnlyAtValueOne)
{
    RecordedNotices notices;
    OTTable other(context.sys, 16);
    other.setValueRelative(2ul, 0.75f);
    // Plays a menu entry: a probe with the given tag and value is handed to valueChanged. The
    // dirty flag is cleared first, so the check shows that the view asks for a redraw even when
    // the table is left alone.
    auto report = [this](long tag, float value) {
        gui_test::Probe entry(CRect(0, 0, 1, 1), frame, VSTGUI::kRedCColor, tag);
        entry.setValue(value);
        view->setDirty(false);
        view->valueChanged(&entry);
        EXPECT_TRUE(view->isDirty()) << tag;
    };
    // Fills the clipboard from another table, so the value that paste brings in cannot have come
    // from this one.
    other.copy();
    report(10058, 1.0f);  // paste
    EXPECT_NEAR(rel(2), 0.75f, 1e-6);
    report(10060, 1.0f);  // every entry to the default
    EXPECT_EQ(rel(2), 0.0f);
    report(10059, 0.5f);  // randomize, but not at value 1
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_EQ(rel(i), 0.0f);
    report(10059, 1.0f);
    int changed = 0;
    for (unsigned long i = 0; i < 16; ++i)
        changed += rel(i) != 0.0f;
    // A random value may happen to be 0, so the check asks for more than half of the entries and
    // not for all 16.
    EXPECT_GT(changed, 8);
    report(10057, 1.0f);  // copy
    EXPECT_EQ(copytable, table.get());
    EXPECT_TRUE(notices.requests.empty());
    // A tag the view does not know produces one notice; the known tags above produced none.
    report(4711, 1.0f);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_NE(notices.requests[0].text.find("unknown value innOTTableView valuechanged : val:"), std::string::npos);
    // The clipboard refers to the fixture's table itself, not to a copy, so it is cleared before
    // that table goes away.
    copytable = nullptr;
}

// Records the table's flag word at every single-entry write.
class WatchedTable : public OTTable {
public:
    using OTTable::OTTable;
    void setValueRelative(unsigned long index, float share) override
    {
        // The flags are read before the write is passed on, so the record shows whether the lock
        // was already held at that moment.
        flagsAtWrite.push_back(flags.load());
        OTTable::setValueRelative(index, share);
    }
    using OTTable::setValueRelative;
    std::vector<std::uint32_t> flagsAtWrite;
};

TEST_F(OTTableViewMouse, DragsHoldTheViewLockAndGiveWayToTheBusyTable)
{
    WatchedTable watched(context.sys, 16);
    watched.flags = 0x20000 | 0x100;
    view->setTable(&watched);
    press(CPoint(at(2), row(0.5f)));
    move(CPoint(at(4), row(0.5f)));
    ASSERT_FALSE(watched.flagsAtWrite.empty());
    // Bit 0x2 is the view's lock on the table and bit 0x1 the table's own busy mark.
    EXPECT_EQ(watched.flagsAtWrite.back() & 0x2u, 0x2u);  // held while the move writes
    EXPECT_EQ(watched.flags & 0x2u, 0u);                  // and given back after it

    // The audio side's own whole-table operation holds the busy bit from another thread.
    std::thread([&watched] { watched.flags |= 0x1; }).join();
    const std::size_t writes = watched.flagsAtWrite.size();
    move(CPoint(at(9), row(0.9f)));
    // While the table is busy the move is dropped: nothing is written, and the view's lock is not
    // left set.
    EXPECT_EQ(watched.flagsAtWrite.size(), writes);
    EXPECT_EQ(watched.getValueRelative(7ul), 0.0f);
    EXPECT_EQ(watched.flags & 0x2u, 0u);
    EXPECT_FALSE(view->aquirelock());

    watched.flags &= ~0x1u;
    // The drag outlives the dropped move: once the busy bit is clear, the next move writes again
    // without a new press.
    move(CPoint(at(10), row(0.9f)));
    EXPECT_NEAR(watched.getValueRelative(10ul), 0.9f, 1e-6);
    EXPECT_EQ(watched.flags & 0x2u, 0u);
    release(CPoint(at(10), row(0.9f)));
    // The watched table is local, so the view is bound to the fixture's table again before it is
    // destroyed.
    view->setTable(table.get());
}

TEST_F(OTTableViewMouse, AMoveWithoutAButtonEndsTheDrag)
{
    press(CPoint(at(2), row(0.5f)));
    // No button is reported, as after a release the view never received, so the view ends the drag
    // itself.
    move(CPoint(at(3), row(0.5f)), 0);
    EXPECT_FALSE(view->pressed);
    move(CPoint(at(8), row(0.5f)));
    // The earlier press no longer counts, so a further move draws nothing until there is a new
    // one.
    EXPECT_EQ(rel(8), 0.0f);
}

}  // namespace

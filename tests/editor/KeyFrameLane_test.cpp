// The Vedorave lane on a real plug-in's key frames, through the headless window's events and
// draw log: presses, plain and Shift drags, right clicks, the wheel, undo snapshots, the cell
// and key positions, the category images and keys the plug-in records while a knob moves.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "editor/KeyFrameHandlerView.h"
#include "support/AllocationGuard.h"
#include "engine/KeyFrameHandler.h"
#include "engine/OTCommandBase.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

using VSTGUI::kDoubleClick;
using VSTGUI::kLButton;
using VSTGUI::kRButton;
using VSTGUI::kShift;

// Journals the lane's begin, end and value callbacks in call order, so a test can check that an
// edit which was begun is also ended. The control argument is ignored, so one listener suits one
// lane.
class EditListener : public CControlListener {
public:
    void valueChanged(CControl*) override { journal.push_back("value"); }
    void controlBeginEdit(CControl*) override { journal.push_back("begin"); }
    void controlEndEdit(CControl*) override { journal.push_back("end"); }
    std::vector<std::string> journal;
};

// Puts one lane for slot 0 into a real editor window. Tests drive it through window events or by
// writing the handler's steps, then read the result back from the handler, the undo manager, the
// journal or the draw log.
class KeyFrameLaneTest : public EditorFixture {
protected:
    // The window must be open before frame() can take a view. The lane gets its plug-in and slot
    // before it is added, and the closing tick runs with the lane in place before the test body
    // starts.
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        lane = new KeyFrameHandlerView(kLaneRect, &listener, 8801, frame(), &keys());
        lane->setPlugin(plugin);
        lane->setLane(0);
        frame()->addView(lane);
        window.tick();
    }

    KeyFrameHandler& keys() { return plugin->getKeyFrames(0); }
    // Sets the lane to keys {step, value} and recomputes it.
    void setKeys(const std::vector<std::pair<int, float>>& list)
    {
        // Clearing first drops old keys and values. The recalculation waits until the whole list
        // is in, because the steps between two keys depend on both ends. The callers pass at least
        // two keys, since the handler does not keep a lone one as it is.
        keys().clear();
        for (const auto& [step, value] : list) {
            keys().steps[step].key = true;
            keys().steps[step].value = value;
        }
        keys().calculateValues();
    }
    // Walks the steps upwards, so the result is in ascending order and can be compared with a
    // literal list whatever order the keys were made in.
    std::vector<int> keySteps()
    {
        std::vector<int> out;
        for (int s = 0; s < KeyFrameHandler::kNumSteps; ++s)
            if (keys().steps[s].key)
                out.push_back(s);
        return out;
    }
    // The middle of step s's row, in window coordinates.
    static CPoint at(int step, int dy = 0)
    {
        // Step 16 is the top row and step 0 the bottom one, each 17 pixels apart. Step 5 gives y =
        // 152 + 17 * 11 + 8 = 347, and x = 85 is the middle of the 18 pixel wide lane.
        return CPoint(kLaneRect.left + 9, kLaneRect.top + 17 * (16 - step) + 8 + dy);
    }
    std::size_t snapshots() const { return plugin->getUndoManager().getCount(); }
    const char* lastSnapshot() const
    {
        const UndoManager& undo = plugin->getUndoManager();
        // The newest command is the last index. The count is unsigned, so the empty case must be
        // caught before subtracting 1; it gives an empty string that EXPECT_STREQ can still
        // compare.
        return undo.getCount() ? undo.getCommand(undo.getCount() - 1)->getName() : "";
    }
    // A whole press and release at one point. The double-click flag belongs to the press and is
    // masked out of the release.
    void click(const CPoint& where, long buttons)
    {
        window.mouseDown(where, buttons);
        window.mouseUp(where, buttons & ~kDoubleClick);
    }

    // The lane is 287 pixels high, two short of 17 rows of 17, so the bottom row for step 0 has 15
    // pixels.
    static inline const CRect kLaneRect{76, 152, 94, 439};
    EditListener listener;
    KeyFrameHandlerView* lane = nullptr;
};

TEST_F(KeyFrameLaneTest, GeometryOfStepsCellsAndKeys)
{
    const struct {
        int dy;
        int step;
    } points[] = {{0, 16}, {16, 16}, {17, 15}, {8 * 17, 8}, {16 * 17, 0}, {286, 0}, {287, 0}};
    // Rows count down from the top: 16 - dy / 17 in whole numbers. Offset 16 is still step 16 and
    // 17 is step 15; 287, the bottom edge itself, still gives step 0.
    for (const auto& p : points)
        EXPECT_EQ(lane->stepAt(CPoint(80, kLaneRect.top + p.dy)), p.step) << p.dy;
    // A cell reaches from the middle of its step's row up to the middle of the next step's row:
    // step 0 runs from 432 up to 415. That is why it belongs to a pair of steps, while a key
    // rectangle covers a single row.
    EXPECT_EQ(lane->cellRect(0), CRect(82, 415, 88, 432));
    EXPECT_EQ(lane->cellRect(15), CRect(82, 160, 88, 177));
    EXPECT_EQ(lane->keyRect(0), CRect(76, 424, 94, 439));
    EXPECT_EQ(lane->keyRect(16), CRect(76, 152, 94, 167));
}

TEST_F(KeyFrameLaneTest, PressMakesAKeyAndEachPressLeavesOneSnapshot)
{
    const std::size_t before = snapshots();
    window.mouseDown(at(5), kLButton);
    EXPECT_TRUE(lane->isDragging());
    EXPECT_TRUE(lane->isMoveMode());
    EXPECT_EQ(lane->getCurrentStep(), 5);
    // The lone key gets its partner at step 0 from the handler.
    EXPECT_EQ(keySteps(), (std::vector<int>{0, 5}));
    EXPECT_FLOAT_EQ(keys().steps[5].value, 0.5f);
    // The partner at step 0 has value 0, so step 3 lies on the line to 0.5 at step 5: 0.5 * 3 / 5
    // = 0.3.
    EXPECT_FLOAT_EQ(keys().steps[3].value, 0.3f);
    window.mouseUp(at(5), kLButton);
    EXPECT_FALSE(lane->isDragging());
    // A press that is released without a move brackets the edit but reports no value change.
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(snapshots(), before + 1);
    EXPECT_STREQ(lastSnapshot(), "Vedorave");

    // Written past the view, so this change makes no snapshot of its own. The next press must
    // record it, which the first undo below shows by still having 0.9.
    keys().steps[5].value = 0.9f;
    click(at(5), kLButton);  // an existing key keeps its value
    EXPECT_FLOAT_EQ(keys().steps[5].value, 0.9f);
    EXPECT_EQ(snapshots(), before + 2);

    // Undo steps back press by press, to the empty lane.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_FLOAT_EQ(keys().steps[5].value, 0.9f);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_TRUE(keySteps().empty());

    // Outside the lane (and clear of the main page's controls) or on a hidden lane, a press is
    // not taken.
    EXPECT_EQ(window.mouseDown(CPoint(5, 300), kLButton), VSTGUI::kMouseEventNotHandled);
    window.mouseUp(CPoint(5, 300), kLButton);
    lane->setVisible(false);
    CPoint inside = at(3);
    // Called on the lane directly, so the refusal is the lane's own and does not depend on how the
    // window routes events.
    EXPECT_EQ(lane->onMouseDown(inside, kLButton), VSTGUI::kMouseEventNotHandled);
}

TEST_F(KeyFrameLaneTest, PlainDragMovesTheKeyAndJumpsOverOthers)
{
    setKeys({{2, 0.2f}, {4, 0.8f}, {8, 0.4f}});
    // The drag carries the key's value, 0.8, from step to step; the steps it leaves are
    // recalculated from the keys around them.
    window.mouseDown(at(4), kLButton);
    window.mouseMoved(at(5), kLButton);
    EXPECT_EQ(keySteps(), (std::vector<int>{2, 5, 8}));
    EXPECT_FLOAT_EQ(keys().steps[5].value, 0.8f);
    EXPECT_FLOAT_EQ(keys().steps[4].value, 0.6f);  // on the line from 0.2 at 2 to 0.8 at 5
    window.mouseMoved(at(8), kLButton);  // over another key: stays
    EXPECT_EQ(keySteps(), (std::vector<int>{2, 5, 8}));
    EXPECT_EQ(lane->getCurrentStep(), 5);
    window.mouseMoved(CPoint(200, 300), kLButton);  // outside: ignored
    EXPECT_EQ(lane->getCurrentStep(), 5);
    window.mouseMoved(at(10), kLButton);  // beyond it: lands there
    // Key 8 keeps its place and its 0.4: the dragged key passes over it without merging or pushing
    // it along.
    EXPECT_EQ(keySteps(), (std::vector<int>{2, 8, 10}));
    EXPECT_FLOAT_EQ(keys().steps[10].value, 0.8f);
    EXPECT_FLOAT_EQ(keys().steps[8].value, 0.4f);
    window.mouseUp(at(10), kLButton);
    window.mouseMoved(at(12), 0);  // released: no more moves
    EXPECT_EQ(keySteps(), (std::vector<int>{2, 8, 10}));
}

TEST_F(KeyFrameLaneTest, ShiftDragSetsTheValueWithinEightyPixelsOfThePress)
{
    // Shift at the press selects value dragging instead of moving. The step had no key, so the
    // press makes one at 0.5, and the moves start from there.
    window.mouseDown(at(6), kLButton | kShift);
    EXPECT_FALSE(lane->isMoveMode());
    EXPECT_FLOAT_EQ(keys().steps[6].value, 0.5f);
    const struct {
        int dy;
        float value;
    } moves[] = {{-40, 0.75f}, {40, 0.25f}, {-80, 1.0f}, {-100, 1.0f}, {80, 0.0f}, {95, 0.0f}, {-8, 0.55f}};
    // The value is 0.5 - dy / 160, clamped to 0 and 1: -40 gives 0.75. The distance counts from
    // the press, not from the last move, so -8 gives 0.55 straight after the clamped 95. The
    // pointer crosses several rows, yet the step stays 6.
    for (const auto& m : moves) {
        window.mouseMoved(at(6, m.dy), kLButton | kShift);
        EXPECT_NEAR(keys().steps[6].value, m.value, 1e-6f) << m.dy;
        EXPECT_EQ(lane->getCurrentStep(), 6);
    }
    window.mouseUp(at(6), kLButton);
}

TEST_F(KeyFrameLaneTest, WheelClampsAndMakesKeysWithoutSnapshots)
{
    setKeys({{3, 0.98f}, {9, 0.1f}});
    const std::size_t before = snapshots();
    const struct {
        int step;
        float distance;
        float value;
    } cases[] = {{3, 1.0f, 1.0f}, {9, -3.0f, 0.0f}, {12, 1.0f, 0.05f}, {9, 2.0f, 0.1f}};
    // One wheel unit is 0.05. 0.98 + 0.05 stops at 1, and 0.1 - 0.15 stops at 0. Step 12 has no
    // key and starts from 0, so it becomes a key at 0.05, not at the 0.5 a press gives. The cases
    // build on each other: the last raises step 9 from the 0 left by the second.
    for (const auto& c : cases) {
        EXPECT_TRUE(window.wheel(at(c.step), c.distance, 0));
        EXPECT_NEAR(keys().steps[c.step].value, c.value, 1e-6f) << c.step;
        EXPECT_TRUE(keys().steps[c.step].key);
    }
    EXPECT_EQ(snapshots(), before);
    lane->setVisible(false);
    EXPECT_FALSE(lane->onWheel(at(3), 1.0f, 0));
}

TEST_F(KeyFrameLaneTest, RightClickOrDoubleClickRemovesKeysDownToAnEmptyLane)
{
    setKeys({{3, 0.2f}, {9, 0.7f}, {14, 0.4f}});
    const std::size_t before = snapshots();
    click(at(6), kRButton);  // no key there: nothing
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(keySteps(), (std::vector<int>{3, 9, 14}));
    click(at(14), kRButton);
    EXPECT_EQ(keySteps(), (std::vector<int>{3, 9}));
    // Step 14 now lies beyond the last key, 9, and falls back to 0 instead of holding that key's
    // 0.7.
    EXPECT_FLOAT_EQ(keys().steps[14].value, 0.0f);
    click(at(9), kLButton | kDoubleClick);  // one key left: the handler clears the lane
    EXPECT_TRUE(keySteps().empty());
    EXPECT_TRUE(keys().noKeys);
    // One snapshot for each click that removed a key. The click on the empty step adds none, and
    // clearing the leftover key at 3 belongs to the second removal.
    EXPECT_EQ(snapshots(), before + 2);
    EXPECT_FALSE(lane->isDragging());
    // Accepts a removal that reports no edit at all, but not one that leaves an edit begun without
    // its end.
    EXPECT_TRUE(listener.journal.empty() || listener.journal.back() == "end");
}

TEST_F(KeyFrameLaneTest, DrawsCellsByLevelsAndKeysAtTheirOffsetsInTheCategoryColours)
{
    setKeys({{3, 0.2f}, {4, 1.0f}, {5, 0.5f}, {16, 0.6f}});
    plugin->getSlot(0).allocNewFX(13, false);  // Reverb
    ASSERT_EQ(plugin->getSlot(0).getEffect()->type, 13);
    // Emptied after the effect is loaded, so the counts below come from a single repaint.
    drawLog().clear();
    window.repaintAll();
    const auto cells = drawLog().bitmapDraws("Main Vedorave Sonogram Reverb.png");
    const auto marks = drawLog().bitmapDraws("Main Vedorave KEY Reverb.png");
    // Steps 3 to 15 draw a cell (adjacent keys included); 16 only its key; 0 to 2 nothing.
    ASSERT_EQ(cells.size(), 13u);
    EXPECT_EQ(cells[0].rect, lane->cellRect(3));
    // The strip holds 17 pixel high frames, indexed by 16 * next level + own level. A level is the
    // value times 15.9, cut to a whole number: 0.2 gives 3 and 1.0 gives 15, so the frame is 16 *
    // 15 + 3 = 243.
    EXPECT_EQ(cells[0].offset, CPoint(0, 17 * (16 * 15 + 3)));  // 0.2 -> level 3, next 1.0 -> 15
    EXPECT_EQ(cells[1].rect, lane->cellRect(4));
    // 0.5 x 15.9 = 7.95: level 7 (sixteen even bands would put it at 8).
    EXPECT_EQ(cells[1].offset, CPoint(0, 17 * (16 * 7 + 15)));
    EXPECT_EQ(cells[12].rect, lane->cellRect(15));
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0].rect, lane->keyRect(3));
    EXPECT_EQ(marks[1].rect, lane->keyRect(4));
    EXPECT_EQ(marks[2].rect, lane->keyRect(5));
    EXPECT_EQ(marks[3].rect, lane->keyRect(16));
    EXPECT_EQ(marks[3].offset, CPoint(0, 0));

    // Types of the families pick theirs; a type without one takes the Delay pair.
    const struct {
        int type;
        const char* cells;
    } kinds[] = {{23, "Main Vedorave Sonogram Amp.png"},
                 {4, "Main Vedorave Sonogram Dj.png"},
                 {20, "Main Vedorave Sonogram Delay.png"},
                 {6, "Main Vedorave Sonogram Delay.png"}};
    for (const auto& k : kinds) {
        RecordingFactory::made.clear();
        // The factory must be in place before allocNewFX, which makes the effect through it. The
        // lane itself is told nothing: its keys stay, so there are 13 cells again, and the images
        // must follow the slot's current effect.
        plugin->getSlot(0).setEffectFactory(&RecordingFactory::make);
        plugin->getSlot(0).allocNewFX(static_cast<unsigned int>(k.type), false);
        ASSERT_EQ(plugin->getSlot(0).getEffect()->type, k.type);
        drawLog().clear();
        window.repaintAll();
        EXPECT_EQ(drawLog().bitmapDraws(k.cells).size(), 13u) << k.type;
    }
}

TEST_F(KeyFrameLaneTest, ACellIndexBeyondTheStripIsClampedToItsLastFrame)
{
    setKeys({{0, 1.0f}, {1, 1.0f}});
    // No recalculation follows, so the value reaches drawing as it is. 7.0 * 15.9 cuts to level
    // 111, and 16 * 111 + 15 = 1791 lies far past the last of 256 frames, 255.
    keys().steps[1].value = 7.0f;  // written from outside, far out of range
    drawLog().clear();
    window.repaintAll();
    const auto cells = drawLog().bitmapDraws("Main Vedorave Sonogram Looper.png");
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0].offset, CPoint(0, 17 * 255));
}

TEST_F(KeyFrameLaneTest, KeysRecordedWhileAKnobMovesAppearThroughTheChangedFlag)
{
    plugin->setVedoravePanelShown(true);
    plugin->setParameter(OTUniClient::kVedorave, 0.5f);
    // This tick works off what the set-up left to paint, so the next one, with the log emptied,
    // shows that an idle lane draws nothing.
    window.tick();
    drawLog().clear();
    window.tick();
    EXPECT_TRUE(drawLog().bitmapDraws("Main Vedorave KEY Looper.png").empty());

    // The fader at 0.5 stands at step 8 of 16, so the knob's movement is recorded as a key there.
    plugin->setParameter(0, 0.7f);  // the slot knob moves with the fader at the middle
    ASSERT_TRUE(keys().changed);
    ASSERT_TRUE(keys().steps[8].key);
    window.tick();
    // The tick consumes the flag and repaints in one go. A flag left set would repaint the lane on
    // each tick.
    EXPECT_FALSE(keys().changed);
    const auto marks = drawLog().bitmapDraws("Main Vedorave KEY Looper.png");
    ASSERT_FALSE(marks.empty());
    bool atStep8 = false;
    // Searches the marks instead of taking the first, because a key at another step may be drawn
    // before step 8.
    for (const auto& m : marks)
        atStep8 = atStep8 || m.rect == lane->keyRect(8);
    EXPECT_TRUE(atStep8);
}

TEST_F(KeyFrameLaneTest, UpdateComparesWithoutAllocating)
{
    // Paints what is pending, so that the first round, with the flag unset, starts from a lane
    // that is not dirty.
    window.tick();
    for (bool changed : {false, true}) {
        keys().changed = changed;
        alloc_guard::reset();
        {
            // The guard covers the update call alone and ends before the checks, whose own
            // allocations must not count.
            alloc_guard::Scope guard;
            lane->update(nullptr);
        }
        EXPECT_EQ(alloc_guard::count(), 0u) << changed;
        EXPECT_EQ(lane->isDirty(), changed);
        EXPECT_FALSE(keys().changed);
        // Paints the lane again, so a dirty mark does not carry over into a following round.
        window.tick();
    }
}

TEST_F(KeyFrameLaneTest, RenderedPanelOfEightLanesWithKeys)
{
    // The panel's background and its eight lanes, one effect family per slot.
    const CRect panel(14, 93, 243, 500);
    auto* background = new OTBackgroundImage(panel, nullptr, 8824, frame(), editor->getBmp(1092));
    frame()->addView(background);
    // The fixture's lane stands exactly where lane 0 goes and has the same tag, so it is removed
    // first. The frame destroys it, and the pointer is cleared so it cannot be used again.
    frame()->removeView(lane, true);
    lane = nullptr;
    const int types[OTUniClient::kNumSlots] = {23, 20, 4, 24, 1, 14, 13, 8};
    std::vector<KeyFrameHandlerView*> lanes;
    for (int s = 0; s < OTUniClient::kNumSlots; ++s) {
        plugin->getSlot(s).allocNewFX(static_cast<unsigned int>(types[s]), false);
        KeyFrameHandler& k = plugin->getKeyFrames(s);
        k.clear();
        // The four keys vary by slot but never meet: step 0, then 4 to 6, then 10, then 15 or 16.
        // Slot 7 gets 0.7 at 0, 0.3 at 5, 0.3 at 10 and 0.95 at 15, so the values stay within 0
        // and 1.
        for (const auto& [step, value] : std::vector<std::pair<int, float>>{
                 {0, 0.1f * s}, {4 + s % 3, 1.0f - 0.1f * s}, {10, 0.3f}, {16 - s % 2, 0.6f + 0.05f * s}}) {
            k.steps[step].key = true;
            k.steps[step].value = value;
        }
        k.calculateValues();
        // Slot 0 gives 76, 152, 94, 439, the fixture's own lane rectangle. Lanes are 18 pixels
        // wide at a pitch of 19, which leaves one pixel between neighbours.
        const CRect r(panel.left + 62 + 19 * s, panel.top + 59, panel.left + 80 + 19 * s, panel.top + 346);
        auto* view = new KeyFrameHandlerView(r, nullptr, 8801 + s, frame(), &k);
        view->setPlugin(plugin);
        view->setLane(s);
        frame()->addView(view);
        lanes.push_back(view);
    }
    window.repaintAll();
    const std::string png = ::testing::TempDir() + "vedorave_lanes.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;

    // A key mark and a cell of lane 0 are painted over the background; a step of lane 0 below
    // its first key is not.
    const CRect mark = lanes[0]->keyRect(4);
    // Cell 7 has no key of its own but lies between the keys at 4 and 10, so it is drawn from
    // calculated values.
    const CRect cell = lanes[0]->cellRect(7);
    const CColor keyPixel = window.pixel(static_cast<int>(mark.left + 9), static_cast<int>(mark.top + 7));
    const CColor cellPixel = window.pixel(static_cast<int>(cell.left + 3), static_cast<int>(cell.top + 8));
    // The reference pixel is at x = 19, left of the first lane at 76, where no lane paints.
    const CColor bare = window.pixel(static_cast<int>(panel.left + 5), static_cast<int>(panel.top + 200));
    EXPECT_NE(keyPixel, bare);
    EXPECT_NE(cellPixel, bare);
}

}  // namespace

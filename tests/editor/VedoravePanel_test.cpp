// The Vedorave panel: built hidden with the window, clear and randomize on release with one
// snapshot each, the fader line and its redraws, the lock picture following the plug-in's flag
// through undo, and the preset menu with and without its two folders.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "editor/MonsterView.h"
#include "editor/VedoraveFader.h"
#include "engine/KeyFrameHandler.h"
#include "engine/OTCommandBase.h"
#include "engine/UndoManager.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

// Exercises the Vedorave panel through a real editor window and reads the outcome from the
// plug-in's key frames, parameters and undo history, or from the draw log and the pixels. SetUp
// opens the window and fetches the panel, which is still hidden; tests that use the mouse on it
// first click its button. Others skip the mouse and call report, which hands a control's value
// straight to the panel. Key frames written directly into the plug-in prepare a lane without
// adding an undo record, so the counts that follow belong to the gestures alone.
class VedoravePanelTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        panel = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
        ASSERT_NE(panel, nullptr);
    }
    // The base fixture is taken down first, and the folders are deleted only after that, so they
    // still exist while it closes.
    void TearDown() override
    {
        EditorFixture::TearDown();
        for (const std::string& dir : made)
            std::filesystem::remove_all(dir);
    }
    // Plays the part of a control that has just changed: the value is set first because
    // valueChanged gets only the control and must read the value from it. For a button, 1 stands
    // for the press and 0 for the release. An unknown tag ends this helper only, not the test that
    // called it.
    void report(long tag, float value)
    {
        OTControl* c = panel->getControlByTag(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        panel->valueChanged(c);
    }
    std::size_t records() const { return plugin->getUndoManager().getCount(); }
    OTControl* mainControl(long tag) const
    {
        for (OTControl* c : editor->getMainControls())
            if (c->getTag() == tag)
                return c;
        return nullptr;
    }
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // Looks at the key flags alone, so it gives the right answer even where calculateValues has
    // not run since a flag was set.
    bool anyKey(int lane) const
    {
        for (const KeyFrameStep& s : plugin->getKeyFrames(lane).steps)
            if (s.key)
                return true;
        return false;
    }
    // Gives two numbers for each step, the value and then 1 or 0 for its key. A key of 0.25
    // becomes 0.25, 1, so a comparison also notices a key that came or went while the value stayed
    // the same.
    std::vector<float> laneValues(int lane) const
    {
        std::vector<float> v;
        for (const KeyFrameStep& s : plugin->getKeyFrames(lane).steps) {
            v.push_back(s.value);
            v.push_back(s.key ? 1.0f : 0.0f);
        }
        return v;
    }
    // Joins the lanes in order into one list, so a single comparison shows whether an undo gave
    // back all of them.
    std::vector<float> lanes() const
    {
        std::vector<float> v;
        for (int i = 0; i < MonsterView::kLanes; ++i) {
            const std::vector<float> lane = laneValues(i);
            v.insert(v.end(), lane.begin(), lane.end());
        }
        return v;
    }
    std::vector<std::string> menuTexts() { return EditorFixture::menuTexts(panel->getPresetMenu()); }
    // Makes a folder under the test directory holding one small file, and notes it for removal in
    // TearDown. The process id in the name keeps test processes that run at the same time out of
    // each other's folders.
    std::string folderWith(const char* name, const char* file)
    {
        const std::string dir = ::testing::TempDir() + "vedorave_" + name + "_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        made.push_back(dir);
        std::ofstream(dir + "/" + file) << "x";
        return dir;
    }

    // Fetched from the editor in SetUp and never deleted here.
    MonsterView* panel = nullptr;
    std::vector<std::string> made;  // the folders folderWith made, removed at the end
};

TEST_F(VedoravePanelTest, BuiltHiddenAfterTheEffectPage)
{
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getTag(), 10063);
    const CRect r = panel->getViewSize();
    // The panel is 229 wide and 407 high. Its corner at (14, 93) is the offset to add to a place
    // on the panel to get window coordinates.
    EXPECT_EQ(r, CRect(14, 93, 243, 500));

    // Open, the preset arrows stand 17 by 17 at (56, 22) and (200, 22) on the panel.
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    // Emptied right before the repaint, so the log holds the draws of that one full picture and
    // none from the opening.
    drawLog().clear();
    window.repaintAll();
    for (const auto& [image, place] : {std::pair{"Main BTN Preset Previous.png", CRect(70, 115, 87, 132)},
                                       std::pair{"Main BTN Preset Next.png", CRect(214, 115, 231, 132)}}) {
        // The main page's own preset arrows share the picture.
        const auto draws = drawLog().bitmapDraws(image);
        EXPECT_TRUE(std::any_of(draws.begin(), draws.end(), [&](const auto& d) { return d.rect == place; })) << image;
    }
}

// The open panel at (14, 93): every button drawn where its place on the panel puts it, and
// clickable over the area widened around it.
TEST_F(VedoravePanelTest, ButtonsStandInTheirPlacesWithTheirWidenedClickAreas)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    // The panel ends at x = 243, so this takes the pointer well off it.
    window.mouseMoved(CPoint(700, 20), 0);
    ASSERT_TRUE(panel->isVisible());
    // Clear all at (26, 372) and randomize all at (26, 355), 18 by 16; lane i's pair 19 i
    // further right from x = 61. They show their picture only under the pointer.
    struct Place { long tag; CRect at; };
    // Window places are panel places plus (14, 93): clear all is at 14 + 26 = 40 and 93 + 372 =
    // 465. For the last lane, i = 7, the pair starts at 75 + 133 = 208, which is the left edge
    // expected for tag 8816 further down.
    std::vector<Place> places = {{8818, CRect(40, 465, 58, 481)}, {2000000, CRect(40, 448, 58, 464)}};
    for (long i = 0; i < 8; ++i) {
        places.push_back({8809 + i, CRect(75 + 19 * i, 465, 93 + 19 * i, 481)});
        places.push_back({2000001 + i, CRect(75 + 19 * i, 448, 93 + 19 * i, 464)});
    }
    for (const Place& p : places)
        EXPECT_EQ(panel->getControlByTag(p.tag)->getViewSize(), p.at) << p.tag;
    for (const CRect& r : rectsDrawnFrom("Main Vedorave BTN Lock.png"))
        EXPECT_EQ(r, CRect(35, 111, 63, 139));
    // The lanes are 18 wide at a pitch of 19, which leaves one free pixel column between
    // neighbours.
    for (long i = 0; i < 8; ++i)
        EXPECT_EQ(panel->getControlByTag(8801 + i)->getViewSize(),
                  CRect(76 + 19 * i, 152, 94 + 19 * i, 439)) << "lane " << i;
    EXPECT_EQ(panel->getControlByTag(8)->getViewSize(), CRect(25, 145, 73, 452));

    struct Area { long tag; CRect clickable; };
    const Area areas[] = {
        {8818, CRect(25, 465, 73, 481)},  // 15 more on either side
        {2000000, CRect(35, 448, 63, 464)},  // 5 more on either side
        {8819, CRect(30, 108, 68, 142)},  // 5 across, 3 up and down
        {8821, CRect(68, 111, 89, 136)},  // 2 across, 4 up and down
        {8822, CRect(212, 111, 233, 136)},
        {8820, CRect(89, 111, 216, 139)},  // 4 up and down
        {8816, CRect(208, 465, 226, 481)},  // not widened
    };
    // The mouseable area is a rectangle of its own beside the view size checked above. Clear all
    // is drawn from 40 to 58 but takes clicks from 40 - 15 = 25 to 58 + 15 = 73.
    for (const Area& a : areas)
        EXPECT_EQ(panel->getControlByTag(a.tag)->getMouseableArea(), a.clickable) << a.tag;
    // A click on the widened edge of clear all clears; one pixel further left nothing does.
    for (const long x : {24L, 25L}) {
        // The key is set anew on each pass, so the click at 25 has something to clear whatever the
        // click at 24 did. The left edge itself belongs to the area, therefore 25 clears and 24
        // does not.
        plugin->getKeyFrames(2).steps[4].key = true;
        window.mouseDown(CPoint(x, 473), VSTGUI::kLButton);
        window.mouseUp(CPoint(x, 473), VSTGUI::kLButton);
        EXPECT_EQ(anyKey(2), x == 24) << x;
    }
}

// The panel at (14, 93) holds its preset field at (75, 22), i.e. at 89, 115 in the window: the
// list opens 14 pixels left of the field and 22 below its top.
TEST_F(VedoravePanelTest, ThePresetListOpensFourteenPixelsLeftOfItsField)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->getPresetMenu()->getViewSize(), CRect(89, 115, 216, 135));
    // The expected corner is (75, 137), two pixels below the field's bottom edge at 135.
    const CPoint corner = openedListCorner(panel->getPresetMenu(), CRect(0, 136, 739, 511));
    EXPECT_EQ(corner.x, 89 - 14);
    EXPECT_EQ(corner.y, 115 + 22);
}

TEST_F(VedoravePanelTest, ClearAndRandomizeActOnReleaseWithOneSnapshotThatUndoesAllLanes)
{
    const std::vector<float> start = lanes();
    // The press alone must leave both the history and the lanes untouched; the same tag with 0
    // then does the work.
    report(OTUniClient::kVedoraveTriggerBase, 1.0f);
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(lanes(), start);
    report(OTUniClient::kVedoraveTriggerBase, 0.0f);
    ASSERT_EQ(records(), 1u);
    EXPECT_NE(lanes(), start);
    // No press is reported before this one: the panel acts on the value 0 by itself and does not
    // ask for an earlier 1.
    report(OTUniClient::vedoraveLaneTrigger(5), 0.0f);
    ASSERT_EQ(records(), 2u);
    // This key goes in behind the undo manager's back, so the count stays at 2. The release that
    // clears lane 3 makes it 3, and clear all makes it 4.
    plugin->getKeyFrames(3).steps[0].key = true;
    plugin->getKeyFrames(3).steps[0].value = 0.25f;
    plugin->getKeyFrames(3).calculateValues();
    report(MonsterView::kClearLane + 3, 1.0f);
    EXPECT_TRUE(anyKey(3));
    report(MonsterView::kClearLane + 3, 0.0f);
    EXPECT_FALSE(anyKey(3));
    // Clearing must also refresh the handler's own noKeys flag, not just the flags of the steps.
    EXPECT_TRUE(plugin->getKeyFrames(3).noKeys);
    const std::vector<float> beforeClear = lanes();
    report(MonsterView::kClearAll, 0.0f);
    ASSERT_EQ(records(), 4u);
    // Commands are counted from 0, so index 3 is the fourth record, the one from clear all.
    EXPECT_STREQ(plugin->getUndoManager().getCommand(3)->getName(), "Vedorave");
    for (int i = 0; i < MonsterView::kLanes; ++i)
        EXPECT_FALSE(anyKey(i)) << i;
    // One undo has to be enough for all lanes. The state it is compared with already has lane 3
    // empty, so that earlier clear must stay in force.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(lanes(), beforeClear);
}

// Every clear and randomize button of the open panel, pressed and released with the mouse: the
// press changes nothing, the release acts on its own lane (or on all) and leaves one undo step.
TEST_F(VedoravePanelTest, EveryClearAndRandomizeButtonActsOnItsRelease)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    struct Button {
        long tag;
        int lane;  // -1: every lane
        bool clears;
    };
    // The two buttons for all lanes carry lane -1; the loop below adds a randomize and a clear
    // button for each single lane.
    std::vector<Button> buttons = {{OTUniClient::kVedoraveTriggerBase, -1, false}, {MonsterView::kClearAll, -1, true}};
    for (int lane = 0; lane < MonsterView::kLanes; ++lane) {
        buttons.push_back({OTUniClient::vedoraveLaneTrigger(lane), lane, false});
        buttons.push_back({MonsterView::kClearLane + lane, lane, true});
    }
    UndoManager& history = plugin->getUndoManager();
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.tag);
        // The lanes are refilled before each button, since the one before may have emptied or
        // randomized them. Each lane gets one key on the step of its own number, so lane 2 holds
        // 0.3 on step 2. That way a clear has something to remove, and no two lanes hold the same
        // contents.
        for (int lane = 0; lane < MonsterView::kLanes; ++lane) {
            KeyFrameHandler& k = plugin->getKeyFrames(lane);
            k.clear();
            k.steps[lane].key = true;
            k.steps[lane].value = 0.1f * static_cast<float>(lane + 1);
            k.calculateValues();
        }
        std::vector<std::vector<float>> before;
        for (int lane = 0; lane < MonsterView::kLanes; ++lane)
            before.push_back(laneValues(lane));
        // Read anew for each button, so the check counts the one step this click adds and not
        // those of the earlier buttons.
        const uint64_t done = history.getPosition();
        OTControl* button = panel->getControlByTag(b.tag);
        ASSERT_NE(button, nullptr);
        const CPoint at = centre(button->getMouseableArea());
        window.mouseDown(at, VSTGUI::kLButton);
        for (int lane = 0; lane < MonsterView::kLanes; ++lane)
            EXPECT_EQ(laneValues(lane), before[static_cast<std::size_t>(lane)]) << "pressed, lane " << lane;
        EXPECT_EQ(history.getPosition(), done) << "pressed";
        window.mouseUp(at, VSTGUI::kLButton);
        for (int lane = 0; lane < MonsterView::kLanes; ++lane) {
            // A negative lane acts on all of them. For a single lane the others must match their
            // earlier values exactly, which catches a button wired to its neighbour.
            const bool acted = b.lane < 0 || b.lane == lane;
            if (!acted)
                EXPECT_EQ(laneValues(lane), before[static_cast<std::size_t>(lane)]) << "released, lane " << lane;
            else if (b.clears)
                EXPECT_FALSE(anyKey(lane)) << "released, lane " << lane;
            else
                EXPECT_NE(laneValues(lane), before[static_cast<std::size_t>(lane)]) << "released, lane " << lane;
        }
        EXPECT_EQ(history.getPosition(), done + 1) << "released";
    }
}

// The panel opened with its button as a person does: each gesture on a lane is one undo step.
TEST_F(VedoravePanelTest, EachGestureOnALaneOfTheOpenPanelIsOneUndoStep)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    OTControl* lane = panel->getControlByTag(MonsterView::kLane + 2);
    ASSERT_NE(lane, nullptr);
    const CRect& r = lane->getViewSize();
    // Gives the middle of a step's row. Rows are 17 pixels high and step 0 lies at the bottom, so
    // step 16 is 8 pixels below the lane's top and step 5 is 17 * 11 + 8 = 195 below it.
    auto at = [&](int step) { return CPoint(r.left + 9, r.top + 17 * (16 - step) + 8); };
    struct Gesture {
        const char* what;
        std::vector<std::pair<int, float>> keys;
        int press;
        long buttons;
        int moveTo;  // -1: no move
        std::vector<int> keysAfter;
    };
    // A press on an empty lane leaves two keys, one on the pressed step and one on step 0. The
    // drag takes the key from 9 to 12 while the one on 3 stays, and the right click removes just
    // the key it hits.
    const Gesture gestures[] = {
        {"press on an empty lane", {}, 5, VSTGUI::kLButton, -1, {0, 5}},
        {"drag of a key", {{3, 0.2f}, {9, 0.7f}}, 9, VSTGUI::kLButton, 12, {3, 12}},
        {"right click on a key", {{3, 0.2f}, {9, 0.7f}, {14, 0.4f}}, 14, VSTGUI::kRButton, -1, {3, 9}},
    };
    for (const Gesture& g : gestures) {
        KeyFrameHandler& k = plugin->getKeyFrames(2);
        k.clear();
        for (const auto& [step, value] : g.keys) {
            k.steps[step].key = true;
            k.steps[step].value = value;
        }
        k.calculateValues();
        const std::vector<float> before = lanes();
        UndoManager& history = plugin->getUndoManager();
        const uint64_t done = history.getPosition();
        window.mouseDown(at(g.press), g.buttons);
        // Moves one row at a time in either direction. From 9 to 12 the pointer passes 10, 11 and
        // 12, and all those moves together must still make a single undo step.
        if (g.moveTo >= 0)
            for (int step = g.press; step != g.moveTo; step += g.moveTo > g.press ? 1 : -1)
                window.mouseMoved(at(step + (g.moveTo > g.press ? 1 : -1)), g.buttons);
        window.mouseUp(at(g.moveTo >= 0 ? g.moveTo : g.press), g.buttons);
        std::vector<int> keys;
        for (int s = 0; s < KeyFrameHandler::kNumSteps; ++s)
            if (k.steps[s].key)
                keys.push_back(s);
        EXPECT_EQ(keys, g.keysAfter) << g.what;
        // Checked with ASSERT because the next line uses the old position as the index of the new
        // command, which exists only if the position has gone up by one.
        ASSERT_EQ(history.getPosition(), done + 1) << g.what;
        EXPECT_STREQ(history.getCommand(done)->getName(), "Vedorave") << g.what;
        // Undoing also takes the history back to where this gesture began, so the next gesture
        // starts from the same position.
        ASSERT_TRUE(history.undo(plugin)) << g.what;
        EXPECT_EQ(history.getPosition(), done) << g.what;
        EXPECT_EQ(lanes(), before) << g.what;
    }
}

// A nudge of the fader over empty lanes zeroes every knob (an empty lane gives 0), whatever the
// gesture (a drag of the handle, a click on the track, a turn of the wheel); the page's undo brings
// the knobs back with the fader, and redo moves them again.
TEST_F(VedoravePanelTest, UndoOfAFaderNudgeOverEmptyLanesBringsTheKnobsBack)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    window.tick();
    auto* fader = dynamic_cast<VedoraveFader*>(panel->getControlByTag(OTUniClient::kVedorave));
    ASSERT_NE(fader, nullptr);
    OTControl* undo = mainControl(OTUniClientEditor::kTagUndo);
    OTControl* redo = mainControl(OTUniClientEditor::kTagRedo);
    ASSERT_TRUE(undo && redo);
    auto click = [&](const CRect& area) {
        window.mouseDown(centre(area), VSTGUI::kLButton);
        window.mouseUp(centre(area), VSTGUI::kLButton);
    };
    enum class Gesture { Drag, TrackClick, Wheel };
    const struct {
        const char* what;
        Gesture gesture;
    } gestures[] = {{"a drag of the handle", Gesture::Drag},
                    {"a click on the track", Gesture::TrackClick},
                    {"a turn of the wheel", Gesture::Wheel}};
    // None of these is 0 and no two are equal, so a knob set to 0 shows, and so does one that gets
    // another slot's value back.
    const float knobs[MonsterView::kLanes] = {0.9f, 0.1f, 0.35f, 0.6f, 0.75f, 0.2f, 0.5f, 0.05f};
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        // The fader is set before the knobs, because moving it over empty lanes writes 0 to them
        // and would wipe values set earlier.
        plugin->setParameter(OTUniClient::kVedorave, 0.0f);
        for (int s = 0; s < MonsterView::kLanes; ++s)
            plugin->setParameter(s, knobs[s]);
        window.tick();
        const float start = plugin->getParameter(OTUniClient::kVedorave);
        // Taken from the position the fader has now, since the handle travels with the value.
        const CPoint grab = centre(fader->handleRect(start));
        switch (g.gesture) {
        case Gesture::Drag:
            // Four moves of 10 pixels, 40 in all, each upwards because a smaller y means a higher
            // value.
            window.mouseDown(grab, VSTGUI::kLButton);
            for (int k = 1; k <= 4; ++k)
                window.mouseMoved(CPoint(grab.x, grab.y - 10 * k), VSTGUI::kLButton);
            window.mouseUp(CPoint(grab.x, grab.y - 40), VSTGUI::kLButton);
            break;
        case Gesture::TrackClick:
            // The press lands 120 pixels above the centre of the handle and is released at the
            // same point, so no move is involved.
            window.mouseDown(CPoint(grab.x, grab.y - 120), VSTGUI::kLButton);
            window.mouseUp(CPoint(grab.x, grab.y - 120), VSTGUI::kLButton);
            break;
        case Gesture::Wheel:
            window.wheel(grab, 1.0f, 0);
            break;
        }
        const float moved = plugin->getParameter(OTUniClient::kVedorave);
        // Without this the undo below could pass simply because the fader had never moved.
        ASSERT_GT(moved, start);
        for (int s = 0; s < MonsterView::kLanes; ++s)
            ASSERT_EQ(plugin->getParameter(s), 0.0f) << s;

        // The page's own button is clicked instead of calling the undo manager, so the way from
        // the button to the history is tested too.
        click(undo->getMouseableArea());
        // Compared exactly: undo has to bring back the stored value, not one worked out again from
        // a pixel position.
        EXPECT_EQ(plugin->getParameter(OTUniClient::kVedorave), start);
        for (int s = 0; s < MonsterView::kLanes; ++s)
            EXPECT_EQ(plugin->getParameter(s), knobs[s]) << s;
        // Giving the knobs back changes them, and that change must not be taken for a knob
        // movement to record in the lanes.
        for (int s = 0; s < MonsterView::kLanes; ++s)
            EXPECT_FALSE(anyKey(s)) << "undo records no key frame, lane " << s;
        click(redo->getMouseableArea());
        EXPECT_EQ(plugin->getParameter(OTUniClient::kVedorave), moved);
        for (int s = 0; s < MonsterView::kLanes; ++s)
            EXPECT_EQ(plugin->getParameter(s), 0.0f) << s;
    }
}

// Every lane draws in the colours of its slot's effect family.
TEST_F(VedoravePanelTest, EachLaneOfTheOpenPanelWearsItsSlotsColours)
{
    // Slot 1 gets the Levelizer (Amp), slot 2 the Reverb, from the effect menu's positions.
    ASSERT_TRUE(editor->changeEffect(0, 10));
    ASSERT_TRUE(editor->changeEffect(1, 6));
    ASSERT_EQ(plugin->getSlot(0).getEffect()->type, FX_LEVELIZER);
    ASSERT_EQ(plugin->getSlot(1).getEffect()->type, FX_REVERB);
    for (int i = 0; i < MonsterView::kLanes; ++i) {
        // Lanes 0 and 1 get keys on steps 1, 6 and 12; the others are left empty, so the first two
        // are the ones with keys to draw. The middle key is 0.9 in lane 0 and 0.5 in lane 1, which
        // gives the two lanes different curves.
        KeyFrameHandler& k = plugin->getKeyFrames(i);
        k.clear();
        if (i < 2)
            for (const auto& [step, value] : std::vector<std::pair<int, float>>{{1, 0.3f}, {6, 0.9f - 0.4f * i}, {12, 0.5f}}) {
                k.steps[step].key = true;
                k.steps[step].value = value;
            }
        k.calculateValues();
    }
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    window.tick();
    // Cleared after the tick, so that the counts below come from one full repaint. A partial
    // redraw left in the log would raise them.
    drawLog().clear();
    window.repaintAll();
    const std::string png = ::testing::TempDir() + "vedorave_panel_two_families.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;

    // There is one segment picture for each step between the outer keys, 12 - 1 = 11, and one key
    // picture for each of the 3 keys. The Delay pictures have no lane here and must not be drawn
    // at all.
    const struct {
        const char* image;
        int lane;
        std::size_t draws;
    } expected[] = {
        {"Main Vedorave Sonogram Amp.png", 0, 11},  // the segments from key 1 to key 12
        {"Main Vedorave KEY Amp.png", 0, 3},
        {"Main Vedorave Sonogram Reverb.png", 1, 11},
        {"Main Vedorave KEY Reverb.png", 1, 3},
        {"Main Vedorave Sonogram Delay.png", -1, 0},
        {"Main Vedorave KEY Delay.png", -1, 0},
    };
    for (const auto& e : expected) {
        const auto draws = drawLog().bitmapDraws(e.image);
        EXPECT_EQ(draws.size(), e.draws) << e.image;
        // Each draw must touch its own lane, so the two families cannot change places unnoticed.
        // Lane -1 gets an empty rectangle that is never compared as long as its expected count of
        // 0 holds.
        const CRect lane = e.lane < 0 ? CRect() : panel->getControlByTag(MonsterView::kLane + e.lane)->getViewSize();
        for (const auto& d : draws)
            EXPECT_TRUE(d.rect.rectOverlap(lane)) << e.image << " drawn at " << d.rect.left << ", " << d.rect.top;
    }
}

TEST_F(VedoravePanelTest, FaderLineRisesOverItsTravelAndAnUnchangedValueDoesNotRedraw)
{
    panel->setVisible(true);
    plugin->setParameter(OTUniClient::kVedorave, 0.0f);
    // At fader 0 the line reaches from x = 73 to 228 and its top is at 430. At 1 it stands 272
    // higher, at 158.
    const CRect low = panel->lineRect();
    EXPECT_EQ(low.left, 14 + 59);
    EXPECT_EQ(low.right, 14 + 214);
    EXPECT_EQ(low.top, 500 - 70);
    EXPECT_EQ(low.height(), 3);
    report(OTUniClient::kVedorave, 1.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(OTUniClient::kVedorave), 1.0f);
    EXPECT_EQ(panel->lineRect().top, low.top - 272);
    // The first update lets the panel take in the new value. Only then are the dirty flags
    // cleared, so if the second update sets one again, it did so for a value that had not changed.
    panel->update(nullptr);
    panel->setAllDirty(false);
    panel->setDirty(false);
    panel->update(nullptr);
    EXPECT_FALSE(panel->isDirty());

    // The parameter changes without passing through the panel's controls, so update has to notice
    // it by comparing.
    plugin->setParameter(OTUniClient::kVedorave, 0.5f);
    panel->update(nullptr);
    EXPECT_TRUE(panel->isDirty());
}

// The fader line is drawn once over what lies under it, whether the whole panel is drawn or only
// the lanes an undo of CLR ALL and its redo give back: after both, the panel looks as it did
// right after CLR ALL, and as a full repaint draws it.
TEST_F(VedoravePanelTest, FaderLineLooksTheSameAfterClearAllIsUndoneAndRedone)
{
    // The pointer leaves the window after each click, so that no button stays lit under it.
    auto click = [&](const CRect& area) {
        window.mouseDown(centre(area), VSTGUI::kLButton);
        window.mouseUp(centre(area), VSTGUI::kLButton);
        window.mouseLeft();
        window.tick(2);
    };
    // The panel's pixels row by row, and where two such pictures first differ ("" where nowhere).
    const CRect area = panel->getViewSize();
    auto picture = [&] { return pixelsOf(area); };
    // Turns an index into window coordinates, so that a failure names the pixel. The panel is 229
    // wide, so index 230 is column 1 of row 1, reported as "15,94".
    auto firstDifference = [&](const std::vector<VSTGUI::CColor>& a, const std::vector<VSTGUI::CColor>& b) {
        const long width = area.right - area.left;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (!(a[i] == b[i]))
                return std::to_string(area.left + static_cast<long>(i) % width) + "," +
                       std::to_string(area.top + static_cast<long>(i) / width);
        return std::string();
    };
    // These keys are written before the panel opens and leave no undo record, so the page's undo
    // further down meets the clear and does not take the keys away.
    for (int lane = 0; lane < 3; ++lane) {
        KeyFrameHandler& k = plugin->getKeyFrames(lane);
        k.steps[2].key = true;
        k.steps[2].value = 0.3f;
        k.steps[10].key = true;
        k.steps[10].value = 0.8f;
        k.calculateValues();
    }
    click(editor->getVedoraveButton()->getMouseableArea());
    ASSERT_TRUE(panel->isVisible());
    auto* fader = dynamic_cast<VedoraveFader*>(panel->getControlByTag(OTUniClient::kVedorave));
    ASSERT_NE(fader, nullptr);
    OTControl* undo = mainControl(OTUniClientEditor::kTagUndo);
    OTControl* redo = mainControl(OTUniClientEditor::kTagRedo);
    ASSERT_TRUE(undo && redo);
    // The grab point assumes a fader that still stands at 0, as nothing before this has moved it.
    const CPoint grab = centre(fader->handleRect(0.0f));
    window.mouseDown(grab, VSTGUI::kLButton);
    // One move goes halfway and the release lands 140 pixels up, which brings the line in among
    // the lanes.
    window.mouseMoved(CPoint(grab.x, grab.y - 70), VSTGUI::kLButton);
    window.mouseUp(CPoint(grab.x, grab.y - 140), VSTGUI::kLButton);
    window.mouseLeft();
    window.tick(2);
    const float position = plugin->getParameter(OTUniClient::kVedorave);
    ASSERT_GT(position, 0.0f);

    click(panel->getControlByTag(MonsterView::kClearAll)->getMouseableArea());
    ASSERT_FALSE(anyKey(0));
    // Taken with the fader away from 0, so the line crosses the lanes that the undo and the redo
    // draw again.
    const std::vector<VSTGUI::CColor> cleared = picture();
    click(undo->getMouseableArea());
    ASSERT_TRUE(anyKey(0));
    click(redo->getMouseableArea());
    ASSERT_FALSE(anyKey(0));
    // Taken before the full repaint, since it has to show what the partial redraws left on the
    // screen. A full repaint first would cover up a line drawn twice or erased in places.
    const std::vector<VSTGUI::CColor> redone = picture();
    EXPECT_EQ(plugin->getParameter(OTUniClient::kVedorave), position);
    EXPECT_EQ(firstDifference(cleared, redone), "") << "the line stands at " << panel->lineRect().top;
    // The second check needs this order: the picture kept from the partial redraws is now held
    // against one drawn from scratch.
    window.repaintAll();
    EXPECT_EQ(firstDifference(picture(), redone), "");
}

TEST_F(VedoravePanelTest, LockPictureFollowsTheFlagThroughUndo)
{
    panel->setVisible(true);
    OTControl* lock = panel->getControlByTag(MonsterView::kLock);
    report(MonsterView::kLock, 1.0f);
    EXPECT_TRUE(plugin->options.vedoraveLock.load());
    // Takes back the lock's own record. The flag changes at once, while the button follows with
    // the next update.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_FALSE(plugin->options.vedoraveLock.load());
    panel->update(nullptr);
    EXPECT_EQ(lock->getValue(), 0.0f);
    // Here the flag is set without any command or control, so the button can learn of it only from
    // the plug-in in update.
    plugin->options.vedoraveLock.store(true);
    panel->update(nullptr);
    EXPECT_EQ(lock->getValue(), 1.0f);
}

// The panel's Save suggests the file of the name the panel shows: "Default" at first, then the
// name the last save gave the Vedorave.
TEST_F(VedoravePanelTest, SaveSuggestsTheNameThePanelShows)
{
    std::vector<std::string> suggested;
    const std::string folder = folderWith("named", "other.dic");
    // Answers in place of the file dialog: it notes the suggested name and always picks the same
    // file. The callback holds references to locals of this test, so it must be taken out again
    // before they go.
    OTFileChooser::setPanel([&](const OTFilePanelRequest& request, std::string& chosen) {
        suggested.push_back(request.defaultName);
        chosen = folder + "/Live Set.dic";
        return true;
    });
    // The value 0 picks the menu row that saves. The first save finds the name "Default"; the
    // second must find the one that the first left behind.
    report(MonsterView::kPresetMenu, 0.0f);
    EXPECT_EQ(plugin->getVedoraveName(), "Live Set");
    report(MonsterView::kPresetMenu, 0.0f);
    // The checks before this are EXPECTs, which do not leave the test on failure, so the callback
    // is removed in that case as well.
    OTFileChooser::setPanel(nullptr);
    EXPECT_EQ(suggested, (std::vector<std::string>{"Default.dic", "Live Set.dic"}));
    EXPECT_EQ(*panel->getPresetMenu()->displayText, "Live Set");
}

// CLR ALL leaves the Vedorave an instance starts with, and the field names it so; undo names
// the preset again with its lanes.
TEST_F(VedoravePanelTest, ClearAllNamesTheClearedVedoraveAndUndoNamesThePresetAgain)
{
    // One key in lane 1 is enough to tell the loaded preset from the cleared Vedorave later on.
    plugin->getKeyFrames(1).recordKey(4, 0.7f);
    const std::string file = folderWith("clear", "other.dic") + "/Live Set.dic";
    plugin->saveVedorave(file.c_str(), nullptr);
    // Loading the file gives the plug-in both the lanes and the name, which comes from the file
    // name without its ending.
    ASSERT_TRUE(plugin->loadVedorave(file.c_str(), nullptr));
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_EQ(*panel->getPresetMenu()->displayText, "Live Set");
    const CPoint clearAll = centre(panel->getControlByTag(MonsterView::kClearAll)->getMouseableArea());
    window.mouseDown(clearAll, VSTGUI::kLButton);
    window.mouseUp(clearAll, VSTGUI::kLButton);
    EXPECT_FALSE(anyKey(1));
    EXPECT_EQ(*panel->getPresetMenu()->displayText, "Default");
    // Neither an update nor a tick follows, so the field has to show the name again as soon as the
    // undo is done.
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_TRUE(anyKey(1));
    EXPECT_EQ(*panel->getPresetMenu()->displayText, "Live Set");
}

// The field's plate ends in its menu arrow: a long name is cut before it, so the arrow looks the
// same under any name.
TEST_F(VedoravePanelTest, ALongPresetNameStopsBeforeTheFieldsMenuArrow)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    const CRect field = panel->getPresetMenu()->getViewSize();
    // Reads a box at the right end of the field, 11 pixels wide and 3 in from top and bottom. For
    // a field 20 high that is 14 rows, or 154 pixels. Alpha is left out of the packed value.
    auto arrow = [&] {
        window.tick();
        window.repaintAll();
        std::vector<uint32_t> pixels;
        for (long y = field.top + 3; y < field.bottom - 3; ++y)
            for (long x = field.right - 12; x < field.right - 1; ++x) {
                const VSTGUI::CColor c = window.pixel(static_cast<int>(x), static_cast<int>(y));
                pixels.push_back(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
            }
        return pixels;
    };
    // Read before any preset is loaded, while the field still shows its short name, as the picture
    // to compare with.
    const std::vector<uint32_t> underDefault = arrow();
    const std::string file = folderWith("long", "other.dic") + "/Evening Set With Strings And Brass.dic";
    plugin->saveVedorave(file.c_str(), nullptr);
    ASSERT_TRUE(plugin->loadVedorave(file.c_str(), nullptr));
    const std::vector<uint32_t> underLong = arrow();
    const std::string png = ::testing::TempDir() + "vedorave_long_name.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;
    // The loop below reads both lists with the same index, so their lengths must agree first.
    ASSERT_EQ(underLong.size(), underDefault.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < underLong.size(); ++i)
        differing += underLong[i] != underDefault[i];
    EXPECT_EQ(differing, 0u) << "pixels of the arrow's box changed, of " << underLong.size();
}

TEST_F(VedoravePanelTest, PresetMenuKeepsItsFixedEntriesAndListsBothFoldersOnce)
{
    // The entries the menu has before a folder is set; the later counts are measured against this
    // list.
    const std::vector<std::string> fixed = menuTexts();
    ASSERT_FALSE(fixed.empty());
    OTRegistry store("Plexima", nullptr);
    const std::string user = folderWith("user", "Mine.dic");
    ASSERT_TRUE(store.setkeyvalue("vedoraveuserpath", user.c_str()));
    // The menu reads the stored paths when it scans, so each path has to be stored before the scan
    // that should list its folder.
    panel->scanPreset();
    const std::vector<std::string> userOnly = menuTexts();
    // One more entry only: the save folder has no path yet and must add nothing.
    EXPECT_EQ(userOnly.size(), fixed.size() + 1);
    const std::string save = folderWith("save", "Saved.dic");
    ASSERT_TRUE(store.setkeyvalue("vedoravesavepath", save.c_str()));
    // Scanned twice on purpose. Each scan has to replace the files found earlier, or "Mine" and
    // "Saved" would be listed more than once.
    panel->scanPreset();
    panel->scanPreset();
    const std::vector<std::string> both = menuTexts();
    EXPECT_EQ(both.size(), fixed.size() + 2);
    EXPECT_EQ(std::count(both.begin(), both.end(), "Mine"), 1);
    EXPECT_EQ(std::count(both.begin(), both.end(), "Saved"), 1);
    for (const std::string& f : fixed)
        EXPECT_NE(std::find(both.begin(), both.end(), f), both.end()) << f;
}

// A randomize button learned as a musician learns it: the panel opened with its button, a right
// click on the button of all lanes and a click on the menu's "Learn" row, then controller 21.
// The state saved then is taken by a fresh instance, where the controller randomizes all lanes.
TEST_F(VedoravePanelTest, ARandomizeButtonLearnedInThePanelIsSavedAndReadBack)
{
    window.mouseDown(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    window.mouseUp(centre(editor->getVedoraveButton()->getMouseableArea()), VSTGUI::kLButton);
    ASSERT_TRUE(panel->isVisible());
    OTControl* randomizeAll = panel->getControlByTag(OTUniClient::kVedoraveTriggerBase);
    ASSERT_NE(randomizeAll, nullptr);
    // The press alone opens the menu, so no release is sent before the row is looked up.
    window.mouseDown(centre(randomizeAll->getMouseableArea()), VSTGUI::kRButton);
    OTOptionMenu* learn = editor->getLearnMenu();
    ASSERT_TRUE(learn->isOpen);
    const int pitch = learn->rowPitch();
    // Aims at the middle of the "Learn" row, counted from the first visible one so that a scrolled
    // list works too. With a pitch of 16 and one row above it, the point lies 16 + 8 = 24 below
    // the top margin.
    const CPoint row(learn->listRect.left + learn->textIndent + 4,
                     learn->listRect.top + learn->topMargin +
                         (OTUniClientEditor::kLearnRow - learn->firstVisibleRow()) * pitch + pitch / 2);
    window.mouseMoved(row, 0);
    window.tick();
    window.mouseDown(row, VSTGUI::kLButton);
    window.mouseUp(row, VSTGUI::kLButton);
    ASSERT_EQ(plugin->getLearnTarget(), OTUniClient::kVedoraveTriggerBase);
    // A control change on the first MIDI channel for controller 21. It completes the learning, and
    // the target returns to -1, which means that nothing is waiting to be learned.
    sendMidi(0xB0, 21, 0);
    ASSERT_EQ(plugin->getLearnTarget(), -1);

    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data);
    // A copy of the bytes, so the second instance reads a state that no longer depends on the
    // first one's pointer.
    std::vector<char> saved(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    plugin->keepDefaultMapFile();
    // A separate instance without an editor window, so the controller has to work from the loaded
    // state alone.
    OTUniClient fresh(TestHost::callback, false);
    fresh.keepDefaultMapFile();
    ASSERT_EQ(fresh.setChunk(saved.data(), size), 1);
    // A step without a key is written as -1, which keeps it apart from a key whose value is 0.
    auto lanesOf = [](OTUniClient& p) {
        std::vector<float> v;
        for (int i = 0; i < MonsterView::kLanes; ++i)
            for (const KeyFrameStep& s : p.getKeyFrames(i).steps)
                v.push_back(s.key ? static_cast<float>(s.value) : -1.0f);
        return v;
    };
    // Each lane holds a key a random lane does not hold (an empty lane may well stay empty).
    for (int i = 0; i < MonsterView::kLanes; ++i)
        fresh.getKeyFrames(i).recordKey(5, 0.4f);
    const std::vector<float> before = lanesOf(fresh);
    // The same controller, sent to the new instance with the value 64; nothing has been learned
    // there by hand.
    sendMidiMessage(&fresh, 0xB0, 21, 64);
    const std::vector<float> after = lanesOf(fresh);
    for (int i = 0; i < MonsterView::kLanes; ++i) {
        // Cuts one lane out of the joined list: lane 2 starts at 2 * kNumSteps. Comparing lane by
        // lane makes sure that all of them were randomized, where one comparison of the whole list
        // would pass after a single change.
        const auto from = static_cast<long>(i) * KeyFrameHandler::kNumSteps;
        EXPECT_FALSE(std::equal(before.begin() + from, before.begin() + from + KeyFrameHandler::kNumSteps,
                                after.begin() + from))
            << "lane " << i << " was not randomized";
    }
}

}  // namespace

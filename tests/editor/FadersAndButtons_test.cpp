// Faders (grab or jump, track ends, pointer position, reset clicks), the slot knobs with their
// overlay rows, the stepped knob, the stateful and hover buttons, the three-position switch and
// the slot decorations, driven through the headless host and read from its draw log.

#include <gtest/gtest.h>

#include "OTLib/gui/OTKnob.h"
#include "editor/ActiveDrawer.h"
#include "editor/CasetteBackground.h"
#include "editor/ControlFixture.h"
#include "editor/DWFader.h"
#include "editor/GainFader.h"
#include "editor/IntegerKnob.h"
#include "editor/KnobVisualizer.h"
#include "editor/ModAmountSwitch.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "editor/VedoraveFader.h"
#include "OTLib/effects/FXType.h"

using control_test::ControlFixture;
using VSTGUI::kDoubleClick;
using VSTGUI::kLButton;
using VSTGUI::kRButton;

namespace {

// Runs the editor's small controls one at a time on a headless host and checks what they report,
// which host gestures they open and which part of their picture they draw. A typical test binds a
// control to a float, sets the listener's sink to that same float so that reports reach the
// control's source, then sends mouse or wheel events. Picture offsets are the main evidence for
// drawing, since a frame or row number times its height gives the y offset. Some controls take
// over a changed source only in their poll, so those tests tick the host before they look.
class FadersAndButtonsTest : public ControlFixture {
protected:
    float value = 0.5f;
};

TEST_F(FadersAndButtonsTest, VedoraveFaderGrabsNearTheHandleAndJumpsElsewhere)
{
    // Track from y = 24 to 296 (272 pixels) on a 307-pixel fader at y = 10.
    auto* f = place(new VedoraveFader(CRect(100, 10, 148, 317), &listener, 8, frame,
                                      bitmap("Main Vedorave FDR.png"), &value));
    // The sink closes the loop: what the fader reports becomes the value it reads back, which the
    // drags and wheel steps below build on.
    listener.sink = &value;
    struct Case {
        float start;
        long y;
        std::vector<float> pressReports;
    };
    // The pointed value is 1 - (y - 24) / 272, and a press within 0.05 of the current value grabs
    // the handle without a report. The last two cases start far from the end they point to, so
    // that they jump instead of grabbing.
    const Case cases[] = {
        {0.5f, 155, {}},                       // pointed 0.518: grabbed, nothing reported
        {0.5f, 150, {}},                       // pointed 0.537: within 0.05, grabbed
        {0.5f, 148, {}},                       // pointed 0.544: 0.044 off, still grabbed
        {0.5f, 146, {1.0f - 122.0f / 272.0f}}, // pointed 0.551: 0.051 off, jumps
        {0.5f, 145, {1.0f - 121.0f / 272.0f}}, // pointed 0.555: jumps
        {0.5f, 100, {1.0f - 76.0f / 272.0f}},  // jumps
        {0.2f, 5 + 10, {1.0f}},   // above the track top points to 1
        {0.8f, 300, {0.0f}},      // below the track bottom points to 0
    };
    for (const Case& c : cases) {
        value = c.start;
        listener.clear();
        host.mouseDown(CPoint(120, c.y), kLButton);
        EXPECT_EQ(listener.values.size(), c.pressReports.size()) << c.y;
        // The second bound keeps the loop inside the recorded list when the count check above has
        // failed, as EXPECT does not stop the test.
        for (size_t i = 0; i < c.pressReports.size() && i < listener.values.size(); ++i)
            EXPECT_NEAR(listener.values[i], c.pressReports[i], 1e-5) << c.y;
        host.mouseUp(CPoint(120, c.y), 0);
    }
    // A grabbed drag moves the value by the pointer's travel relative to the press.
    value = 0.5f;
    listener.clear();
    host.mouseDown(CPoint(120, 150), kLButton);
    EXPECT_TRUE(listener.values.empty());
    // The offset is pointed value minus current value, about 0.537 - 0.5 = 0.037. Taking it off
    // during the drag keeps the handle from leaping to the pointer.
    EXPECT_NEAR(f->getGrabOffset(), (1.0f - 126.0f / 272.0f) - 0.5f, 1e-5);
    // Moving up 26 pixels adds 26 / 272, about 0.096, whatever the offset was at the press.
    host.mouseMoved(CPoint(120, 150 - 26), kLButton);
    EXPECT_NEAR(value, 0.5f + 26.0f / 272.0f, 1e-5);
    // Both overshoots leave the track, and the value stops at exactly 1 and 0 even with the grab
    // offset taken into account.
    host.mouseMoved(CPoint(120, -200), kLButton);  // far above the track: 1, no more
    EXPECT_EQ(value, 1.0f);
    host.mouseMoved(CPoint(120, 700), kLButton);
    EXPECT_EQ(value, 0.0f);
    host.mouseMoved(CPoint(120, 124), kLButton);
    host.mouseUp(CPoint(120, 124), 0);
    EXPECT_EQ(gestures.events.back(), "end 8");

    // The handle stands at the bottom for 0 and at the top for 1; the wheel steps 0.05.
    const long handle = bitmap("Main Vedorave FDR.png")->getHeight();
    // The handle's travel is the view height less the picture height, so the picture stays inside
    // the view at both ends.
    EXPECT_EQ(f->handleRect(0.0f), CRect(100, 317 - handle, 148, 317));
    EXPECT_EQ(f->handleRect(1.0f), CRect(100, 10, 148, 10 + handle));
    value = 0.5f;
    host.wheel(CPoint(120, 100), -1.0f, 0);
    EXPECT_NEAR(value, 0.45f, 1e-6);
    // 0.98 + 0.05 would be 1.03; the wheel result is held at 1.
    value = 0.98f;
    host.wheel(CPoint(120, 100), 1.0f, 0);
    EXPECT_EQ(value, 1.0f);
    const auto draws = drawsOf("Main Vedorave FDR.png");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rect, f->handleRect(1.0f));
    EXPECT_EQ(draws[0].offset, CPoint(0, 0));  // the whole handle picture
}

TEST_F(FadersAndButtonsTest, DryWetFaderFollowsThePointerAndDrawsItsFrame)
{
    auto* f = place(new DWFader(CRect(50, 50, 199, 63), &listener, 9, frame, bitmap("Main FDR DryWet.png"), &value));
    // The click area is wider than the drawn fader, so presses at x = 45 and 205 reach it although
    // they lie outside the view.
    f->setMouseableArea(CRect(40, 45, 210, 70));
    listener.sink = &value;
    struct Case {
        long x;
        float pointed;
    };
    // The pointed value is (x - 50) / 149 held to 0 to 1, so x = 124 gives 74 / 149, about 0.497.
    // Unlike the Vedorave fader, this one reports on each press here, with no grab zone.
    const Case cases[] = {{45, 0.0f}, {50, 0.0f}, {124, 74.0f / 149.0f}, {199, 1.0f}, {205, 1.0f}};
    for (const Case& c : cases) {
        listener.clear();
        click(CPoint(c.x, 55));
        ASSERT_EQ(listener.values.size(), 1u) << c.x;
        EXPECT_NEAR(listener.values[0], c.pointed, 1e-6) << c.x;
    }
    EXPECT_EQ(gestures.events.back(), "end 9");
    struct Frame {
        float v;
        long frame;
    };
    // Frames are 13 pixels high and the last is 142. A source of 3 is out of range and still draws
    // that last frame, not a row past the end of the strip.
    for (const Frame& c : {Frame{0.0f, 0}, Frame{0.5f, 71}, Frame{1.0f, 142}, Frame{3.0f, 142}}) {
        value = c.v;
        const auto draws = drawsOf("Main FDR DryWet.png");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].offset.y, 13 * c.frame) << c.v;
        EXPECT_EQ(draws[0].offset.x, 0) << c.v;
    }
    // Its poll redraws only when the frame changes.
    host.tick();
    value = 0.5f;
    EXPECT_EQ(tickDrawsOf("Main FDR DryWet.png").size(), 1u);
    // At 0.501 the frame is still 71, so the poll has nothing new to show.
    value = 0.501f;
    EXPECT_TRUE(tickDrawsOf("Main FDR DryWet.png").empty());
    // Two units take off 0.15, which is 0.075 a unit and not the 0.05 of the other two faders.
    host.wheel(CPoint(60, 55), -2.0f, 0);
    EXPECT_NEAR(value, 0.351f, 1e-6);
}

TEST_F(FadersAndButtonsTest, GainFaderPointsOverTheWholeViewAndResetsToTheMiddle)
{
    auto* g = place(new GainFader(CRect(10, 10, 30, 110), &listener, 11, frame));
    // The handle picture, its height and the value source are plain fields, set after
    // construction; the fader at the end of this test shows that without a source it refuses
    // input.
    g->handle = bitmap("Edit FDR Gain.png");
    g->handleHeight = static_cast<int>(g->handle->getHeight());
    g->valueSource = &value;
    listener.sink = &value;
    // Control with the left button and a double click are both reset clicks. The press at y = 90
    // points to 0.2, so a report of 0.5 shows that the position was ignored.
    for (long buttons : {long(kLButton | VSTGUI::kControl), long(kLButton | kDoubleClick)}) {
        value = 0.1f;
        gestures.events.clear();
        listener.clear();
        EXPECT_EQ(host.mouseDown(CPoint(20, 90), buttons), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(listener.values, std::vector<float>{0.5f});
        EXPECT_TRUE(gestures.events.empty());  // no gesture
    }
    listener.clear();
    // The view runs from y = 10 to 110, so the press at the top reports 1 and the release at 35
    // leaves 1 - 25 / 100 = 0.75.
    drag(CPoint(20, 10), CPoint(20, 35));
    EXPECT_EQ(listener.values.front(), 1.0f);
    EXPECT_NEAR(value, 0.75f, 1e-6);
    EXPECT_EQ(gestures.events, (std::vector<std::string>{"begin 11", "end 11"}));
    EXPECT_EQ(g->pointedValue(CPoint(20, 200)), 0.0f);
    // The wheel steps 0.05 a unit of distance and stops at the ends.
    value = 0.5f;
    host.wheel(CPoint(20, 50), 1.0f, 0);
    EXPECT_NEAR(value, 0.55f, 1e-6);
    host.wheel(CPoint(20, 50), -3.0f, 0);
    EXPECT_NEAR(value, 0.4f, 1e-6);
    // Twenty units would take off 1.0, more than the 0.4 left, so the value stops at 0.
    host.wheel(CPoint(20, 50), -20.0f, 0);
    EXPECT_EQ(value, 0.0f);
    GainFader unbound(CRect(40, 10, 60, 110), &listener, 12, frame);
    CPoint p(50, 50);
    // This fader was not added to the frame, so its handlers are called directly.
    EXPECT_EQ(unbound.onMouseDown(p, kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_FALSE(unbound.onWheel(p, 1.0f, 0));
}

TEST_F(FadersAndButtonsTest, SlotKnobOverlayRowsGesturesAndPoll)
{
    float knobValue = 0.25f;
    auto* k = new KnobVisualizer(CRect(20, 20, 38, 38), &listener, 0, frame);
    k->setBackground(bitmap("Edit KNB Selector.png"));
    k->valueSource = &knobValue;
    // The control's tag is 0 but its slot is 3; the gestures below carry 3, so they follow the
    // slot and not the tag.
    k->slotIndex = 3;
    k->plugin = plugin;
    place(k);
    ASSERT_EQ(k->getOverlay(), bitmap("Edit BTN Select Knob.png"));
    listener.sink = &knobValue;
    KnobEngine& slot = plugin->getSlot(3);
    struct Case {
        bool selected;
        bool running;
        bool hovered;
        std::vector<long> rows;
    };
    // At most one overlay row is drawn, 16 pixels high: 0 for running, 16 for selected, 32 for
    // hovered. Hover wins over selected, and selected over running, as the third and fourth cases
    // show.
    const Case cases[] = {
        {false, false, false, {}}, {false, true, false, {0}}, {true, true, false, {16}},
        {true, true, true, {32}},  {false, false, true, {32}},
    };
    for (const Case& c : cases) {
        k->selected = c.selected;
        slot.runLevel = c.running ? 1.0f : 0.0f;
        if (c.hovered)
            host.mouseMoved(CPoint(25, 25), 0);
        else
            host.mouseMoved(CPoint(300, 200), 0);
        std::vector<long> rows;
        for (const auto& d : drawsOf("Edit BTN Select Knob.png")) {
            rows.push_back(d.offset.y);
            // The overlay is 16 by 16 and sits one pixel inside the 18 by 18 knob.
            EXPECT_EQ(d.rect, CRect(21, 21, 37, 37));
        }
        EXPECT_EQ(rows, c.rows);
        const auto strip = drawsOf("Edit KNB Selector.png");
        ASSERT_EQ(strip.size(), 1u);
        // The value 0.25 gives frame 0.25 * 128 = 32, and the overlay state does not move the
        // strip.
        EXPECT_EQ(strip[0].offset, CPoint(0, 18 * 32));
    }
    slot.runLevel = 0.0f;
    // The pointer coming onto the knob marks it for the next idle, which lights the hover row.
    host.mouseMoved(CPoint(300, 200), 0);
    // The tick with the pointer away uses up the pending redraw, so the one drawn next is due to
    // the pointer arriving.
    host.tick();
    host.mouseMoved(CPoint(25, 25), 0);
    const auto lit = tickDrawsOf("Edit BTN Select Knob.png");
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].offset.y, 32);
    // A double click reports 0 inside one host gesture of the slot's knob parameter.
    gestures.events.clear();
    host.mouseDown(CPoint(25, 25), kLButton | kDoubleClick);
    EXPECT_EQ(listener.values.back(), 0.0f);
    EXPECT_EQ(gestures.events, (std::vector<std::string>{"begin 3", "end 3"}));
    // A drag changes the knob relative to its value, twenty times finer with Shift.
    knobValue = 0.5f;
    gestures.events.clear();
    // Ten pixels up add 0.1, or 0.01 a pixel; with Shift the same ten add 0.005, which takes 0.6
    // to 0.605.
    drag(CPoint(25, 25), CPoint(25, 15));
    EXPECT_NEAR(knobValue, 0.6f, 1e-5);
    EXPECT_EQ(gestures.events, (std::vector<std::string>{"begin 3", "end 3"}));
    drag(CPoint(25, 25), CPoint(25, 15), kLButton | VSTGUI::kShift);
    EXPECT_NEAR(knobValue, 0.605f, 1e-5);
    // The strip's frame is the value times 128, truncated: 0.9 shows frame 115 (115.2).
    knobValue = 0.9f;
    const auto frames = drawsOf("Edit KNB Selector.png");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].offset.y, 18 * 115);
    // The poll redraws when the value or the running state changes.
    host.tick();
    EXPECT_TRUE(tickDrawsOf("Edit KNB Selector.png").empty());
    slot.runLevel = 1.0f;
    EXPECT_EQ(tickDrawsOf("Edit KNB Selector.png").size(), 1u);
    slot.runLevel = 0.0f;
}

TEST_F(FadersAndButtonsTest, IntegerKnobStepsByDragAndWheel)
{
    auto* k = place(new IntegerKnob(CRect(10, 10, 29, 29), &listener, 5, frame, 12));
    k->setBackground(bitmap("Edit MNU Quantize.png"));
    // Bound at step 11 (value 11/12).
    auto bind = [&] {
        k->step = 11;
        k->setValue(11.0f / 12.0f);
        listener.clear();
    };
    bind();
    host.mouseDown(CPoint(20, 20), kLButton);
    // Two formulas are at work: trunc(value * 12) decides whether to report, round(value * 11)
    // becomes the step. At value 1 the first gives 12, unlike step 11, so there is a report
    // although the step stays 11.
    host.mouseMoved(CPoint(20, 11), kLButton);  // up to value 1: trunc(12) differs, round(11) is 11
    EXPECT_EQ(k->step, 11);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "report"}));
    host.mouseUp(CPoint(20, 11), 0);
    EXPECT_EQ(listener.events.back(), "end");
    bind();
    host.mouseDown(CPoint(20, 20), kLButton);
    // One pixel is 0.01, so 11 / 12 falls to 0.9067; the new step is round(9.97) = 10.
    host.mouseMoved(CPoint(20, 21), kLButton);  // 0.9067: trunc(10.88) is 10
    EXPECT_EQ(k->step, 10);
    EXPECT_EQ(listener.values.size(), 1u);
    host.mouseMoved(CPoint(20, 22), kLButton);  // 0.8967: trunc 10 equals the step: no report
    EXPECT_EQ(listener.values.size(), 1u);
    host.mouseMoved(CPoint(20, -300), kLButton);  // far up: the value stops at 1, step 11
    EXPECT_EQ(k->getValue(), 1.0f);
    EXPECT_EQ(k->step, 11);
    host.mouseUp(CPoint(20, -300), 0);
    // Every wheel event reports, changed step or not.
    bind();
    // The first event already reaches the top, as 0.9167 + 0.105 is over 1; the second changes
    // nothing and still reports.
    host.wheel(CPoint(20, 20), 1.0f, 0);
    host.wheel(CPoint(20, 20), 1.0f, 0);
    EXPECT_EQ(listener.values.size(), 2u);
    EXPECT_EQ(k->step, 11);
    host.wheel(CPoint(20, 20), -3.0f, 0);
    EXPECT_EQ(k->step, 8);  // 1 - 0.315 = 0.685: round(7.535)
    const auto draws = drawsOf("Edit MNU Quantize.png");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].offset.y, 19 * 8);
    // Four steps of 0.105 up from the bottom: 0.42, round(4.62) is step 5.
    k->step = 0;
    k->setValue(0.0f);
    for (int i = 0; i < 4; ++i)
        host.wheel(CPoint(20, 20), 1.0f, 0);
    EXPECT_NEAR(k->getValue(), 0.42f, 1e-5);
    EXPECT_EQ(k->step, 5);
    EXPECT_EQ(drawsOf("Edit MNU Quantize.png")[0].offset.y, 19 * 5);
    k->step = 40;  // beyond the strip: the last frame
    EXPECT_EQ(drawsOf("Edit MNU Quantize.png")[0].offset.y, 19 * 11);
}

TEST_F(FadersAndButtonsTest, StateButtonBehavioursReportsAndFrames)
{
    struct Case {
        const char* name;
        bool momentary, onPress, onRelease;
        std::vector<float> reports;  // two clicks from value 0
    };
    // With no flag set the button reports its unchanged value on press and on release, so two
    // clicks give four zeros. Momentary sends 1 on press and 0 on release. Either toggle reports
    // once a click, so two clicks bring it back to 0.
    const Case cases[] = {
        {"plain", false, false, false, {0, 0, 0, 0}},
        {"momentary", true, false, false, {1, 0, 1, 0}},
        {"toggle on press", false, true, false, {1, 0}},
        {"toggle on release", false, false, true, {1, 0}},
    };
    for (const Case& c : cases) {
        auto* b = place(new OnMouseOverButtonWithState(CRect(10, 10, 23, 33), &listener, 4, frame));
        b->setBackground(bitmap("Edit BTN Switch V3.png"));
        b->momentary = c.momentary;
        b->toggleOnPress = c.onPress;
        b->toggleOnRelease = c.onRelease;
        listener.clear();
        click(CPoint(15, 15));
        click(CPoint(15, 15));
        EXPECT_EQ(listener.values, c.reports) << c.name;
        EXPECT_EQ(b->getValue(), 0.0f) << c.name;
        // The button is taken out so that the next one, placed on the same rect, receives the
        // clicks.
        frame->removeView(b);
    }
    // Frames: plain on at v >= threshold, hovered frame 2; toggle on release draws twice.
    auto* b = place(new OnMouseOverButtonWithState(CRect(10, 10, 23, 33), &listener, 4, frame));
    b->setBackground(bitmap("Edit BTN Switch V3.png"));
    float bound = 0.99f;
    b->valueSource = &bound;
    // The tick makes the button take over its bound source; the tests below tick again after each
    // change of it.
    host.tick();
    // Frames are 23 pixels high, so the offset divided by 23 is the frame number, listed in
    // drawing order.
    auto frames = [&] {
        std::vector<long> out;
        for (const auto& d : drawsOf("Edit BTN Switch V3.png"))
            out.push_back(d.offset.y / 23);
        return out;
    };
    EXPECT_EQ(frames(), std::vector<long>{0});  // 0.99 is off with threshold 1
    bound = 1.0f;
    host.tick();
    EXPECT_EQ(frames(), std::vector<long>{1});
    bound = 0.0f;
    host.tick();
    host.mouseMoved(CPoint(15, 15), 0);
    EXPECT_EQ(frames(), std::vector<long>{2});
    // The flags also change the drawing of a hovered button at value 0: toggle on release puts
    // frame 1 under frame 2, while momentary shows frame 1 alone and nothing once the pointer has
    // left.
    b->toggleOnRelease = true;
    EXPECT_EQ(frames(), (std::vector<long>{1, 2}));
    b->toggleOnRelease = false;
    b->momentary = true;
    EXPECT_EQ(frames(), std::vector<long>{1});
    host.mouseMoved(CPoint(300, 200), 0);
    EXPECT_TRUE(frames().empty());
    // A release clears the hover even with the pointer still over the button.
    b->momentary = false;
    host.mouseMoved(CPoint(15, 15), 0);
    EXPECT_EQ(frames(), std::vector<long>{2});
    // The plain click leaves the value at 0, so the return to frame 0 comes from the cleared hover
    // alone.
    click(CPoint(15, 15));
    EXPECT_EQ(frames(), std::vector<long>{0});
    // A right click with a learn menu opens it at the pointer and reports nothing.
    auto* menu = place(new OTControl(CRect(200, 100, 250, 130), nullptr, 0, frame));
    b->learnMenu = menu;
    listener.clear();
    EXPECT_EQ(host.mouseDown(CPoint(12, 14), kRButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // The menu keeps its size of 50 by 30; only its top-left corner moves to the pointer.
    EXPECT_EQ(menu->getViewSize(), CRect(12, 14, 62, 44));
    EXPECT_EQ(frame->getModalControl(), menu);
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(FadersAndButtonsTest, HoverButtonsDrawTheirRows)
{
    auto* b = place(new OnMouseOverButton(CRect(10, 10, 30, 30), &listener, 4, frame));
    b->setBackground(bitmap("Main BTN Undo.png"));
    struct Case {
        bool hoverOnly;
        int row;
        int shift;
        bool hovered;
        std::vector<long> offsets;
    };
    // With hoverOnly set, row is a pixel offset and nothing is drawn until the pointer is over the
    // button. Otherwise row counts heights of 20, so row 2 starts at 40, and hovering adds
    // hoverShift, or one full height when the shift is 0: 0 becomes 20, and 40 with shift 10
    // becomes 50.
    const Case cases[] = {
        {true, 40, 0, false, {}},      {true, 40, 0, true, {40}},     {false, 0, 0, false, {0}},
        {false, 0, 0, true, {20}},     {false, 2, 10, false, {40}},  {false, 2, 10, true, {50}},
    };
    for (const Case& c : cases) {
        b->hoverOnly = c.hoverOnly;
        b->row = c.row;
        b->hoverShift = c.shift;
        host.mouseMoved(c.hovered ? CPoint(15, 15) : CPoint(300, 200), 0);
        EXPECT_EQ(b->hovered, c.hovered);
        std::vector<long> offsets;
        for (const auto& d : drawsOf("Main BTN Undo.png"))
            offsets.push_back(d.offset.y);
        EXPECT_EQ(offsets, c.offsets) << c.row << " " << c.shift << " " << c.hovered;
    }
    listener.clear();
    // The press does the whole job: it reports once and the button asks for no move or release.
    EXPECT_EQ(host.mouseDown(CPoint(15, 15), kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(listener.values.size(), 1u);
}

TEST_F(FadersAndButtonsTest, ModAmountSwitchThirdsWheelAndClampedFrames)
{
    auto* s = place(new ModAmountSwitch(CRect(14, 4, 27, 27), &listener, 6, frame));
    // The click area is 30 high against 23 for the view, and the clicks below divide that area
    // into thirds of 10 pixels.
    s->setMouseableArea(CRect(5, 0, 35, 30));
    s->setBackground(bitmap("Edit BTN Switch V3.png"));
    struct Case {
        long y;
        float v;
    };
    // A boundary pixel belongs to the upper third: y = 10 is still +1 and 20 is still 0. The
    // presses at 0 and 30 lie outside the drawn switch but on the edges of the click area.
    for (const Case& c : {Case{0, 1}, Case{10, 1}, Case{11, 0}, Case{20, 0}, Case{21, -1}, Case{30, -1}}) {
        listener.clear();
        host.mouseDown(CPoint(20, c.y), kLButton);
        host.mouseUp(CPoint(20, c.y), 0);
        ASSERT_EQ(listener.values.size(), 1u);
        EXPECT_EQ(listener.values[0], c.v) << c.y;
    }
    // A drag sweeps the thirds of the view.
    listener.clear();
    drag(CPoint(20, 26), CPoint(20, 5));
    EXPECT_EQ(listener.values.back(), 1.0f);
    // The wheel cycles.
    s->setValue(1.0f);
    // From the top position a step up wraps round to -1, and a step down from there wraps back to
    // +1.
    host.wheel(CPoint(20, 15), 1.0f, 0);
    EXPECT_EQ(s->getValue(), -1.0f);
    host.wheel(CPoint(20, 15), -1.0f, 0);
    EXPECT_EQ(s->getValue(), 1.0f);
    // Frames of -1, 0, +1, and of stored values out of range (drawn as the nearest position).
    float stored = 0;
    s->valueSource = &stored;
    struct Frame {
        float v;
        long frame;
    };
    // Only the drawn frame is held to 0 to 2; the control keeps the stored value as it is, so 7
    // draws frame 2 while getValue still returns 7. A half, 0.5, draws the middle frame.
    for (const Frame& c : {Frame{-1, 0}, Frame{0, 1}, Frame{1, 2}, Frame{7, 2}, Frame{-40, 0}, Frame{0.5f, 1}}) {
        stored = c.v;
        host.tick();
        EXPECT_EQ(s->getValue(), c.v);
        const auto draws = drawsOf("Edit BTN Switch V3.png");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].offset.y, 23 * c.frame) << c.v;
    }
}

TEST_F(FadersAndButtonsTest, UnboundControlsRefuseInputAndMissingImagesDrawNothing)
{
    // None of the four has a value source. The rects do not overlap, so a press five pixels inside
    // one reaches that control alone.
    std::vector<OTControl*> unbound = {
        place(new VedoraveFader(CRect(10, 10, 58, 200), &listener, 8, frame, bitmap("Main Vedorave FDR.png"), nullptr)),
        place(new DWFader(CRect(70, 10, 219, 23), &listener, 9, frame, bitmap("Main FDR DryWet.png"), nullptr)),
        place(new GainFader(CRect(230, 10, 253, 110), &listener, 10, frame)),
        place(new KnobVisualizer(CRect(260, 10, 278, 28), &listener, 0, frame)),
    };
    for (OTControl* c : unbound) {
        CPoint p(c->getViewSize().left + 5, c->getViewSize().top + 5);
        EXPECT_EQ(host.mouseDown(p, kLButton), VSTGUI::kMouseEventNotHandled);
        EXPECT_FALSE(c->onWheel(p, 1.0f, 0));
    }
    EXPECT_TRUE(listener.values.empty());
    EXPECT_TRUE(gestures.events.empty());
    // These two have their pictures but no source, so the missing source alone is enough to stop
    // the drawing.
    EXPECT_TRUE(drawsOf("Main Vedorave FDR.png").empty());
    EXPECT_TRUE(drawsOf("Main FDR DryWet.png").empty());
    // The bound controls that follow reuse these places, so the unbound ones must go first.
    for (OTControl* c : unbound)
        frame->removeView(c);

    // Bound controls without their images (an id the table does not have) draw nothing.
    auto* v = place(new VedoraveFader(CRect(10, 10, 58, 200), &listener, 8, frame, nullptr, &value));
    auto* d = place(new DWFader(CRect(70, 10, 219, 23), &listener, 9, frame, nullptr, &value));
    auto* b = place(new OnMouseOverButtonWithState(CRect(230, 10, 250, 30), &listener, 4, frame));
    auto* s = place(new ModAmountSwitch(CRect(260, 10, 273, 33), &listener, 6, frame));
    // The value 1 puts the button in its on state.
    b->setValue(1.0f);
    host.getDrawLog().clear();
    host.repaintAll();
    for (const auto& e : host.getDrawLog().getEntries())
        EXPECT_NE(e.kind, VSTGUI::CDrawLogEntry::kBitmap) << e.bitmap;
    // They still take input: the value source is what they need.
    listener.clear();
    // The first click hits the dry/wet fader and the second the Vedorave fader. At y = 30 the
    // latter points close to 1, well away from its 0.5, so it jumps and reports instead of
    // grabbing.
    click(CPoint(100, 15));
    click(CPoint(30, 30));
    EXPECT_EQ(listener.values.size(), 2u);
    (void)v, (void)d, (void)s;

    // A learn menu on the faders opens at the pointer.
    auto* menu = place(new OTControl(CRect(300, 150, 350, 180), nullptr, 0, frame));
    v->learnMenu = menu;
    d->learnMenu = menu;
    listener.clear();
    EXPECT_EQ(host.mouseDown(CPoint(20, 50), kRButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->getViewSize(), CRect(20, 50, 70, 80));
    // The open menu is the frame's modal control and would receive the next press, so it is
    // released, and it is moved back so that the second opening has to place it anew.
    frame->setModalControl(nullptr);
    menu->setViewAndMouseSize(CRect(300, 150, 350, 180));
    // Apple with the left button opens the menu just as the right button does.
    EXPECT_EQ(host.mouseDown(CPoint(80, 15), kLButton | VSTGUI::kApple),
              VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->getViewSize(), CRect(80, 15, 130, 45));
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(FadersAndButtonsTest, ActiveDrawerRows)
{
    float running = 0.0f;
    float bypass = 0.0f;
    auto* a = place(new ActiveDrawer(CRect(10, 10, 37, 37), nullptr, 0, frame, 3, &running, &bypass));
    a->setBackground(bitmap("Main KNB Master VAL.png"));
    EXPECT_FALSE(a->getMouseEnabled());
    struct Case {
        float running;
        float bypass;
        long offset;
    };
    // The index 3 selects row 3 * 27 = 81, and the inactive picture lies 216 pixels, eight rows,
    // further down. The drawer is active while the level runs and bypass is below 0.5: 0.49 still
    // shows 81, 0.5 shows 297.
    for (const Case& c : {Case{0, 0, 81 + 216}, Case{1, 0, 81}, Case{1, 0.5f, 81 + 216}, Case{1, 0.49f, 81}}) {
        running = c.running;
        bypass = c.bypass;
        host.tick();
        const auto draws = drawsOf("Main KNB Master VAL.png");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].offset.y, c.offset) << c.running << " " << c.bypass;
    }
    // Bound to the slot engine's own running level.
    auto* b = place(new ActiveDrawer(CRect(50, 10, 77, 37), nullptr, 0, frame, 0, &plugin->getSlot(0).runLevel,
                                     &bypass));
    bypass = 0.0f;
    plugin->getSlot(0).runLevel = 1.0f;
    host.tick();
    EXPECT_TRUE(b->isActive());
    plugin->getSlot(0).runLevel = 0.0f;
    host.tick();
    EXPECT_FALSE(b->isActive());
}

TEST_F(FadersAndButtonsTest, CassetteFollowsTheEffectAndItsCategoryRing)
{
    KnobEngine& slot = plugin->getSlot(1);
    // The ring starts without a picture; the cassette gives it one through its indicator field.
    auto* ring = place(new OTKnob(CRect(100, 10, 127, 37), nullptr, 0, frame, nullptr, 27, 1, 1.0f));
    auto* c = new CasetteBackground(CRect(10, 10, 108, 89), nullptr, 0, frame, &slot);
    c->indicator = ring;
    place(c);
    ASSERT_EQ(c->getStrip(), bitmap("Main FX.bmp"));
    struct Case {
        int type;
        const char* ring;  // null: unchanged
    };
    // Type 6 has no ring picture and must keep the one before it, so it stands last, after the
    // Synth case has set one.
    const Case cases[] = {{23, "Main KNB Master IND Amp.png"},   {20, "Main KNB Master IND Delay.png"},
                          {16, "Main KNB Master IND Dj.png"},    {24, "Main KNB Master IND Filter.png"},
                          {17, "Main KNB Master IND Looper.png"}, {27, "Main KNB Master IND Mod.png"},
                          {26, "Main KNB Master IND Reverb.png"}, {8, "Main KNB Master IND Synth.png"},
                          {6, nullptr}};
    CBitmap* previous = nullptr;
    // The test writes into the slot's live effect, so its own type is kept here and put back at
    // the end.
    const int ownType = slot.effect->type;
    for (const Case& k : cases) {
        slot.effect->type = k.type;
        host.tick();
        // The strip has one picture of 79 pixels per engine, and ENGINELIST turns the effect type
        // into that row.
        EXPECT_EQ(c->getLastOffset(), 79 * static_cast<int>(ENGINELIST[k.type])) << k.type;
        EXPECT_EQ(ring->getKnobBitmap(), k.ring ? bitmap(k.ring) : previous) << k.type;
        previous = ring->getKnobBitmap();
        const auto draws = drawsOf("Main FX.bmp");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].offset.y, c->getLastOffset());
    }
    slot.effect->type = ownType;
}

}  // namespace

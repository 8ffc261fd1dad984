// Buttons (modes, frames, margins, menus), knobs (drag, wheel, reset, slider jump, frames, external
// values) and displays (formatting, thresholds, lines, switches, drag and wheel steps), through
// listeners and the draw log.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using gui_test::RecordingListener;
using VSTGUI::kDoubleClick;
using VSTGUI::kLButton;
using VSTGUI::kRButton;
using VSTGUI::kShift;

namespace {

// Feeds mouse and wheel events to buttons, knobs and displays and checks what they report to a
// listener, what value they hold and what they draw. Each test gets a fresh frame and listener.
// Most controls live on the stack and are called directly; the ones put into the frame with
// addView are allocated with new and reached through the frame's own mouse and wheel calls.
// Drawing is checked either through a draw log attached to the frame or by reading canvas pixels.
class ButtonKnobDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new OTFrame(CRect(0, 0, 300, 200), nullptr, nullptr); }
    // Runs after the test body has returned, so the controls on its stack that were given this
    // frame are destroyed before it.
    void TearDown() override { delete frame; }
    OTFrame* frame = nullptr;
    RecordingListener listener;
};

// ---------------------------------------------------------------- button

TEST_F(ButtonKnobDisplayTest, ButtonModesOnPressAndRelease)
{
    struct Case {
        int mode;
        int states;
        std::vector<long> presses;  // button words, each followed by a release
        std::vector<float> reported;
    };
    // The push row ends with a lone release, which must add no third report. A cycle button with
    // three states wraps 1, 2, 0, and a right press sends it back to 0; with two states the right
    // press steps it just as the left one does. On a toggle the right press reports 2, a value the
    // left press does not reach here.
    const Case cases[] = {
        {OTButton::kPush, 2, {kLButton, 0}, {1.0f, 0.0f}},
        {OTButton::kActOnRelease, 2, {kLButton}, {0.0f}},
        {OTButton::kCycle, 3, {kLButton, kLButton, kLButton}, {1.0f, 2.0f, 0.0f}},
        {OTButton::kCycle, 3, {kLButton, kRButton}, {1.0f, 0.0f}},
        {OTButton::kCycle, 2, {kRButton, kRButton}, {1.0f, 0.0f}},  // the reset needs three states
        {OTButton::kToggle, 2, {kLButton, kLButton, kRButton}, {1.0f, 0.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        // A listener for each case, so reports don't carry over from the case before.
        RecordingListener l;
        OTButton b(CRect(10, 10, 30, 30), &l, 5, frame, "B", false, c.mode);
        b.setBeginEndEdit(false);
        b.stateCount = c.states;
        for (long buttons : c.presses) {
            CPoint p(15, 15);
            if (buttons)
                b.onMouseDown(p, buttons);
            b.onMouseUp(p, 0);  // a second release without a press when buttons is 0
        }
        EXPECT_EQ(l.values, c.reported) << "mode " << c.mode;
    }
}

TEST_F(ButtonKnobDisplayTest, HoldAndCycleOnReleaseThroughTheFramesMouse)
{
    // Presses, moves and releases as the window host hands them to the frame.
    struct Event {
        char kind;  // 'd' press, 'm' move, 'u' release
        CPoint where;
        long buttons;
    };
    const CPoint in(15, 15);
    const CPoint out(100, 100);
    struct Case {
        int mode;
        std::vector<Event> events;
        std::vector<float> reported;
    };
    // In the hold row, the moves with the left or right button down add nothing, while the empty
    // move outside the rectangle still repeats the 1. The last move comes after the release and
    // must stay silent. In the second row two of the five presses don't count: one is released
    // with the button word still set, the other outside the rectangle. The three that remain give
    // 1, 2, 0.
    const Case cases[] = {
        // Hold: 1 on the press, again on each move that carries no button, 0 on the release.
        {OTButton::kHold,
         {{'d', in, kLButton}, {'m', in, kLButton}, {'m', in, 0}, {'m', in, kRButton}, {'m', out, 0},
          {'u', out, 0}, {'m', in, 0}},
         {1.0f, 1.0f, 1.0f, 0.0f}},
        // Cycle on release (3 states): only an empty release inside steps it, wrapping to 0.
        {OTButton::kCycleOnRelease,
         {{'d', in, kLButton}, {'u', in, 0}, {'d', in, kLButton}, {'u', in, 0}, {'d', in, kLButton},
          {'u', in, kLButton}, {'d', in, kLButton}, {'m', out, kLButton}, {'u', out, 0}, {'d', in, kLButton},
          {'u', in, 0}},
         {1.0f, 2.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        RecordingListener l;
        auto* b = new OTButton(CRect(10, 10, 30, 30), &l, 5, frame, "B", false, c.mode);
        b->setBeginEndEdit(false);
        b->stateCount = 3;
        frame->addView(b);
        for (const Event& e : c.events) {
            CPoint p(e.where);
            if (e.kind == 'd')
                frame->onMouseDown(p, e.buttons);
            else if (e.kind == 'm')
                frame->onMouseMoved(p, e.buttons);
            else
                frame->onMouseUp(p, e.buttons);
            // The only move in the cycle-on-release case goes to the outside point, so this checks
            // that hover is dropped while the press is still held.
            if (c.mode == OTButton::kCycleOnRelease && e.kind == 'm') {
                EXPECT_EQ(b->isHovered(), e.where == in) << "hover follows the pointer while pressed";
            }
        }
        EXPECT_EQ(l.values, c.reported) << "mode " << c.mode;
        // The next case puts its button on the same rectangle, so this one must leave the frame
        // first or it could take the events. b is not used after this.
        frame->removeView(b);
    }
}

TEST_F(ButtonKnobDisplayTest, ButtonRightClickOpensItsMenuWithoutReporting)
{
    OTButton b(CRect(10, 10, 30, 30), &listener, 5, frame, nullptr, false, OTButton::kPush);
    b.setBeginEndEdit(false);
    auto* menu = new OTOptionMenu(CRect(0, 0, 40, 20), nullptr, 9, frame, nullptr, 0x200001);
    menu->addEntry("a");
    b.addMenu(menu);
    // Ties the menu back to the button, whose value has to return to 0 when the list closes.
    menu->extraCallBack = &b;
    CPoint p(15, 15);
    EXPECT_EQ(b.onMouseDown(p, kRButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(menu->isOpen);
    // The ID is the button's tag 5, not the menu's own 9, so a menu can tell which control opened
    // it.
    EXPECT_EQ(menu->getAdditionalID(), 5);
    EXPECT_EQ(b.getValue(), 1.0f);  // looks pressed while the list is open
    EXPECT_TRUE(listener.values.empty());
    // The list is closed while both button and menu are alive, and only then is the menu's
    // reference given up.
    menu->looseFocus();
    EXPECT_EQ(b.getValue(), 0.0f);
    menu->forget();
}

TEST_F(ButtonKnobDisplayTest, ButtonTextFramesAndMargin)
{
    OTButton b(CRect(10, 10, 30, 30), &listener, 5, frame, "Old", true, OTButton::kPush);
    b.setBeginEndEdit(false);
    // An empty string is ignored and the old text stays.
    b.setButtonText("");
    EXPECT_STREQ(b.getButtonText(), "Old");
    // With frame style 3 the button shows frame 3 at rest and frame 4 while pressed.
    b.frameStyle = 3;
    EXPECT_EQ(b.currentFrame(), 3);
    CPoint p(15, 15);
    b.onMouseDown(p, kLButton);
    EXPECT_EQ(b.currentFrame(), 4);
    b.onMouseEntered(p, 0);
    EXPECT_EQ(b.currentFrame(), 4);  // pressed wins
    b.mouseMargin[0] = 4;
    b.mouseMargin[1] = 2;
    // Three pixels left of the edge at 10, so inside a margin of 4, which reaches to 6. The press
    // is still refused at first: a changed margin takes effect only when setViewSize is called,
    // even with the same rectangle.
    CPoint left(7, 15);
    EXPECT_EQ(b.onMouseDown(left, kLButton), VSTGUI::kMouseEventNotHandled);
    b.setViewSize(CRect(10, 10, 30, 30));
    EXPECT_EQ(b.onMouseDown(left, kLButton), VSTGUI::kMouseEventHandled);
    EXPECT_TRUE(b.isTypeOf("OTBUTTON"));
    EXPECT_FALSE(b.isTypeOf("OTControl"));
}

TEST_F(ButtonKnobDisplayTest, ButtonHoverFrameWithValueOne)
{
    OTButton b(CRect(10, 10, 30, 30), &listener, 5, frame, nullptr, true, OTButton::kToggle);
    b.setBeginEndEdit(false);
    b.frameStyle = 3;
    CPoint p(15, 15);
    b.onMouseEntered(p, 0);
    // With no press before it, the pointer entering selects frame 5, the third picture of this
    // style.
    EXPECT_EQ(b.currentFrame(), 5);
}

// ---------------------------------------------------------------- knob

TEST_F(ButtonKnobDisplayTest, KnobDragSteps)
{
    struct Case {
        int direction;
        long dx, dy, buttons;
        float change;
    };
    // A pixel is worth 0.005, so 10 pixels give 0.05, and Shift makes that twenty times finer.
    // Direction 0 follows upward movement, where y falls, and direction 1 follows movement to the
    // right. Direction 2 adds both: 10 + 10 pixels give 0.10.
    const Case cases[] = {
        {0, 0, -10, kLButton, 0.05f},
        {0, 0, -10, kLButton | kShift, 0.0025f},
        {2, 10, -10, kLButton, 0.10f},
        {1, 10, 0, kLButton, 0.05f},
    };
    for (const Case& c : cases) {
        OTKnob k(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
        k.setBeginEndEdit(false);
        k.dragDirection = c.direction;
        k.setValue(0.5f);
        CPoint start(20, 20);
        k.onMouseDown(start, kLButton);
        CPoint moved(20 + c.dx, 20 + c.dy);
        // The press is always a plain left button, so the fine step depends on the Shift state of
        // the move itself.
        k.onMouseMoved(moved, c.buttons);
        EXPECT_NEAR(k.getValue(), 0.5f + c.change, 1e-6) << c.direction;
        k.onMouseUp(moved, 0);
    }
    OTKnob k(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
    k.setBeginEndEdit(false);
    k.setValue(0.95f);
    CPoint start(20, 20);
    k.onMouseDown(start, kLButton);
    // 520 pixels up would add 2.6 to 0.95; the value must stop at 1.
    CPoint far(20, -500);
    k.onMouseMoved(far, kLButton);
    EXPECT_EQ(k.getValue(), 1.0f);
}

TEST_F(ButtonKnobDisplayTest, KnobDoubleClickResetsButASliderJumps)
{
    OTKnob knob(CRect(0, 0, 40, 100), &listener, 1, frame, nullptr, 40, 1, 0.5f);
    knob.setBeginEndEdit(false);
    knob.setDefaultValue(0.3f);
    knob.setValue(0.9f);
    CPoint p(20, 25);
    // The return code asks for no further moves or release, so a reset doesn't begin a drag.
    EXPECT_EQ(knob.onMouseDown(p, kLButton | kDoubleClick), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(knob.getValue(), 0.3f);

    OTKnob slider(CRect(0, 0, 40, 100), &listener, 1, frame, nullptr, 40, 1, 0.5f);

    slider.setBeginEndEdit(false);
    slider.behaviour = OTKnob::kSlider;
    slider.setDefaultValue(0.3f);
    // The slider takes the same double click as a jump to the pointer: 25 of 100 pixels down is 1
    // - 0.25 = 0.75, not the default 0.3.
    slider.onMouseDown(p, kLButton | kDoubleClick);
    EXPECT_FLOAT_EQ(slider.getValue(), 0.75f);

    OTKnob flat(CRect(0, 0, 40, 0), &listener, 1, frame, nullptr, 40, 1, 0.5f);

    flat.setBeginEndEdit(false);
    flat.behaviour = OTKnob::kSlider;
    CPoint edge(20, 0);
    flat.onMouseDown(edge, kLButton);
    EXPECT_EQ(flat.getValue(), 0.0f);  // an empty range jumps to 0, no division
}

TEST_F(ButtonKnobDisplayTest, KnobFrameChoice)
{
    OTKnob k(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 128, 0.5f);
    k.setBeginEndEdit(false);
    // 128 frames have a last index of 127. Half of 127 is 63.5, cut to 63.
    EXPECT_EQ(k.frameIndex(1.0f), 127);
    EXPECT_EQ(k.frameIndex(0.5f), 63);
    // Even frames scale by the count instead: 0.5 x 128 = 64. Full value would then give 128, one
    // past the end, so it is held at 127.
    k.evenFrames = true;
    EXPECT_EQ(k.frameIndex(1.0f), 127);
    EXPECT_EQ(k.frameIndex(0.5f), 64);
}

TEST_F(ButtonKnobDisplayTest, KnobSpringWheelExternalAndMenu)
{
    OTKnob k(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
    k.setBeginEndEdit(false);
    k.setValue(0.5f);
    EXPECT_TRUE(k.onWheel(CPoint(5, 5), 1.0f, 0));
    // A plain notch adds 0.0175 and a Shift notch 0.0055, so the wheel's fine step is not the
    // twentieth used for dragging.
    EXPECT_NEAR(k.getValue(), 0.5175f, 1e-6);
    k.onWheel(CPoint(5, 5), 1.0f, kShift);
    EXPECT_NEAR(k.getValue(), 0.5230f, 1e-6);

    k.springToCentre = true;
    EXPECT_FALSE(k.onWheel(CPoint(5, 5), 1.0f, 0));
    // Drops the wheel's reports, so that the list holds just what the click causes. A press and
    // release without a move must give a single report, the centre value 0.5, although the knob
    // stood at 0.523.
    listener.values.clear();
    CPoint p(5, 5);
    k.onMouseDown(p, kLButton);
    k.onMouseUp(p, 0);
    EXPECT_EQ(listener.values, (std::vector<float>{0.5f}));

    float external = 0.25f;
    OTKnob follower(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
    follower.setBeginEndEdit(false);
    // The knob keeps the address and reads it on update, so the variable must outlive those calls.
    // 0.25 in a range up to 0.5 lies halfway, hence 0.5.
    follower.externalValue = &external;
    follower.externalMaximum = 0.5f;
    follower.update(nullptr);
    EXPECT_FLOAT_EQ(follower.getValue(), 0.5f);
    follower.onMouseDown(p, kLButton);
    external = 0.0f;
    follower.update(nullptr);
    EXPECT_FLOAT_EQ(follower.getValue(), 0.5f);  // not while pressed
    // With equal limits the scaling would divide by zero; the shown value is 0 instead.
    follower.externalMinimum = follower.externalMaximum = 0.5f;
    EXPECT_EQ(follower.shownValue(), 0.0f);

    auto* menu = new OTOptionMenu(CRect(0, 0, 40, 20), nullptr, 9, frame, nullptr, 0x200001);
    menu->addEntry("Learn");
    OTKnob withMenu(CRect(50, 0, 90, 40), &listener, 3, frame, nullptr, 40, 1, 0.5f);
    withMenu.setBeginEndEdit(false);
    withMenu.addMenu(menu);
    withMenu.setValue(0.4f);
    listener.values.clear();
    CPoint q(60, 10);
    withMenu.onMouseDown(q, kRButton);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->getAdditionalID(), 3);
    // Unlike the button, the knob keeps its value while its menu is open.
    EXPECT_FLOAT_EQ(withMenu.getValue(), 0.4f);
    EXPECT_TRUE(listener.values.empty());
    menu->looseFocus();
    menu->forget();
}

// ---------------------------------------------------------------- display

TEST_F(ButtonKnobDisplayTest, DisplayValueTexts)
{
    OTDisplay d(CRect(0, 0, 100, 20), &listener, 1, frame);
    d.setValue(0.5f);
    EXPECT_EQ(d.valueText(), "0.500");
    d.prefix = "Gain";
    // The prefix is followed by a space of its own; a suffix is appended as it stands, so " dB"
    // brings its space along.
    EXPECT_EQ(d.valueText(), "Gain 0.500");
    d.prefix = "100%s";  // a prefix is text, never a format
    EXPECT_EQ(d.valueText(), "100%s 0.500");
    d.prefix.clear();
    d.suffix = " dB";
    EXPECT_EQ(d.valueText(), "0.500 dB");
    d.integerDisplay = true;
    // The fraction is cut, not rounded: 2.7 reads as 2.
    d.setValue(2.7f);
    EXPECT_EQ(d.valueText(), "2 dB");
    d.integerDisplay = false;
    d.suffix.clear();
    d.threshold = -60.0f;
    d.belowText = "-inf";
    // The range is widened first so that -70 lies inside it. Only values strictly below the
    // threshold show the replacement text; -60 itself is still written as a number.
    d.setMin(-100.0f);
    d.setValue(-70.0f);
    EXPECT_EQ(d.valueText(), "-inf");
    d.setValue(-60.0f);
    EXPECT_EQ(d.valueText(), "-60.000");
}

TEST_F(ButtonKnobDisplayTest, AKnobWithoutPictureWritesItsValue)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 300, 200);
    OTKnob knob(CRect(0, 0, 40, 40), &listener, 1, frame, nullptr, 40, 1, 0.5f);
    knob.setValue(0.25f);
    knob.draw(canvas.context);
    // The knob writes two decimals, where a display writes three by default.
    EXPECT_EQ(log.textDraws("0.25").size(), 1u);
}

TEST_F(ButtonKnobDisplayTest, DisplayLinesAndSwitchThroughTheDrawLog)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 300, 200);
    // The string holds a backslash and the letter n, not a newline character; the display itself
    // splits the label there.
    OTDisplay d(CRect(0, 0, 100, 40), &listener, 1, frame, "A\\nB", false);
    d.lineSpacing = 12;
    d.draw(canvas.context);
    ASSERT_EQ(log.textDraws("A").size(), 1u);
    ASSERT_EQ(log.textDraws("B").size(), 1u);
    EXPECT_EQ(log.textDraws("B")[0].rect.top - log.textDraws("A")[0].rect.top, 12);

    OTDisplay both(CRect(0, 50, 100, 70), &listener, 1, frame, "Label", true);
    float switchValue = 0.0f;
    both.switchValue = &switchValue;
    // Switch value 0 shows the label and 1 shows the display's value. Anything between, such as
    // 0.5, shows neither.
    const float expected[][2] = {{0.0f, 1}, {1.0f, 0}, {0.5f, 0}};
    for (const auto& e : expected) {
        log.clear();
        switchValue = e[0];
        both.draw(canvas.context);
        EXPECT_EQ(log.textDraws("Label").size(), static_cast<size_t>(e[1])) << e[0];
        EXPECT_EQ(log.textDraws("0.000").size(), e[0] == 1.0f ? 1u : 0u) << e[0];
    }

    // Ten frames of 20 pixels, one below the other. A raw index of 3 is used unscaled, so the
    // picture is drawn from row 3 x 20 = 60.
    auto* strip = new CBitmap(*frame, 20, 200);
    float index = 3.0f;
    OTDisplay film(CRect(0, 100, 20, 120), &listener, 1, frame, nullptr, false);
    film.filmstrip = strip;
    film.frameHeight = 20;
    film.frameCount = 10;
    film.rawIndex = true;
    film.externalValue = &index;
    log.clear();
    film.draw(canvas.context);
    ASSERT_EQ(log.getEntries().size(), 1u);
    EXPECT_EQ(log.getEntries()[0].offset, CPoint(0, 60));
    // Scaled and rounded: 9 x 0.5 + 0.5 = 5.0 is frame 5, where truncation alone gives 4.
    film.rawIndex = false;
    film.roundFrames = true;
    index = 0.5f;
    log.clear();
    film.draw(canvas.context);
    ASSERT_EQ(log.getEntries().size(), 1u);
    EXPECT_EQ(log.getEntries()[0].offset, CPoint(0, 100));
    strip->forget();
    // The log is a local of this test but the frame lives until TearDown, so the frame must let go
    // of it here.
    frame->setDrawLog(nullptr);
}

TEST_F(ButtonKnobDisplayTest, DisplayBackgroundIsDrawnFromItsTopLeftInEachMode)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 300, 200);
    auto* picture = new CBitmap(*frame, 100, 20);
    // The display sits 30 pixels down on purpose: if its position leaked into the source offset,
    // the logged offset would no longer be (0, 0).
    OTDisplay d(CRect(0, 30, 100, 50), &listener, 1, frame, nullptr, false);
    d.setBackground(picture);
    // Counts only when the alpha background is on; the other two modes must log full opacity, 255.
    d.backgroundAlpha = 90;
    struct Case {
        bool alpha;
        bool transparent;
        VSTGUI::CDrawLogEntry::Mode mode;
    };
    const Case cases[] = {{true, false, VSTGUI::CDrawLogEntry::kAlphaBlend},
                          {false, true, VSTGUI::CDrawLogEntry::kTransparent},
                          {false, false, VSTGUI::CDrawLogEntry::kPlain}};
    for (const Case& c : cases) {
        d.alphaBackground = c.alpha;
        d.setTransparency(c.transparent);
        log.clear();
        d.draw(canvas.context);
        ASSERT_EQ(log.getEntries().size(), 1u) << c.mode;
        const VSTGUI::CDrawLogEntry& e = log.getEntries()[0];
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(e.rect, CRect(0, 30, 100, 50)) << c.mode;
        EXPECT_EQ(e.offset, CPoint(0, 0)) << c.mode;
        EXPECT_EQ(e.alpha, c.alpha ? 90 : 255) << c.mode;
    }
    picture->forget();
    frame->setDrawLog(nullptr);
}

TEST_F(ButtonKnobDisplayTest, DisplayWritesTheChosenColouredTextInItsColour)
{
    Canvas canvas(frame, 300, 200);
    OTDisplay d(CRect(0, 0, 100, 20), &listener, 1, frame, nullptr, false);
    // Without a background, pixels the text doesn't touch keep alpha 0, so a nonzero alpha marks
    // ink.
    d.noBackground = true;
    // White is the fallback colour here. If the display used it instead of the entry's own, the
    // blue count would fall short.
    d.setTextColor(VSTGUI::kWhiteCColor);
    d.colouredTexts.add("Off", VSTGUI::kRedCColor);
    d.colouredTexts.add("On", VSTGUI::kBlueCColor);
    // Picks the second entry, "On" in blue; the list counts from 0.
    float index = 1.0f;
    d.externalValue = &index;
    d.draw(canvas.context);
    int inked = 0;
    int blue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            const CColor c = canvas.pixel(x, y);
            inked += c.alpha != 0;
            blue += c.alpha != 0 && c.red == 0 && c.green == 0 && c.blue == 255;
        }
    // Guards the next check, which would also hold if nothing had been drawn and both counts were
    // 0.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(blue, inked);
}

// A wheel notch moves a display by 0.0175 and a Shift drag moves it twenty times finer than a
// plain one, through the window's own wheel and mouse entry points; the value reported and the
// text drawn follow.
TEST_F(ButtonKnobDisplayTest, DisplayWheelStepAndFineShiftDragThroughTheFrame)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 300, 200);
    auto* d = new OTDisplay(CRect(10, 10, 110, 30), &listener, 4, frame);
    // Four decimals, since the default three could not show a step of 0.0175 exactly.
    d->format = "%.4f";
    frame->addView(d);
    d->setValue(0.5f);
    CPoint at(50, 20);
    struct Step {
        int wheel;  // notches; 0 for a drag
        long dy, buttons;
        float value;
        const char* text;
    };
    // The steps build on each other from 0.5. Two notches up add 0.035 and one down takes off
    // 0.0175. A display moves 0.01 per pixel, twice as fast as a knob, so 20 pixels give 0.2, or
    // 0.01 with Shift.
    const Step steps[] = {
        {2, 0, 0, 0.535f, "0.5350"},
        {-1, 0, 0, 0.5175f, "0.5175"},
        {0, -20, kLButton | kShift, 0.5275f, "0.5275"},
        {0, -20, kLButton, 0.7275f, "0.7275"},
    };
    for (const Step& s : steps) {
        listener.values.clear();
        if (s.wheel != 0) {
            EXPECT_TRUE(frame->onWheel(at, float(s.wheel), 0));
        } else {
            CPoint from = at;
            frame->onMouseDown(from, kLButton);
            CPoint to(at.x, at.y + s.dy);
            frame->onMouseMoved(to, s.buttons);
            frame->onMouseUp(to, 0);
        }
        // One report per step, whether it is a wheel call of two notches or a whole press, move
        // and release.
        ASSERT_EQ(listener.values.size(), 1u) << s.text;
        EXPECT_NEAR(listener.values[0], s.value, 1e-6) << s.text;
        log.clear();
        frame->draw(canvas.context);
        EXPECT_EQ(log.textDraws(s.text).size(), 1u) << s.text;
    }
    frame->setDrawLog(nullptr);
}

TEST_F(ButtonKnobDisplayTest, DisplayDragLabelAndEmptyRange)
{
    OTDisplay d(CRect(0, 0, 100, 20), &listener, 1, frame);
    d.setValue(0.5f);
    CPoint p(10, 10);
    d.onMouseDown(p, kLButton);
    CPoint up(10, -10);
    d.onMouseMoved(up, kLButton);
    EXPECT_NEAR(d.getValue(), 0.7f, 1e-6);
    d.integerDisplay = true;
    d.setMax(10.0f);
    // Set while the press from above is still held. In integer mode the release cuts the value
    // itself to 2, not just its text.
    d.setValue(2.7f);
    d.onMouseUp(up, 0);
    EXPECT_EQ(d.getValue(), 2.0f);

    d.setstr("Name");
    // The asterisk is added only to a label that has none anywhere, so repeated calls don't pile
    // them up. An empty label stays empty.
    d.addAsterixToStringIfNotThere();
    EXPECT_EQ(d.getLabel(), "Name*");
    d.setstr("Na*me");
    d.addAsterixToStringIfNotThere();
    EXPECT_EQ(d.getLabel(), "Na*me");
    d.setstr("");
    d.addAsterixToStringIfNotThere();
    EXPECT_EQ(d.getLabel(), "");

    float external = 0.4f;
    d.externalValue = &external;
    d.externalMinimum = d.externalMaximum = 1.0f;
    d.update(nullptr);
    EXPECT_EQ(d.getValue(), 0.0f);  // an empty range shows 0
}

}  // namespace

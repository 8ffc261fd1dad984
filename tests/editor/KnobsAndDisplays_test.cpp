// The modulatable knob (geometry of both sizes, its four layers, drag, wheel, reset, learn menu,
// polling) and the two value displays (divider text, phase flags, formatter text, reports),
// driven through the headless host and read from its draw log.

#include <gtest/gtest.h>

#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTPictureFont.h"
#include "editor/ControlFixture.h"
#include "editor/K2ValueDisplay.h"
#include "editor/ValDisp.h"

using control_test::ControlFixture;
using control_test::Recorder;
using VSTGUI::kDoubleClick;
using VSTGUI::kLButton;
using VSTGUI::kRButton;
using VSTGUI::kShift;

namespace {

// Holds the two numbers a bound knob reads by pointer. A test moves the knob by assigning to them
// and reads the outcome of a gesture back from base, so no setter on the control is involved.
class KnobsAndDisplaysTest : public ControlFixture {
protected:
    // A knob bound as the effect page binds its small (55) or big (71) knobs.
    K2ModulatableKnob* knob(bool big, CPoint at = CPoint(100, 100))
    {
        // Closes the loop: a value the knob reports is written to base, which is also the knob's
        // source. Without the sink a drag would report values but leave base where it was, and the
        // checks on base would fail.
        listener.sink = &base;
        return pageKnob(at, big, &base, &modulated);
    }
    // Glyph draws the font makes for a text: the reference for what a display drew.
    std::vector<CPoint> glyphs(OTPictureFont& font, const std::string& file, const char* text, CRect r,
                               unsigned align)
    {
        control_test::Offscreen off(frame);
        // Leaves just the font's own draws to be read back below. Whatever the host had logged
        // before the call is gone afterwards.
        host.getDrawLog().clear();
        font.draw(off.context, r, text, align, false, 1);
        return offsets(host.getDrawLog().bitmapDraws(file));
    }
    // Packs each draw into one point that compares by value: x is the left edge on screen, y folds
    // both source offsets into one number. A glyph taken from offset (30, 2) becomes 2 x 10000 +
    // 30 = 20030. This stays unambiguous while offset.x is below 10000. The top and the width of
    // the draw are not compared.
    static std::vector<CPoint> offsets(const std::vector<VSTGUI::CDrawLogEntry>& draws)
    {
        std::vector<CPoint> out;
        for (const auto& d : draws)
            out.push_back(CPoint(d.rect.left, d.offset.y * 10000 + d.offset.x));
        return out;
    }

    // Both values start at mid-range for each test, as the framework builds a new fixture every
    // time. The partial redraw test depends on it: its needle frame is trunc(128 x 0.5) = 64.
    float base = 0.5f;
    float modulated = 0.5f;
};

TEST_F(KnobsAndDisplaysTest, KnobGeometryOfBothSizes)
{
    // The expected rectangles are absolute, for a knob whose top left corner is at the helper's
    // default of (100, 100).
    struct Case {
        bool big;
        CRect range;
        CRect needle;
    };
    const Case cases[] = {
        {false, CRect(114, 114, 141, 141), CRect(114, 115, 141, 142)},  // 27 square, needle a pixel lower
        {true, CRect(117, 115, 154, 152), CRect(117, 115, 154, 152)},   // both 37 at (L+17, T+15)
    };
    for (const Case& c : cases) {
        K2ModulatableKnob* k = knob(c.big);
        EXPECT_EQ(k->getRangeMarkRect(), c.range) << c.big;
        EXPECT_EQ(k->getNeedleRect(), c.needle) << c.big;
        // Both sizes stand at the same point, so the first has to leave the frame before the
        // second is placed.
        frame->removeView(k);
    }
}

TEST_F(KnobsAndDisplaysTest, KnobDrawsFourLayersAtTheirFrames)
{
    K2ModulatableKnob* k = knob(false);
    // The four layers get four different fractions, so a layer drawn from another layer's value
    // lands on a wrong frame and shows up.
    k->rangeLower = 0.25f;
    k->rangeUpper = 0.75f;
    modulated = 0.6f;
    host.getDrawLog().clear();
    host.repaintAll();
    // Entries are kept in drawing order, so the comparison below checks the stacking as well as
    // the frames: knob, upper mark, lower mark, then the needle on top.
    std::vector<std::pair<std::string, long>> drawn;
    for (const auto& e : host.getDrawLog().getEntries())
        if (e.kind == VSTGUI::CDrawLogEntry::kBitmap)
            drawn.push_back({e.bitmap, e.offset.y});
    // Each offset is frame height times frame number. The needle gives 128 x 0.6 = 76.8, cut to
    // 76, hence 27 x 76 = 2052; rounding would pick frame 77 and fail.
    const std::vector<std::pair<std::string, long>> expected = {
        {"Edit KNB.png", 55 * 64},         // trunc(128 x 0.5)
        {"Edit KNB INDUP.png", 27 * 96},   // trunc(128 x 0.75)
        {"Edit KNB INDDOWN.png", 27 * 32}, // trunc(128 x 0.25)
        {"Edit KNB Needle.png", 27 * 76},  // trunc(128 x 0.6)
    };
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(k->getLastKnobOffset(), 55 * 64);
    EXPECT_EQ(k->getLastNeedleOffset(), 27 * 76);
}

TEST_F(KnobsAndDisplaysTest, KnobFramesAtTheEndsAndClampedToTheStrip)
{
    K2ModulatableKnob* k = knob(true);
    struct Case {
        float v;
        unsigned frames;
        long frame;
    };
    // The strip has 129 frames: value 1 reaches frame 128; more frames or a wild value stay on it.
    const Case cases[] = {{0.0f, 128, 0}, {1.0f, 128, 128}, {1.0f, 300, 128}, {7.0f, 128, 128}, {-3.0f, 128, 0}};
    // One knob serves all cases, because its value and frame count are read afresh at each redraw.
    // With 300 frames, value 1 would ask for frame 300 and is held at 128, which is offset 71 x
    // 128 = 9088.
    for (const Case& c : cases) {
        base = c.v;
        k->frameCount = c.frames;
        const auto draws = drawsOf("Edit KNB Big.png");
        // Stops the test here if the count is wrong, since the next line indexes the first draw.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].offset.y, 71 * c.frame) << c.v << " " << c.frames;
    }
}

TEST_F(KnobsAndDisplaysTest, KnobPartialRedrawClipsEachLayer)
{
    K2ModulatableKnob* k = knob(false);
    host.getDrawLog().clear();
    {
        control_test::Offscreen off(frame);
        // The update area ends at (120, 120), inside all the layers. The marks at (114, 114, 141,
        // 141) are therefore cut to (114, 114, 120, 120), and the needle, a pixel lower, starts at
        // 115.
        k->drawRect(off.context, CRect(100, 100, 120, 120));  // the knob and the marks' corner only
    }
    const auto knobDraws = host.getDrawLog().bitmapDraws("Edit KNB.png");
    ASSERT_EQ(knobDraws.size(), 1u);
    EXPECT_EQ(knobDraws[0].rect, CRect(100, 100, 120, 120));
    const auto up = host.getDrawLog().bitmapDraws("Edit KNB INDUP.png");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].rect, CRect(114, 114, 120, 120));
    // Cutting on the right and bottom leaves the source offset alone; a cut on the left or top
    // would have to shift it. The upper mark is at frame 0 because this test sets no range before
    // drawing.
    EXPECT_EQ(up[0].offset, CPoint(0, 27 * 0));
    const auto needle = host.getDrawLog().bitmapDraws("Edit KNB Needle.png");
    ASSERT_EQ(needle.size(), 1u);
    EXPECT_EQ(needle[0].rect, CRect(114, 115, 120, 120));
    EXPECT_EQ(needle[0].offset, CPoint(0, 27 * 64));
    k->rangeLower = 0.0f;
}

TEST_F(KnobsAndDisplaysTest, KnobDragWheelResetAndGestures)
{
    struct Case {
        const char* name;
        float start;
        long buttons;
        int dy;  // drag distance, down positive
        float end;
    };
    // A plain drag moves the value by 0.01 per pixel, so 100 pixels cover the whole range. Shift
    // makes it twenty times finer: 100 pixels take off 0.05. Dragging up 50 pixels from 0.9 would
    // reach 1.4 and stops at 1. The right button drags here because no learn menu is set.
    const Case cases[] = {
        {"full drag down", 1.0f, kLButton, 100, 0.0f},
        {"shift drag", 1.0f, kLButton | kShift, 100, 0.95f},
        {"drag up clamps", 0.9f, kLButton, -50, 1.0f},
        {"right button without menu drags", 0.5f, kRButton, 10, 0.4f},
    };
    for (const Case& c : cases) {
        K2ModulatableKnob* k = knob(false);
        // The start value has to be in place before the press, because the drag is measured from
        // it.
        base = c.start;
        listener.clear();
        gestures.events.clear();
        drag(CPoint(120, 120), CPoint(120, 120 + c.dy), c.buttons);
        EXPECT_NEAR(base, c.end, 1e-4) << c.name;
        // Only the outer events are pinned; how many reports lie between them is left open.
        EXPECT_EQ(listener.events.front(), "begin") << c.name;
        EXPECT_EQ(listener.events.back(), "end") << c.name;
        // The host hears exactly one begin and one end for the whole drag, both carrying the
        // control's number, 7.
        EXPECT_EQ(gestures.events, (std::vector<std::string>{"begin 7", "end 7"})) << c.name;
        EXPECT_FALSE(k->isDragging());
        frame->removeView(k);
    }
}

TEST_F(KnobsAndDisplaysTest, KnobDoubleClickWheelAndLearnMenu)
{
    K2ModulatableKnob* k = knob(false);
    // Away from the default of 0.5, so that the reset is visible.
    base = 0.9f;
    // A double click reports the default once, starts no drag and opens no host gesture.
    EXPECT_EQ(host.mouseDown(CPoint(120, 120), kLButton | kDoubleClick),
              VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(listener.values, std::vector<float>{0.5f});
    EXPECT_FALSE(k->isDragging());
    EXPECT_TRUE(gestures.events.empty());
    k->setDefaultValue(0.2f);
    host.mouseDown(CPoint(120, 120), kLButton | kDoubleClick);
    EXPECT_EQ(base, 0.2f);
    EXPECT_EQ(k->getDefaultValue(), 0.2f);

    // The wheel steps by 0.0175 per unit inside one gesture.
    listener.clear();
    // Continues from the 0.2 the double click left in base: 0.2 + 2 x 0.0175 = 0.235.
    EXPECT_TRUE(host.wheel(CPoint(120, 120), 2.0f, 0));
    EXPECT_NEAR(base, 0.235f, 1e-6);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "report", "end"}));

    // A right click or Control-click opens the learn menu at the pointer and reports nothing.
    auto* menu = place(new OTControl(CRect(0, 0, 80, 40), nullptr, 0, frame));
    menu->setVisible(false);
    k->learnMenu = menu;
    // Everything the click changes is put back before each pass. Otherwise the second button could
    // pass on the position, visibility or modal state left by the first.
    for (long buttons : {long(kRButton), long(kLButton | VSTGUI::kApple)}) {
        listener.clear();
        frame->setModalControl(nullptr);
        menu->setViewAndMouseSize(CRect(0, 0, 80, 40));
        menu->setVisible(false);
        EXPECT_EQ(host.mouseDown(CPoint(130, 125), buttons), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        // The menu keeps its size of 80 x 40 and only moves: (130, 125) plus the size gives (210,
        // 165).
        EXPECT_EQ(menu->getViewSize(), CRect(130, 125, 210, 165));
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(frame->getModalControl(), menu);
        EXPECT_TRUE(listener.events.empty());
    }
}

TEST_F(KnobsAndDisplaysTest, UnboundKnobAndDisplaysRefuseInputAndDrawNothing)
{
    // Built directly instead of through the page helper, so it has bitmaps but no value source.
    // The two displays below likewise stay unattached.
    auto* k = place(new K2ModulatableKnob(CRect(10, 10, 65, 65), &listener, 7, frame));
    k->init(bitmap("Edit KNB.png"), bitmap("Edit KNB Needle.png"), 128);
    auto* v = place(new ValDisp(CRect(100, 10, 140, 30), &listener, 8, frame, false));
    auto* t = place(new K2ValueDisplay(CRect(200, 10, 260, 30), &listener, 9, frame, true));
    for (CPoint p : {CPoint(30, 30), CPoint(110, 20), CPoint(210, 20)}) {
        EXPECT_EQ(host.mouseDown(p, kLButton), VSTGUI::kMouseEventNotHandled);
        host.mouseUp(p, 0);
    }
    CPoint p(30, 30);
    // Called on the controls themselves, not through the host, so the refusal comes from each
    // control and not from hit testing; the point lies outside both displays.
    EXPECT_FALSE(k->onWheel(p, 1.0f, 0));
    EXPECT_FALSE(v->onWheel(p, 1.0f, 0));
    EXPECT_FALSE(t->onWheel(p, 1.0f, 0));
    EXPECT_TRUE(listener.values.empty());
    EXPECT_TRUE(drawsOf("Edit KNB.png").empty());

    // A knob without bitmaps draws nothing and does not fail.
    auto* bare = place(new K2ModulatableKnob(CRect(300, 10, 355, 65), &listener, 7, frame));
    // The reverse of the knob above: a value source, but no bitmaps because init is not called.
    bare->valueSource = &base;
    host.repaintAll();
}

TEST_F(KnobsAndDisplaysTest, KnobPollRedrawsOnValueAndModulationChanges)
{
    knob(false);
    // Lets the knob catch up once, so the following check shows that unchanged values cause no
    // redraw.
    host.tick();
    EXPECT_TRUE(tickDrawsOf("Edit KNB.png").empty());
    base = 0.75f;
    EXPECT_EQ(tickDrawsOf("Edit KNB.png").size(), 1u);
    modulated = 0.9f;
    EXPECT_EQ(tickDrawsOf("Edit KNB Needle.png").size(), 1u);
    // Both values give the same frame: 128 x 0.9 = 115.2 and 128 x 0.9001 = 115.21 are cut to 115.
    // The poll thus goes by the frame, not by the raw value.
    modulated = 0.9001f;  // same needle frame
    EXPECT_TRUE(tickDrawsOf("Edit KNB Needle.png").empty());
}

TEST_F(KnobsAndDisplaysTest, ValDispDividerTextAndPhases)
{
    struct Case {
        float v;
        int divider;
    };
    // Neighbouring values bracket the three steps: 0.2506 still gives 1 and 0.2507 already 2, and
    // likewise from 2 to 4 and from 4 to 8. Values outside 0 to 1 take the divider of the nearer
    // end.
    const Case cases[] = {{0.0f, 1}, {0.2506f, 1}, {0.2507f, 2}, {0.5012f, 2}, {0.5013f, 4},
                          {0.7518f, 4}, {0.752f, 8}, {1.0f, 8}, {5.0f, 8}, {-1.0f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ValDisp::divider(c.v), c.divider) << c.v;

    OTPictureFont font;
    font.setStrip(bitmap("FNT DSP.png"));
    font.setHeight(15);
    // Falls between 0.5013 and 0.7518, so the divider is 4 and the text a single glyph.
    float rate = 0.6f;
    auto* d = new ValDisp(CRect(100, 100, 140, 116), &listener, 8, frame, false);
    d->setPictureFont(&font);
    d->attach(&rate);
    place(d);
    host.repaintAll();
    // Copied out before the comparison, because the glyphs helper clears the same log.
    const auto drawn = offsets(host.getDrawLog().bitmapDraws("FNT DSP.png"));
    // Guards the next check, which two empty lists would also pass.
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn, glyphs(font, "FNT DSP.png", "4", CRect(100, 100, 140, 116), 1));

    // Each phase reports once with exactly its own flag set during the report.
    struct PhaseListener : CControlListener {
        void valueChanged(CControl* c) override
        {
            auto* v = static_cast<ValDisp*>(c);
            // The flags must be read during the report, as they are down again once the event has
            // been handled. Joining the letters makes two flags set at once show up, for example
            // as "PD".
            flags.push_back(std::string(v->inPress() ? "P" : "") + (v->inDrag() ? "D" : "") +
                            (v->inRelease() ? "R" : "") + (v->inWheel() ? "W" : ""));
            values.push_back(c->getValue());
        }
        std::vector<std::string> flags;
        std::vector<float> values;
    } phases;
    // Replaces the fixture's listener, and this one writes nothing back, so rate stays at 0.6
    // through all the events below.
    d->setListener(&phases);
    host.mouseDown(CPoint(110, 108), kLButton);
    host.mouseMoved(CPoint(110, 98), kLButton);
    host.mouseMoved(CPoint(110, 88), kLButton);
    host.mouseUp(CPoint(110, 88), 0);
    host.wheel(CPoint(110, 108), 1.0f, 0);
    EXPECT_EQ(phases.flags, (std::vector<std::string>{"P", "D", "D", "R", "W"}));
    // The drag follows the pointer's travel: 10 then 20 pixels up from the press.
    ASSERT_EQ(phases.values.size(), 5u);
    EXPECT_NEAR(phases.values[1], 0.7f, 1e-5);
    EXPECT_NEAR(phases.values[2], 0.8f, 1e-5);
    // Counts from the unchanged 0.6, giving 0.6 + 0.09; starting from the last dragged value would
    // give 0.89.
    EXPECT_NEAR(phases.values[4], 0.69f, 1e-5);  // wheel from the source
    EXPECT_FALSE(d->inPress() || d->inDrag() || d->inRelease() || d->inWheel());
}

// A formatter standing in for an effect: the value in tenths with a unit.
class TenthsEffect : public OTEffect {
public:
    explicit TenthsEffect(OTSystemInfo& info) : OTEffect(0, 1, info, nullptr) {}
    void getParameterValueString(unsigned int index, float value, char* out) override
    {
        // The index goes into the text so that a display asking for the wrong parameter is caught.
        // Index 2 with value 0.3 gives "2.3 ms". At most 32 bytes are written, terminator
        // included.
        std::snprintf(out, 32, "%d.%d ms", index, static_cast<int>(value * 10.0f));
    }
};

TEST_F(KnobsAndDisplaysTest, ValueDisplayTextReportsAndPoll)
{
    OTPictureFont font;
    font.setStrip(bitmap("FNT DSP.png"));
    font.setHeight(15);
    // Declared before the effect that is built on it, so it is destroyed after it.
    OTSystemInfo info(1, nullptr, nullptr, nullptr);
    TenthsEffect effect(info);
    float v = 0.3f;
    for (bool centred : {true, false}) {
        auto* d = new K2ValueDisplay(CRect(100, 100, 180, 116), &listener, 9, frame, centred);
        d->setPictureFont(&font);
        d->attach(&v, &effect, 2);
        place(d);
        host.getDrawLog().clear();
        host.repaintAll();
        // All six characters of "2.3 ms" are logged, the space among them.
        EXPECT_EQ(host.getDrawLog().bitmapDraws("FNT DSP.png").size(), 6u);
        EXPECT_EQ(offsets(host.getDrawLog().bitmapDraws("FNT DSP.png")),
                  glyphs(font, "FNT DSP.png", "2.3 ms", CRect(100, 100, 180, 116), centred ? 1 : 0));
        frame->removeView(d);
    }
    auto* d = place(new K2ValueDisplay(CRect(100, 100, 180, 116), &listener, 9, frame, true));
    d->attach(&v, &effect, 2);
    d->setPictureFont(&font);
    Recorder edits;
    d->editListener = &edits;
    // Reports now land in v, the display's own source, so the wheel step further down starts from
    // where the drag ended.
    listener.sink = &v;
    // Press and release report nothing; drags and wheel steps do.
    drag(CPoint(110, 110), CPoint(110, 100));
    // Ten pixels up make ten reports and 0.3 + 10 x 0.01 = 0.4. The edit listener sees the bounds
    // of the gesture but none of the values.
    EXPECT_EQ(listener.values.size(), 10u);
    EXPECT_NEAR(v, 0.4f, 1e-5);
    EXPECT_EQ(edits.events, (std::vector<std::string>{"begin", "end"}));
    listener.clear();
    edits.clear();
    host.wheel(CPoint(110, 110), -2.0f, 0);
    // Two steps down from 0.4: 0.4 - 2 x 0.0175 = 0.365.
    EXPECT_NEAR(v, 0.365f, 1e-5);
    EXPECT_EQ(edits.events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(listener.values.size(), 1u);

    // After attach the next poll redraws whatever the value; after that only a change does.
    host.tick();
    d->attach(&v, &effect, 2);
    // Attaching sets the remembered value to a number far outside 0 to 1, so the next poll finds a
    // difference even though v has not changed.
    EXPECT_EQ(d->getLastDrawnValue(), 1000.345f);
    // Cleared after attaching, so that the draws found next come from the poll alone.
    host.getDrawLog().clear();
    host.tick();
    EXPECT_FALSE(host.getDrawLog().bitmapDraws("FNT DSP.png").empty());
    host.getDrawLog().clear();
    host.tick();
    EXPECT_TRUE(host.getDrawLog().bitmapDraws("FNT DSP.png").empty());
    d->detach();
    // Once detached, the display refuses a press just like one that was never attached.
    EXPECT_EQ(host.mouseDown(CPoint(110, 110), kLButton), VSTGUI::kMouseEventNotHandled);
}

}  // namespace

// Every editor control polled without allocating, and one window of them rendered in several
// states (knobs at 0, mid and 1 with ranges, faders, buttons, switches, the selector hovered,
// curves and the step editor) into a PNG beside the test program for review.

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "OTLib/gui/OTKnob.h"
#include "editor/ActiveDrawer.h"
#include "editor/BehaviorCurve.h"
#include "editor/CasetteBackground.h"
#include "editor/ControlFixture.h"
#include "editor/CurveSelector.h"
#include "editor/DWFader.h"
#include "editor/GainFader.h"
#include "editor/IntegerKnob.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/K2ValueDisplay.h"
#include "editor/KnobVisualizer.h"
#include "editor/LfoCurve.h"
#include "editor/ModAmountSwitch.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "editor/StepSeqView.h"
#include "editor/ValDisp.h"
#include "editor/VedoraveFader.h"
#include "support/AllocationGuard.h"

using control_test::ControlFixture;

namespace {

// Builds the editor's controls on a headless window and checks them in two ways, by painting them
// and by polling them. The fixture owns the numbers, and the controls hold pointers to them, so a
// test changes what a control shows by writing a field. The render test swaps the fixture's window
// root for one on a larger host, sets each control to a chosen state, ticks, repaints, then checks
// draw log and pixels. The poll test stays on the fixture's host and calls update on its controls
// directly under an allocation guard, first with steady sources and then with moved ones.
class ControlsRenderAndPollTest : public ControlFixture {
protected:
    static constexpr int kWide = 739;
    static constexpr int kHigh = 511;

    // The range is written after pageKnob has already placed the knob, which works because nothing
    // is painted until the test ticks or repaints the host.
    K2ModulatableKnob* knob(CPoint at, bool big, float* base, float* mod, float lower, float upper)
    {
        K2ModulatableKnob* k = pageKnob(at, big, base, mod);
        k->rangeLower = lower;
        k->rangeUpper = upper;
        return k;
    }

    // The sources every control of the render and the poll test reads.
    float zero = 0.0f, mid = 0.5f, one = 1.0f, modLow = 0.1f, modMid = 0.65f, modHigh = 0.9f;
    // Controls keep the addresses of these fields, not copies. As fixture members they outlive the
    // controls, which go with the window root in TearDown.
    float fader = 0.7f, dryWet = 0.35f, gain = 0.5f, slotKnob = 0.6f, phase = 0.3f, onValue = 1.0f;
    float switchValue = -1.0f, bypass = 0.0f, running = 1.0f, rate = 0.6f, steps[16] = {};
    int shape = 1, curve = 4;
};

TEST_F(ControlsRenderAndPollTest, RenderedWindowOfControlsInSeveralStates)
{
    // The fixture's 400 by 240 window is too small here: the selector reaches x 719 and the
    // cassette y 379.
    HeadlessWindowHost big(kWide, kHigh);
    // SetUp's root sits on the fixture's own host, so it is replaced by one bound to the larger
    // host. The frame member must hold the new root because place and the control constructors use
    // it.
    delete frame;
    frame = new OTFrame(CRect(0, 0, kWide, kHigh), static_cast<VSTGUI::CFrameHost*>(&big), &gestures);
    // SetUp linked the editor only to the root just deleted, so the link is made again before any
    // control is placed.
    frame->setOTEditor(plugin->getUniEditor());
    frame->setBackgroundColor(VSTGUI::MakeCColor(40, 40, 44, 255));

    // Small knobs at 0, mid and 1 with their modulation ranges; big knobs the same.
    knob(CPoint(20, 20), false, &zero, &modLow, 0.0f, 0.25f);
    // The modulated value lies inside its range, 0.65 between 0.3 and 0.8, and apart from the base
    // of 0.5, so needle, modulation and range marks can be told apart in the picture.
    knob(CPoint(90, 20), false, &mid, &modMid, 0.3f, 0.8f);
    knob(CPoint(160, 20), false, &one, &modHigh, 0.6f, 1.0f);
    knob(CPoint(20, 90), true, &zero, &modLow, 0.0f, 0.3f);
    knob(CPoint(100, 90), true, &mid, &modMid, 0.2f, 0.9f);
    knob(CPoint(180, 90), true, &one, &modHigh, 0.5f, 1.0f);

    place(new VedoraveFader(CRect(270, 20, 318, 327), &listener, 8, frame, bitmap("Main Vedorave FDR.png"), &fader));
    place(new DWFader(CRect(20, 180, 169, 193), &listener, 9, frame, bitmap("Main FDR DryWet.png"), &dryWet));
    auto* g = place(new GainFader(CRect(330, 20, 353, 120), &listener, 10, frame));
    g->handle = bitmap("Edit FDR Gain.png");
    g->handleHeight = 13;
    g->valueSource = &gain;
    // Visualizers are 18 pixels wide at a pitch of 22, leaving gaps of 4. The last spans x 174 to
    // 192, clear of the integer knob at 200. Only slot 2 is drawn selected.
    for (int s = 0; s < 8; ++s) {
        auto* v = new KnobVisualizer(CRect(20 + 22 * s, 210, 38 + 22 * s, 228), &listener, s, frame);
        v->setBackground(bitmap("Edit KNB Selector.png"));
        v->valueSource = &slotKnob;
        v->slotIndex = s;
        v->selected = s == 2;
        place(v);
    }
    auto* q = place(new IntegerKnob(CRect(200, 210, 219, 229), &listener, 5, frame, 12));
    q->setBackground(bitmap("Edit MNU Quantize.png"));
    q->step = 7;
    auto* on = place(new OnMouseOverButtonWithState(CRect(20, 250, 33, 273), &listener, 4, frame));
    on->setBackground(bitmap("Edit BTN Switch V3.png"));
    on->valueSource = &onValue;
    // No source is attached, so the value is set directly: i - 1 gives -1, 0 and 1, one switch for
    // each position.
    for (int i = 0; i < 3; ++i) {
        auto* sw = place(new ModAmountSwitch(CRect(50 + 20 * i, 250, 63 + 20 * i, 273), &listener, 6, frame));
        sw->setBackground(bitmap("Edit BTN Switch V3.png"));
        sw->setValue(static_cast<float>(i - 1));
    }
    auto* hover = place(new OnMouseOverButton(CRect(130, 250, 162, 269), &listener, 3, frame));
    hover->setBackground(bitmap("Main BTN Undo.png"));
    // Both drawers share the running source at 1, while the last source differs: row 0 reads 0 and
    // row 1 reads 1.
    for (int row = 0; row < 2; ++row) {
        auto* a = place(new ActiveDrawer(CRect(180 + 30 * row, 250, 207 + 30 * row, 277), nullptr, 0, frame, row,
                                         &running, row ? &one : &bypass));
        a->setBackground(bitmap("Main KNB Master VAL.png"));
    }
    auto* cassette = new CasetteBackground(CRect(20, 300, 118, 379), nullptr, 0, frame, &plugin->getSlot(0));
    place(cassette);
    auto* lfo = new LfoCurve(CRect(380, 20, 480, 90), &listener, 3, frame);
    lfo->phaseSource = &phase;
    lfo->shapeSource = &shape;
    place(lfo);
    auto* thumb = place(new BehaviorCurve(CRect(500, 20, 527, 47), &listener, 0, frame));
    thumb->setBackground(bitmap("Edit KNB DSP Curve.png"));
    thumb->curveSource = &curve;
    // Since 7 and 16 share no factor, the sixteen steps take each height from 0 to 15 once, in
    // mixed order: 0, 7, 14, 5 and so on. Dividing by 15 scales them to 0..1, with step 9 (63 % 16
    // = 15) at full height.
    for (int i = 0; i < 16; ++i)
        steps[i] = static_cast<float>((i * 7) % 16) / 15.0f;
    auto* seq = place(new StepSeqView(CRect(380, 110, 540, 170), &listener, 0, frame));
    seq->steps = steps;
    seq->offsetSource = &zero;
    auto* selector = place(new CurveSelector(CRect(540, 200, 719, 351), &listener, 44, frame));
    // The current curve differs from the cell hovered below, so both markings appear in one
    // picture.
    selector->currentCurve = 6;

    // Hover the selector's cell 13 and let the controls poll, then paint everything.
    big.mouseMoved(CPoint(540 + 20 + 28 * 3 + 5, 200 + 17 + 28 * 1 + 5), 0);
    // The pointer is at (649, 250), 5 pixels into column 3, row 1 of the 28 pixel grid. Cell 13
    // fits numbering down columns of four: 3 * 4 + 1.
    big.tick();
    big.repaintAll();
    EXPECT_EQ(selector->getHoveredCell(), 13);
    // The last logged draw is the one from the newest paint. Its corner is the grid inset plus
    // whole cells: 20 + 84 = 104 across and 17 + 28 = 45 down, with a side of 28.
    EXPECT_EQ(big.getDrawLog().bitmapDraws("MNU Curve Hovered.png").back().rect,
              CRect(540 + 104, 200 + 45, 540 + 132, 200 + 73));

    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/')) + "/editor-controls.png";
    ASSERT_TRUE(big.writePNG(path));

    // Something was drawn where each group sits, not the background.
    const CColor background = VSTGUI::MakeCColor(40, 40, 44, 255);
    // The points fall, in order, in the first small knob, the middle big knob, the dry/wet fader,
    // the selector and the tall fader.
    for (CPoint p : {CPoint(47, 47), CPoint(135, 125), CPoint(94, 186), CPoint(600, 260), CPoint(294, 115)})
        EXPECT_NE(big.pixel(p.x, p.y), background) << p.x << "," << p.y;
    // The root refers to the local host, so it has to go before that host leaves scope. A new root
    // on the fixture's host takes its place for TearDown to delete.
    frame->removeAll();
    delete frame;
    frame = new OTFrame(CRect(0, 0, kWidth, kHeight), static_cast<VSTGUI::CFrameHost*>(&host), &gestures);
}

TEST_F(ControlsRenderAndPollTest, EveryControlPollsWithoutAllocating)
{
    std::vector<OTControl*> controls;
    // The window root owns the controls; the vector only lists them for polling and is filled
    // before any guard is active.
    auto add = [&](OTControl* c) { controls.push_back(place(c)); };
    auto* k = new K2ModulatableKnob(CRect(0, 0, 55, 55), &listener, 12, frame);
    k->init(bitmap("Edit KNB.png"), bitmap("Edit KNB Needle.png"), 128);
    k->valueSource = &mid;
    k->modulationSource = &modMid;
    add(k);
    auto* vd = new ValDisp(CRect(0, 60, 30, 75), &listener, 1, frame, false);
    vd->attach(&rate);
    add(vd);
    auto* td = new K2ValueDisplay(CRect(0, 80, 60, 95), &listener, 2, frame, true);
    td->attach(&rate, nullptr, 0);
    add(td);
    add(new VedoraveFader(CRect(100, 0, 148, 200), &listener, 8, frame, bitmap("Main Vedorave FDR.png"), &fader));
    add(new DWFader(CRect(150, 0, 299, 13), &listener, 9, frame, bitmap("Main FDR DryWet.png"), &dryWet));
    auto* g = new GainFader(CRect(150, 20, 173, 120), &listener, 10, frame);
    g->valueSource = &gain;
    add(g);
    auto* v = new KnobVisualizer(CRect(180, 20, 198, 38), &listener, 0, frame);
    v->valueSource = &slotKnob;
    v->plugin = plugin;
    add(v);
    add(new IntegerKnob(CRect(200, 20, 219, 39), &listener, 5, frame, 12));
    add(new OnMouseOverButton(CRect(220, 20, 240, 40), &listener, 3, frame));
    auto* b = new OnMouseOverButtonWithState(CRect(240, 20, 260, 40), &listener, 4, frame);
    b->valueSource = &onValue;
    add(b);
    auto* sw = new ModAmountSwitch(CRect(260, 20, 273, 43), &listener, 6, frame);
    sw->valueSource = &switchValue;
    add(sw);
    add(new ActiveDrawer(CRect(280, 20, 307, 47), nullptr, 0, frame, 1, &running, &bypass));
    add(new CasetteBackground(CRect(0, 100, 98, 179), nullptr, 0, frame, &plugin->getSlot(0)));
    auto* lfo = new LfoCurve(CRect(100, 120, 200, 190), &listener, 3, frame);
    lfo->phaseSource = &phase;
    lfo->shapeSource = &shape;
    add(lfo);
    add(new CurveSelector(CRect(200, 50, 379, 201), &listener, 44, frame));
    auto* seq = new StepSeqView(CRect(0, 200, 160, 239), &listener, 0, frame);
    seq->steps = steps;
    seq->offsetSource = &phase;
    add(seq);
    // The point lies inside the selector alone, so it is polled while hovered. The tick then gives
    // the controls a first poll outside the counted rounds.
    host.mouseMoved(CPoint(250, 100), 0);
    host.tick();

    // Twice unchanged, then once after every source moved.
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            // Halving and adding 0.01 leaves only 0.02 unchanged, and no listed source starts
            // there, so each one really moves: 0.5 becomes 0.26 and 1 becomes 0.51. Results stay
            // within 0..1.
            for (float* f : {&mid, &modMid, &rate, &fader, &dryWet, &gain, &slotKnob, &onValue, &running, &phase})
                *f = *f * 0.5f + 0.01f;
            switchValue = 1.0f;
            shape = 3;
        }
        alloc_guard::reset();
        {
            // The inner block ends the guard before the expectation runs, so only the update calls
            // are counted and not the test library's own allocations.
            alloc_guard::Scope guard;
            for (OTControl* c : controls)
                c->update(nullptr);
        }
        EXPECT_EQ(alloc_guard::count(), 0u) << "round " << round;
    }
}

}  // namespace

// The LFO shape panels of the effect page: where their readouts and curve stand, binding, the
// waveform menu with its step editor, the rate divider's records (the divisor index, which undo
// brings back), step gestures and the step menu's clipboard, and a render of the page with an
// LFO in step mode.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "EffectPageFixture.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "editor/EditView.h"
#include "editor/K2ValueDisplay.h"
#include "editor/LfoAddView.h"
#include "editor/LfoCurve.h"
#include "editor/StepSeqView.h"
#include "editor/ValDisp.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandBase.h"
#include "engine/OTCommandRememberChunk.h"
#include "engine/OTLfo.h"

namespace {

class LfoShapePanelTest : public EffectPageFixture {
protected:
    void report(LfoAddView* p, long tag, float value)
    {
        OTControl* c = tag == LfoAddView::kStepMenu ? p->getStepMenu() : p->getControlByTag(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        p->valueChanged(c);
    }
    OTLfo* lfoOf(unsigned int s, int l) const
    {
        KnobEngine& e = plugin->getSlot(static_cast<int>(s));
        return l ? e.getLfo2() : e.getLfo1();
    }
};

TEST_F(LfoShapePanelTest, TheReadoutsAndCurveStandWhereThePanelPutsThem)
{
    openWithEditButton(0);
    // The panels' corners on the page, and each child's place and size in a panel (slot 0's tags).
    const CPoint corners[2] = {CPoint(55, 227), CPoint(515, 227)};
    const struct {
        long tag[2];
        CRect rect;
    } children[] = {
        {{23, 29}, CRect(25, 82, 70, 94)},                     // rate
        {{LfoAddView::kDivider, LfoAddView::kDivider}, CRect(71, 82, 96, 94)},  // rate divider
        {{24, 30}, CRect(131, 82, 166, 94)},                   // phase
        {{LfoAddView::kCurve, LfoAddView::kCurve}, CRect(4, 13, 165, 83)},
        {{LfoAddView::kStepView, LfoAddView::kStepView}, CRect(4, 15, 165, 81)},
    };
    for (int l = 0; l < 2; ++l)
        for (const auto& c : children) {
            OTControl* child = page->getShapeView(l)->getControlByTag(c.tag[l]);
            ASSERT_NE(child, nullptr) << l << " " << c.tag[l];
            CRect expected(c.rect);
            expected.offset(corners[l].x, corners[l].y);
            EXPECT_EQ(child->getViewSize(), expected) << "LFO " << l + 1 << " tag " << c.tag[l];
        }
}

TEST_F(LfoShapePanelTest, BindingRenumbersTheReadoutsAndFollowsTheShape)
{
    lfoOf(4, 1)->shape = LfoAddView::kStepShape;
    for (unsigned int s : {4u, 0u, 4u}) {
        showFor(s);
        for (int l = 0; l < 2; ++l) {
            LfoAddView* p = page->getShapeView(l);
            ASSERT_NE(p, nullptr);
            const int rate = 12 + 29 * static_cast<int>(s) + (l ? 17 : 11);
            EXPECT_NE(dynamic_cast<K2ValueDisplay*>(p->getControlByTag(rate)), nullptr) << s << l;
            EXPECT_NE(dynamic_cast<K2ValueDisplay*>(p->getControlByTag(rate + 1)), nullptr) << s << l;
            auto* curve = dynamic_cast<LfoCurve*>(p->getControlByTag(LfoAddView::kCurve));
            auto* steps = dynamic_cast<StepSeqView*>(p->getControlByTag(LfoAddView::kStepView));
            ASSERT_TRUE(curve && steps);
            EXPECT_EQ(curve->parameterIndex, rate + 1);
            const bool stepShape = s == 4 && l == 1;
            EXPECT_EQ(steps->isVisible(), stepShape) << s << l;
            EXPECT_EQ(curve->getMouseEnabled(), !stepShape) << s << l;
            EXPECT_EQ(static_cast<const void*>(steps->steps), static_cast<const void*>(&lfoOf(s, l)->steps[0]));
            ASSERT_NE(p->getStepMenu(), nullptr);
            EXPECT_EQ(steps->menu, p->getStepMenu());
        }
    }
}

TEST_F(LfoShapePanelTest, WaveformChoiceShowsTheStepEditorAndIsUndone)
{
    showFor(2);
    LfoAddView* p = page->getShapeView(0);
    OTLfo* lfo = lfoOf(2, 0);
    lfo->shape = 0;
    auto* steps = p->getControlByTag(LfoAddView::kStepView);
    const std::size_t before = records();
    report(p, LfoAddView::kShapeMenu, 13.0f);
    EXPECT_EQ(lfo->shape.get(), 13);
    EXPECT_TRUE(steps->isVisible());
    EXPECT_FALSE(p->getControlByTag(LfoAddView::kCurve)->getMouseEnabled());
    report(p, LfoAddView::kShapeMenu, 0.0f);
    EXPECT_FALSE(steps->isVisible());
    ASSERT_EQ(records(), before + 2);
    EXPECT_STREQ(record(before), "Attribute Change");
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(lfo->shape.get(), 13);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(lfo->shape.get(), 0);
}

TEST_F(LfoShapePanelTest, DividerChangesOnlyAcrossDivisorsAndUndoBringsBackTheSameDivisor)
{
    showFor(1);
    LfoAddView* p = page->getShapeView(1);
    OTLfo* lfo = lfoOf(1, 1);
    auto* divider = dynamic_cast<ValDisp*>(p->getControlByTag(LfoAddView::kDivider));
    ASSERT_NE(divider, nullptr);
    CRect r = divider->getViewSize();
    CPoint at(r.left + 5, r.top + 5);
    const long left = VSTGUI::kLButton;

    lfo->rateMultiplier = 0.74f;
    EXPECT_EQ(ValDisp::divider(0.74f), 4);
    std::size_t before = records();
    divider->onMouseDown(at, left);
    CPoint down(at.x, at.y + 4);  // 0.74 - 0.04 = 0.70, still divisor 4
    divider->onMouseMoved(down, left);
    EXPECT_FLOAT_EQ(lfo->rateMultiplier.get(), 0.74f);
    CPoint up(at.x, at.y - 2);  // on to 0.76: divisor 8
    divider->onMouseMoved(up, left);
    EXPECT_NEAR(lfo->rateMultiplier.get(), 0.76f, 1e-5f);
    EXPECT_EQ(ValDisp::divider(lfo->rateMultiplier.get()), 8);
    divider->onMouseUp(up, left);
    ASSERT_EQ(records(), before + 1);

    // The divisor is trunc(value x 3.99), so a drag that ends just below 0.2506 stays on /1 and
    // leaves the LFO untouched (x 4 would make it /2): from 0.2403 up one pixel to 0.2503
    // (x 3.99 = 0.9987), and from 0 up 25 pixels to 0.25 (0.9975).
    const std::pair<float, int> belowAQuarter[] = {{0.2403f, 1}, {0.0f, 25}};
    for (const auto& [from, pixels] : belowAQuarter) {
        lfo->rateMultiplier = from;
        divider->onMouseDown(at, left);
        CPoint higher(at.x, at.y - pixels);
        divider->onMouseMoved(higher, left);
        EXPECT_FLOAT_EQ(lfo->rateMultiplier.get(), from) << pixels;
        divider->onMouseUp(higher, left);
    }

    // Pressed at 0, released at 1: /1 to /8, and undo and redo land on those divisors.
    lfo->rateMultiplier = 0.0f;
    before = records();
    divider->onMouseDown(at, left);
    CPoint top(at.x, at.y - 150);
    divider->onMouseMoved(top, left);
    divider->onMouseUp(top, left);
    EXPECT_FLOAT_EQ(lfo->rateMultiplier.get(), 1.0f);
    ASSERT_EQ(records(), before + 1);
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(ValDisp::divider(lfo->rateMultiplier.get()), 1);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(ValDisp::divider(lfo->rateMultiplier.get()), 8);

    // A wheel step within one divisor records nothing.
    lfo->rateMultiplier = 0.30f;
    before = records();
    divider->onWheel(at, 0.1f, 0);
    EXPECT_EQ(records(), before);
    divider->onWheel(at, 3.0f, 0);
    EXPECT_EQ(records(), before + 1);
    EXPECT_EQ(ValDisp::divider(lfo->rateMultiplier.get()), 4);
}

// A drag on the divider readout that crosses a divisor changes how fast the LFO runs at once,
// by the ratio of the two divisors (1, 2, 4, 8), while its rate stays where it was; undo and
// redo of that change do the same, and so does a load of the slot from before or after it.
TEST_F(LfoShapePanelTest, DividerDragAcrossADivisorChangesTheLfoSpeedAtOnce)
{
    struct Case {
        float from;
        long pixelsUp;  // one pixel moves the value by 0.01
        double speedRatio;
    };
    const Case cases[] = {
        {0.74f, 2, 0.5},      // /4 to /8
        {0.0f, 100, 0.125},   // /1 to /8
        {0.30f, -10, 2.0},    // /2 to /1
    };
    showFor(2);
    LfoAddView* p = page->getShapeView(0);
    OTLfo* lfo = lfoOf(2, 0);
    auto* divider = p->getControlByTag(LfoAddView::kDivider);
    ASSERT_NE(divider, nullptr);
    const CPoint at = centre(divider->getViewSize());
    // A rising saw from phase 0, offset 0, free running: one tick later it shows the phase step.
    lfo->shape = OTLfo::kSawUp;
    lfo->syncMode = OTLfo::kFreeRunning;
    lfo->phaseOffset = 0.0f;
    auto oneTick = [lfo] {
        const float start = lfo->restart();
        return static_cast<double>(lfo->onControlRate() - start);
    };
    for (const Case& c : cases) {
        lfo->rateMultiplier = c.from;
        lfo->updateRate(lfo->lastRate.get());
        const double before = oneTick();
        ASSERT_GT(before, 0.0) << c.from;
        ASSERT_LT(before, 0.1) << c.from;  // no wrap within a tick, even at twice the speed
        OTCommandRememberChunk snapshot(2, plugin);  // as a preset step keeps the slot first
        drag(at, CPoint(at.x, at.y - c.pixelsUp));
        EXPECT_NEAR(oneTick() / before, c.speedRatio, 1e-3 * c.speedRatio) << c.from;
        // Undo and redo bring the speed back with the divisor.
        ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
        EXPECT_NEAR(oneTick() / before, 1.0, 1e-3) << "undo " << c.from;
        ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
        EXPECT_NEAR(oneTick() / before, c.speedRatio, 1e-3 * c.speedRatio) << "redo " << c.from;
        // The slot loaded back from a snapshot runs at the speed it had, its rate unchanged.
        snapshot.undo(plugin);
        EXPECT_NEAR(oneTick() / before, 1.0, 1e-3) << "snapshot undo " << c.from;
        snapshot.redo(plugin);
        EXPECT_NEAR(oneTick() / before, c.speedRatio, 1e-3 * c.speedRatio) << "snapshot redo " << c.from;
    }
}

TEST_F(LfoShapePanelTest, StepGestureRecordsOnceAndTheMenuCopiesBetweenSlots)
{
    lfoOf(0, 0)->shape = LfoAddView::kStepShape;
    showFor(0);
    LfoAddView* p = page->getShapeView(0);
    OTLfo* lfo = lfoOf(0, 0);
    for (int i = 0; i < 16; ++i)
        lfo->steps[i] = 0.0f;
    auto* steps = dynamic_cast<StepSeqView*>(p->getControlByTag(LfoAddView::kStepView));
    ASSERT_NE(steps, nullptr);
    const std::size_t before = records();
    p->controlBeginEdit(steps);
    for (int i = 0; i < 16; ++i)
        lfo->steps[i] = static_cast<float>(i) / 15.0f;
    p->controlEndEdit(steps);
    ASSERT_EQ(records(), before + 1);
    EXPECT_STREQ(record(before), "Step Sequencer");
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(lfo->steps[15].get(), 0.0f);
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(lfo->steps[15].get(), 1.0f);

    const std::size_t count = records();
    report(p, LfoAddView::kStepMenu, 0.0f);  // Copy
    showFor(6);
    LfoAddView* other = page->getShapeView(1);
    report(other, LfoAddView::kStepMenu, 1.0f);  // Paste
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(lfoOf(6, 1)->steps[i].get(), static_cast<float>(i) / 15.0f) << i;
    report(other, LfoAddView::kStepMenu, 2.0f);  // Init to 50%
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(lfoOf(6, 1)->steps[i].get(), 0.5f) << i;
    EXPECT_EQ(records(), count);
}

TEST_F(LfoShapePanelTest, RendersThePageWithAnLfoInStepMode)
{
    OTLfo* lfo = lfoOf(0, 0);
    lfo->shape = LfoAddView::kStepShape;
    for (int i = 0; i < 16; ++i)
        lfo->steps[i] = static_cast<float>((i * 5) % 16) / 15.0f;
    openWithEditButton(0);
    window.tick();
    window.repaintAll();
    auto* steps = dynamic_cast<StepSeqView*>(page->getShapeView(0)->getControlByTag(LfoAddView::kStepView));
    ASSERT_NE(steps, nullptr);
    EXPECT_TRUE(steps->isVisible());
    const std::string png = ::testing::TempDir() + "effect_page_steps.png";
    ASSERT_TRUE(window.writePNG(png));
    std::cout << "rendered " << png << std::endl;

    // Each of the 16 bars, from the step shown first, stands at its step's level: in the
    // middle column of its bar the bar colour is on that row and on no other.
    const CRect& r = steps->getViewSize();
    const long w = r.width() / 16;
    const CColor bar = VSTGUI::MakeCColor(110, 208, 163, 255);
    for (int n = 0; n < 16; ++n) {
        const int i = (steps->firstStep() + n) % 16;
        const long level = r.bottom - 1 - static_cast<long>(static_cast<double>(r.height() - 2) * lfo->steps[i].get());
        const int x = static_cast<int>(r.left + w * n + w / 2);
        std::vector<long> rows;
        for (long y = r.top; y < r.bottom; ++y)
            if (window.pixel(x, static_cast<int>(y)) == bar)
                rows.push_back(y);
        EXPECT_EQ(rows, std::vector<long>{level}) << "step " << i << " drawn " << n;
    }
}

}  // namespace

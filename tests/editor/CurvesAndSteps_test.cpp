// The LFO curve (scroll offset, phase drag, step shape refused), the behaviour thumbnail, the
// curve selector (grid maths, highlights, hover poll, choice and close) and the step editor
// (rotation, edge levels, staircase drawing, menu, gesture), driven through the headless host.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "editor/BehaviorCurve.h"
#include "editor/ControlFixture.h"
#include "editor/CurveSelector.h"
#include "editor/LfoCurve.h"
#include "editor/StepSeqView.h"

using control_test::ControlFixture;
using VSTGUI::kLButton;
using VSTGUI::kRButton;

namespace {

class CurvesAndStepsTest : public ControlFixture {};

TEST_F(CurvesAndStepsTest, LfoCurveScrollsWithThePhaseAndDragsIt)
{
    float phase = 0.25f;
    int shape = 2;
    auto* c = new LfoCurve(CRect(10, 10, 110, 80), &listener, 3, frame);
    ASSERT_EQ(c->getBackground(), bitmap("Edit DSP LFO.png"));
    c->phaseSource = &phase;
    c->shapeSource = &shape;
    c->parameterIndex = 24;
    place(c);
    listener.sink = &phase;
    auto drawn = [&] {
        const auto d = drawsOf("Edit DSP LFO.png");
        return d.size() == 1 ? d[0].offset : CPoint(-1, -1);
    };
    EXPECT_EQ(drawn(), CPoint(25 + 2, 2 * 70));
    shape = 40;  // beyond the picture's 14 rows: the last row
    EXPECT_EQ(drawn(), CPoint(27, 13 * 70));
    shape = 2;

    // A drag of 100 pixels to the left raises the phase by 1 (clamped); right lowers it.
    drag(CPoint(100, 40), CPoint(40, 40));
    EXPECT_NEAR(phase, 0.85f, 1e-5);
    drag(CPoint(50, 40), CPoint(10, 40));
    EXPECT_EQ(phase, 1.0f);
    drag(CPoint(20, 40), CPoint(30, 40));
    EXPECT_NEAR(phase, 0.9f, 1e-5);
    EXPECT_EQ(gestures.events, (std::vector<std::string>{"begin 24", "end 24", "begin 24", "end 24", "begin 24",
                                                         "end 24"}));
    // A press alone marks the curve for the next idle's redraw.
    host.tick();
    host.mouseDown(CPoint(50, 40), kLButton);
    EXPECT_EQ(tickDrawsOf("Edit DSP LFO.png").size(), 1u);
    host.mouseUp(CPoint(50, 40), 0);
    // The step shape is edited elsewhere: the curve refuses the press.
    shape = LfoCurve::kStepShape;
    listener.clear();
    EXPECT_EQ(host.mouseDown(CPoint(50, 40), kLButton), VSTGUI::kMouseEventNotHandled);
    EXPECT_TRUE(listener.values.empty());

    // The poll follows phase and shape.
    shape = 2;
    host.tick();
    EXPECT_TRUE(tickDrawsOf("Edit DSP LFO.png").empty());
    phase = 0.5f;
    EXPECT_EQ(tickDrawsOf("Edit DSP LFO.png").size(), 1u);
    shape = 3;
    EXPECT_EQ(tickDrawsOf("Edit DSP LFO.png").size(), 1u);
}

TEST_F(CurvesAndStepsTest, BehaviourThumbnailShowsItsCurveFrame)
{
    int curve = 7;
    auto* b = place(new BehaviorCurve(CRect(10, 10, 37, 37), &listener, 0, frame));
    b->setBackground(bitmap("Edit KNB DSP Curve.png"));
    EXPECT_TRUE(drawsOf("Edit KNB DSP Curve.png").empty());  // unbound
    b->curveSource = &curve;
    EXPECT_EQ(drawsOf("Edit KNB DSP Curve.png")[0].offset.y, 27 * 7);
    curve = 25;
    EXPECT_EQ(drawsOf("Edit KNB DSP Curve.png")[0].offset.y, 27 * 19);
    EXPECT_FALSE(b->getMouseEnabled());
}

TEST_F(CurvesAndStepsTest, CurveSelectorGridMaths)
{
    struct Case {
        int x, y, index;
    };
    const Case cases[] = {{20, 17, 0},  {47, 17, 0},   {48, 17, 4},  {20, 45, 1},  {159, 128, 19},
                          {160, 17, -1}, {19, 17, -1}, {20, 16, -1}, {20, 129, -1}, {100, 100, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(CurveSelector::getIndexForPix(c.x, c.y), c.index) << c.x << "," << c.y;
    int x = 0, y = 0;
    CurveSelector::getPixForIndex(x, y, 19);
    EXPECT_EQ(x, 132);
    EXPECT_EQ(y, 101);
    for (int i = 0; i < CurveSelector::kCells; ++i) {
        CurveSelector::getPixForIndex(x, y, i);
        EXPECT_EQ(CurveSelector::getIndexForPix(x, y), i);
        EXPECT_EQ(CurveSelector::getIndexForPix(x + 27, y + 27), i);
    }
}

TEST_F(CurvesAndStepsTest, CurveSelectorHighlightsReportsAndClosesOnAnOutsideClick)
{
    auto* s = new CurveSelector(CRect(100, 50, 279, 201), &listener, 44, frame);
    place(s);
    ASSERT_EQ(s->getBackground(), bitmap("MNU Curve.png"));
    s->currentCurve = 5;  // column 1, row 1
    host.mouseMoved(CPoint(100 + 20 + 28 * 4 + 3, 50 + 17 + 28 * 2 + 3), 0);  // over cell 4 x 4 + 2 = 18
    host.tick();
    EXPECT_EQ(s->getHoveredCell(), 18);
    host.getDrawLog().clear();
    host.repaintAll();
    const auto grid = host.getDrawLog().bitmapDraws("MNU Curve.png");
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0].rect, CRect(100, 50, 279, 201));
    const auto selected = host.getDrawLog().bitmapDraws("MNU Curve Selected.png");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].rect, CRect(148, 95, 176, 123));
    EXPECT_EQ(selected[0].offset, CPoint(48, 45));
    const auto hovered = host.getDrawLog().bitmapDraws("MNU Curve Hovered.png");
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered[0].rect, CRect(232, 123, 260, 151));
    EXPECT_EQ(hovered[0].offset, CPoint(132, 73));
    // Off the grid the hover goes; no selection draws no selected cell.
    host.mouseMoved(CPoint(105, 55), 0);
    host.tick();
    EXPECT_EQ(s->getHoveredCell(), -1);
    s->currentCurve = -1;
    EXPECT_TRUE(drawsOf("MNU Curve Selected.png").empty());
    EXPECT_TRUE(drawsOf("MNU Curve Hovered.png").empty());

    // A cell reports its index; off the grid inside the view nothing; outside it closes.
    s->showModal(kOTModalCloseOutside);
    click(CPoint(100 + 20 + 28 * 3, 50 + 17 + 28 * 3));  // cell 15
    EXPECT_EQ(listener.values, std::vector<float>{15.0f});
    click(CPoint(105, 55));
    EXPECT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(s->getValue(), -1.0f);
    EXPECT_TRUE(s->isVisible());
    CPoint outside(20, 20);
    EXPECT_EQ(s->onMouseDown(outside, kLButton), VSTGUI::kMouseEventHandled);
    EXPECT_FALSE(s->isVisible());
    EXPECT_NE(frame->getModalControl(), s);
    EXPECT_EQ(listener.values.size(), 1u);
}

TEST_F(CurvesAndStepsTest, StepEditorRotationEdgesMenuAndGesture)
{
    float steps[16] = {};
    float offset = 0.5f;
    auto* e = new StepSeqView(CRect(20, 20, 180, 100), &listener, 0, frame);
    e->steps = steps;
    e->offsetSource = &offset;
    place(e);
    EXPECT_EQ(e->firstStep(), 7);  // trunc(7.5)
    struct Case {
        long x, y;
        int step;
        float level;
    };
    const Case cases[] = {
        {20, 100, 7, 0.0f},   // left edge edits step 7; bottom edge sets 0
        {20, 20, 7, 1.0f},    // top edge sets 1
        {30, 60, 8, 0.5f},    // second column
        {179, 40, 6, 0.75f},  // last column wraps to step 6
        {180, 60, 6, 0.5f},   // the right edge counts as the last column
    };
    for (const Case& c : cases) {
        listener.clear();
        std::fill(std::begin(steps), std::end(steps), 0.25f);
        click(CPoint(c.x, c.y));
        EXPECT_FLOAT_EQ(steps[c.step], c.level) << c.x << "," << c.y;
        EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "end"}));
        EXPECT_EQ(std::count(std::begin(steps), std::end(steps), 0.25f), c.level == 0.25f ? 16 : 15);
    }
    EXPECT_FLOAT_EQ(e->recttotabley(10), 1.0f);
    EXPECT_FLOAT_EQ(e->recttotabley(120), 0.0f);
    EXPECT_EQ(e->recttotablex(0), 7);

    // A drag paints the steps it crosses, inside one gesture.
    offset = 0.0f;
    std::fill(std::begin(steps), std::end(steps), 0.0f);
    listener.clear();
    drag(CPoint(20, 40), CPoint(179, 40));
    EXPECT_EQ(std::count(std::begin(steps), std::end(steps), 0.75f), 16);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(listener.values.empty());

    // A right click opens the menu and changes no step; its release ends no gesture.
    auto* menu = place(new OTControl(CRect(300, 150, 380, 200), nullptr, 0, frame));
    menu->setVisible(false);
    e->addMenu(menu);
    listener.clear();
    click(CPoint(60, 90), kRButton);
    EXPECT_EQ(std::count(std::begin(steps), std::end(steps), 0.75f), 16);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(frame->getModalControl(), menu);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(e->onWheel(CPoint(60, 60), 1.0f, 0));
}

TEST_F(CurvesAndStepsTest, StepEditorDrawsARotatedStaircase)
{
    float steps[16];
    for (int i = 0; i < 16; ++i)
        steps[i] = i / 15.0f;
    float offset = 0.0f;
    auto* e = place(new StepSeqView(CRect(0, 0, 160, 62), &listener, 0, frame));
    e->steps = steps;
    e->offsetSource = &offset;
    host.repaintAll();
    // Step i: the top line at y = 61 - trunc(60 x i / 15), 10 pixels wide, in the light green.
    for (int i : {0, 5, 15}) {
        const int y = 61 - static_cast<int>(60.0f * steps[i]);
        const CColor top = host.pixel(i * 10 + 5, y);
        EXPECT_EQ(top.green, 208) << i;
        EXPECT_EQ(top.red, 110) << i;
    }
    // The riser into step 5 stands at x = 50 between the rows of steps 4 (45) and 5 (41), in the
    // darker green.
    const CColor riser = host.pixel(50, 43);
    EXPECT_EQ(riser.red, 91);
    EXPECT_EQ(riser.green, 125);
    EXPECT_EQ(riser.blue, 111);
    // Rotated by half a cycle the first column shows step 7.
    offset = 0.5f;
    host.tick();
    const int y7 = 61 - static_cast<int>(60.0f * steps[7]);
    EXPECT_EQ(host.pixel(5, y7).green, 208);
    // A poll without an offset change does not redraw.
    host.getDrawLog().clear();
    EXPECT_FALSE(e->isDirty());
}

TEST(BoundPointTest, ClampsALinesEndsIntoTheRectangle)
{
    const CRect r(10, 10, 20, 20);
    CPoint a(5, 15), b(25, 30);
    EXPECT_TRUE(boundPoint(a, b, CRect(0, 0, 5, 15)));  // a on the corner edge counts
    a = CPoint(5, 15);
    b = CPoint(15, 12);
    EXPECT_TRUE(boundPoint(a, b, r));
    EXPECT_EQ(a, CPoint(10, 15));
    EXPECT_EQ(b, CPoint(15, 12));
    a = CPoint(0, 0);
    b = CPoint(30, 30);
    EXPECT_FALSE(boundPoint(a, b, r));
    EXPECT_EQ(a, CPoint(0, 0));
    EXPECT_EQ(b, CPoint(30, 30));
}

}  // namespace

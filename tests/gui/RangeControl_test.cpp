// The two-handle range control: handle drags with steps, pushing and stopping, range moves,
// the external floats and the crossed bar of free mode.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTMinMaxControl.h"

using gui_test::Canvas;
using gui_test::RecordingListener;
using VSTGUI::MakeCColor;

namespace {

constexpr long kLeft = 2;

struct Range {
    Range(long width = 100)
    {
        frame = new OTFrame(CRect(0, 0, 200, 60), nullptr, nullptr);
        control = new OTMinMaxControl(CRect(10, 10, 10 + width, 30), &listener, 7, 8, frame);
        frame->addView(control);
    }
    ~Range() { delete frame; }
    void set(float minimum, float maximum)
    {
        control->setValue(minimum);
        control->maximum = maximum;
    }
    // Handles without bitmaps are 5 pixels wide for hit testing: 90 pixels of travel.
    long minHandle() const { return 10 + static_cast<long>(90.0f * control->getValue()) + 1; }
    long maxHandle() const { return 15 + static_cast<long>(90.0f * control->maximum) + 1; }
    void drag(long fromX, long toX)
    {
        CPoint p(fromX, 20);
        control->onMouseDown(p, kLeft);
        CPoint q(toX, 20);
        control->onMouseMoved(q, kLeft);
        control->onMouseUp(q, 0);
    }
    OTFrame* frame;
    OTMinMaxControl* control;
    RecordingListener listener;
};

}  // namespace

TEST(OTMinMaxControlTest, HandleDragsSnapToStepsAndReportUnderTheirOwnTags)
{
    struct Case { int steps; float minimum, maximum; bool minHandle; long toX; float wantMin, wantMax; long tag; };
    const Case cases[] = {
        {4, 0.0f, 1.0f, true, 200, 0.875f, 1.0f, 7},   // right end: step 3 of 4
        {4, 0.5f, 1.0f, true, -50, 0.0f, 1.0f, 7},     // left end: step 0 is 0
        {0, 0.2f, 1.0f, true, 60, 0.5f, 1.0f, 7},      // continuous
        {4, 0.0f, 0.5f, false, 200, 0.0f, 0.875f, 8},  // the maximum handle
        {2, 0.0f, 0.5f, false, 10, 0.0f, 0.0f, 8},
    };
    for (const Case& c : cases) {
        Range r;
        r.control->steps = c.steps;
        r.set(c.minimum, c.maximum);
        r.drag(c.minHandle ? r.minHandle() : r.maxHandle(), c.toX);
        EXPECT_FLOAT_EQ(r.control->getValue(), c.wantMin) << c.steps << " " << c.toX;
        EXPECT_FLOAT_EQ(r.control->maximum, c.wantMax) << c.steps << " " << c.toX;
        EXPECT_EQ(r.control->getTag(), c.tag);
        ASSERT_EQ(r.listener.tags.size(), 2u);  // the move and the release
        EXPECT_EQ(r.listener.tags[0], c.tag);
    }
}

TEST(OTMinMaxControlTest, PressesPickAHandleOrTheRangeAtTheHandlesEdges)
{
    // Minimum 0.2, maximum 0.8: the minimum handle covers 28..32, the maximum handle starts at 87.
    enum Pick { kMinimum, kWhole, kMaximum };
    const std::pair<long, Pick> presses[] = {{32, kMinimum}, {33, kWhole}, {86, kWhole}, {87, kMaximum}};
    for (const auto& [x, pick] : presses) {
        Range r;
        r.set(0.2f, 0.8f);
        CPoint p(x, 20);
        r.frame->onMouseDown(p, kLeft);
        EXPECT_EQ(r.control->movingRange, pick == kWhole) << x;
        EXPECT_EQ(r.control->selected && r.control->draggingMinimum, pick == kMinimum) << x;
        EXPECT_EQ(r.control->selected && !r.control->draggingMinimum, pick == kMaximum) << x;
        r.frame->onMouseUp(p, 0);
    }
}

TEST(OTMinMaxControlTest, HandlesStopAtEachOtherOrPushWithoutFreeModeAndCrossInIt)
{
    struct Case { bool push, free, minHandle; float minimum, maximum; long toX; float wantMin, wantMax; };
    const Case cases[] = {
        {false, false, true, 0.2f, 0.5f, 90, 0.5f, 0.5f},  // stops at the maximum
        {true, false, true, 0.2f, 0.5f, 90, 0.8f, 0.8f},   // pushes it
        {false, false, false, 0.5f, 0.8f, 30, 0.5f, 0.5f},
        {true, false, false, 0.5f, 0.8f, 30, 0.2f, 0.2f},  // carries the minimum down
        {false, true, true, 0.2f, 0.5f, 90, 0.8f, 0.5f},   // free: they cross
    };
    for (const Case& c : cases) {
        Range r;
        r.control->push = c.push;
        r.control->free = c.free;
        r.set(c.minimum, c.maximum);
        const long from = c.free ? 10 + static_cast<long>(95.0f * c.minimum) + 1 : (c.minHandle ? r.minHandle() : r.maxHandle());
        r.drag(from, c.toX);
        EXPECT_FLOAT_EQ(r.control->getValue(), c.wantMin) << c.push << c.free << c.minHandle;
        EXPECT_FLOAT_EQ(r.control->maximum, c.wantMax) << c.push << c.free << c.minHandle;
    }
}

TEST(OTMinMaxControlTest, RangeMovesKeepTheirWidthAndStopShortOfTheEnds)
{
    struct Case { int steps; float minimum, maximum; long dx; float wantMin, wantMax; };
    const Case cases[] = {
        {0, 0.5f, 0.9f, 20, 0.5f, 0.9f},     // past 1: nothing
        {0, 0.1f, 0.5f, -20, 0.1f, 0.5f},    // below 0: nothing
        {0, 0.5f, 0.9f, -10, 0.4f, 0.8f},
        {0, 0.5f, 0.75f, -50, 0.0f, 0.25f},  // onto 0 exactly: moves
        {0, 0.25f, 0.5f, 50, 0.75f, 1.0f},   // onto 1 exactly: moves
        {4, 0.375f, 0.625f, 25, 0.625f, 0.875f},  // one step of four, width one step
        {4, 0.375f, 0.625f, -25, 0.0f, 0.375f},   // down to step 0, which is 0 itself
    };
    for (const Case& c : cases) {
        Range r;
        r.control->steps = c.steps;
        r.set(c.minimum, c.maximum);
        const long middle = (r.minHandle() + 4 + r.maxHandle()) / 2;
        r.drag(middle, middle + c.dx);
        EXPECT_NEAR(r.control->getValue(), c.wantMin, 1e-6f) << c.dx;
        EXPECT_NEAR(r.control->maximum, c.wantMax, 1e-6f) << c.dx;
        EXPECT_EQ(r.control->getTag(), 7) << "a range move keeps the tag";
    }
    // With external floats the move writes through them.
    Range r;
    float low = 0.2f, high = 0.4f;
    r.control->externalMinimum = &low;
    r.control->externalMaximum = &high;
    r.set(low, high);
    r.drag(40, 50);
    EXPECT_NEAR(low, 0.3f, 1e-6f);
    EXPECT_NEAR(high, 0.5f, 1e-6f);
}

TEST(OTMinMaxControlTest, ExternalFloatsMarkItDirtyAndZeroWidthDragsChangeNothing)
{
    Range r;
    float low = 0.0f, high = 1.0f, pos = -1.0f;
    r.control->externalMinimum = &low;
    r.control->externalMaximum = &high;
    r.control->externalPosition = &pos;
    r.control->setDirty(false);
    r.control->update(nullptr);
    EXPECT_FALSE(r.control->isDirty());
    pos = 0.5f;
    r.control->update(nullptr);
    EXPECT_TRUE(r.control->isDirty());

    Range zero(0);
    zero.drag(10, 80);
    EXPECT_EQ(zero.control->getValue(), 0.0f);
    EXPECT_EQ(zero.control->maximum, 1.0f);
    zero.set(0.2f, 0.6f);
    zero.drag(10, -80);
    EXPECT_EQ(zero.control->getValue(), 0.2f);
}

TEST(OTMinMaxControlTest, DrawsTheRangeThePositionAndTheCrossedBar)
{
    OTFrame frame(CRect(0, 0, 220, 70), nullptr, nullptr);
    float low = 0.2f, high = 0.7f, pos = 0.5f;
    auto* plain = new OTMinMaxControl(CRect(10, 10, 210, 30), nullptr, 1, 2, &frame);
    plain->externalMinimum = &low;
    plain->externalMaximum = &high;
    plain->externalPosition = &pos;
    auto* crossed = new OTMinMaxControl(CRect(10, 40, 210, 60), nullptr, 3, 4, &frame);
    crossed->free = true;
    crossed->setValue(0.8f);
    crossed->maximum = 0.2f;
    frame.addView(plain);
    frame.addView(crossed);
    Canvas canvas(&frame, 220, 70);
    frame.draw(canvas.context);
    const std::string png = ::testing::TempDir() + "range_control.png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);

    // Range from 10 + 2 + (int)(196 * 0.2) = 51 to 10 + 2 + (int)(196 * 0.7) = 149, inset by 2;
    // the position bar from 51 to 10 + 2 + (int)(196 * 0.5) = 110, inset by 3.
    const CColor red = MakeCColor(255, 0, 0, 255), white = MakeCColor(255, 255, 255, 255);
    EXPECT_EQ(canvas.pixel(52, 12), red);
    EXPECT_EQ(canvas.pixel(52, 13), white);
    EXPECT_EQ(canvas.pixel(109, 20), white);
    EXPECT_EQ(canvas.pixel(110, 20), red);  // one handle too few taken off the travel reaches here
    EXPECT_EQ(canvas.pixel(148, 20), red);
    EXPECT_NE(canvas.pixel(150, 20), red);
    EXPECT_NE(canvas.pixel(52, 11), red);
    // Rows 12 to 27 for the range, 13 to 26 for the position bar: the same insets at the bottom.
    EXPECT_EQ(canvas.pixel(52, 26), white);
    EXPECT_EQ(canvas.pixel(52, 27), red);
    EXPECT_EQ(canvas.pixel(148, 27), red);
    EXPECT_NE(canvas.pixel(148, 28), red);
    // Crossed: between the maximum handle's right edge 10 + (int)(198 * 0.2) + 2 = 51 and the
    // minimum handle's left edge 10 + (int)(198 * 0.8) = 168.
    const CColor green = MakeCColor(0, 255, 0, 255);
    EXPECT_EQ(canvas.pixel(51, 50), green);
    EXPECT_EQ(canvas.pixel(167, 50), green);
    EXPECT_NE(canvas.pixel(168, 50), green);
    EXPECT_NE(canvas.pixel(100, 41), green);
    EXPECT_EQ(canvas.pixel(100, 57), green);
    EXPECT_NE(canvas.pixel(100, 58), green);
}

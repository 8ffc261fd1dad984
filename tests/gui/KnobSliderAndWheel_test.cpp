// Sliders and the wheel through the frame's entry points: a horizontal slider jumps to the
// pointer's place across it and tells its listener, a wheel step holds the touch flag up for the
// wheel touch time, and a handle slider draws its whole handle picture at the value's place.

#include <gtest/gtest.h>

#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTKnob.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawLog.h"

using gui_test::Canvas;
using gui_test::ManualClock;

namespace {

TEST(KnobSliderAndWheel, AHorizontalSliderJumpsToThePointersPlace)
{
    struct Case {
        int behaviour;
        long x;
        float value;  // in a slider from x 10 to 110
    };
    const Case cases[] = {{OTKnob::kSlider, 35, 0.25f},       {OTKnob::kSlider, 85, 0.75f},
                          {OTKnob::kSlider, 110, 1.0f},       {OTKnob::kHandleSlider, 35, 0.25f},
                          {OTKnob::kHandleSlider, 85, 0.75f}, {OTKnob::kHandleSlider, 110, 1.0f}};
    for (const Case& c : cases) {
        const int behaviour = c.behaviour;
        OTFrame frame(CRect(0, 0, 200, 60), nullptr, nullptr);
        gui_test::RecordingListener listener;
        auto* slider = new OTKnob(CRect(10, 10, 110, 30), &listener, 1, &frame, nullptr, 20, 1, 0.5f);
        slider->setBeginEndEdit(false);
        slider->behaviour = behaviour;
        slider->dragDirection = 1;
        frame.addView(slider);
        CPoint p(c.x, 20);
        frame.onMouseDown(p, VSTGUI::kLButton);
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << c.x << " behaviour " << behaviour;
        // The jump is told to the listener at once, before any move.
        ASSERT_EQ(listener.values.size(), 1u) << c.x << " behaviour " << behaviour;
        EXPECT_FLOAT_EQ(listener.values[0], c.value) << c.x << " behaviour " << behaviour;
        frame.onMouseUp(p, 0);
    }
}

TEST(KnobSliderAndWheel, AWheelStepHoldsTheTouchFlagForTheWheelTouchTime)
{
    ManualClock clock;
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* knob = new OTKnob(CRect(10, 10, 50, 50), nullptr, 1, &frame, nullptr, 40, 1, 0.5f);
    knob->setBeginEndEdit(false);
    float touch = 0.0f;
    knob->touchFlag = &touch;
    knob->wheelTouchTime = 300;
    frame.addView(knob);
    frame.idle();
    ASSERT_TRUE(frame.onWheel(CPoint(30, 30), 1.0f, 0));
    EXPECT_EQ(touch, 1.0f);
    clock.advanceMs(290);
    frame.idle();
    EXPECT_EQ(touch, 1.0f);
    clock.advanceMs(20);
    frame.idle();
    EXPECT_EQ(touch, 0.0f);
}

TEST(KnobSliderAndWheel, AHandleSliderDrawsItsWholeHandleAtTheValuesPlace)
{
    guikit_test::TempResources res;
    res.writePng("handle.png", 10, 6, [](int, int) { return 0x808080FFu; });
    auto* handle = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("handle.png"));
    OTFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    VSTGUI::CDrawLog log;
    frame.setDrawLog(&log);
    Canvas canvas(&frame, 100, 100);
    OTKnob slider(CRect(20, 10, 30, 60), nullptr, 1, &frame, handle, 6, 1, 0.5f);
    slider.behaviour = OTKnob::kHandleSlider;
    slider.movementKind = OTKnob::kVertical;
    slider.setValue(0.5f);
    slider.draw(canvas.context);
    const std::vector<VSTGUI::CDrawLogEntry> draws = log.bitmapDraws("handle.png");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rect, CRect(20, 32, 30, 38));  // top 10 + (int)(0.5 x (50 - 6))
    EXPECT_EQ(draws[0].offset, CPoint(0, 0));
    frame.setDrawLog(nullptr);
    handle->forget();
}

}  // namespace

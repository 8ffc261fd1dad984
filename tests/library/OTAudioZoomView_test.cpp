// The slice sampler overview driven with presses, drags and wheel steps: the zoom window keeps
// its shortest span, stops at both ends of the sample, and renders over the whole layer.

#include <gtest/gtest.h>

#include <vector>

#include "OTLib/views/OTAudioDraw.h"
#include "OTLib/views/OTAudioZoomView.h"
#include "library/SliceViewTestSupport.h"
#include "vstgui/CDragContainer.h"

using VSTGUI::kLButton;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {

// The overview is 400 pixels wide over 100000 frames: 250 frames a pixel from x = 12.
class OTAudioZoomViewTest : public sliceviewtest::SliceViewFixture {
protected:
    void SetUp() override
    {
        SliceViewFixture::SetUp();
        view = std::make_unique<OTAudioZoomView>(CRect(0, 0, 424, 31), &listener, 0, frame, sampler.get());
        view->startHandle = handle;
        view->endHandle = handle;
        view->markerBitmap = marker;
    }
    void setWindow(uint64_t start, uint64_t end)
    {
        sampler->rangeStart[0] = start;
        sampler->rangeEnd[0] = end;
    }
    static long xOf(int64_t frame) { return 12 + static_cast<long>(frame / 250); }
    void press(int64_t f) { CPoint p(xOf(f), 15); EXPECT_EQ(view->onMouseDown(p, kLButton), kMouseEventHandled); }
    void moveTo(long x) { CPoint p(x, 15); view->onMouseMoved(p, kLButton); }
    void release() { CPoint p(0, 15); view->onMouseUp(p, 0); }
    uint64_t start() const { return sampler->rangeStart[0]; }
    uint64_t end() const { return sampler->rangeEnd[0]; }

    std::unique_ptr<OTAudioZoomView> view;
};

}  // namespace

TEST_F(OTAudioZoomViewTest, PressesChooseAnEdgeOrTheWholeWindow)
{
    setWindow(30000, 60000);
    struct Case {
        int64_t frame;
        int mode;
    };
    // len / 3 = 10000: the start edge below frame 40000, the end edge above 50000.
    for (const Case& c : {Case{32000, 1}, Case{39750, 1}, Case{40000, 3}, Case{45000, 3}, Case{50000, 3},
                          Case{50250, 2}, Case{58000, 2}}) {
        setWindow(30000, 60000);
        press(c.frame);
        EXPECT_EQ(view->getDragMode(), c.mode) << c.frame;
        release();
        EXPECT_EQ(view->getDragMode(), 0);
    }
    // An edge press moves that edge at once.
    setWindow(30000, 60000);
    press(32000);
    EXPECT_EQ(start(), 32000u);
    release();
}

TEST_F(OTAudioZoomViewTest, EdgeDragsKeepTheShortestSpanAndStopAtTheEnds)
{
    setWindow(20000, 40000);
    press(21000);
    moveTo(xOf(39000));
    EXPECT_EQ(start(), 21000u) << "closer than 2000 frames to the end: no move";
    moveTo(xOf(37000));
    EXPECT_EQ(start(), 37000u);
    moveTo(-50);
    EXPECT_EQ(start(), 0u);
    release();

    press(39000);
    EXPECT_EQ(view->getDragMode(), 2);
    moveTo(xOf(1000));
    EXPECT_EQ(end(), 39000u);
    moveTo(2000);
    EXPECT_EQ(end(), 100000u);
    release();
    EXPECT_GE(listener.values.size(), 5u);
}

TEST_F(OTAudioZoomViewTest, TheWholeWindowStopsAtTheStartAndShortensAtTheEnd)
{
    setWindow(20000, 40000);
    press(30000);
    ASSERT_EQ(view->getDragMode(), 3);
    moveTo(xOf(5000));
    EXPECT_EQ(start(), 0u);
    EXPECT_EQ(end(), 20000u);
    moveTo(xOf(99750));
    EXPECT_EQ(start(), 89750u);
    EXPECT_EQ(end(), 100000u);
    release();
}

TEST_F(OTAudioZoomViewTest, WheelShiftsClampAtBothEnds)
{
    const CPoint inside(200, 15);
    setWindow(50000, 60000);
    EXPECT_TRUE(view->onWheel(inside, 1.0f, 0));  // 4 pixels: 1000 frames
    EXPECT_EQ(start(), 51000u);
    EXPECT_EQ(end(), 61000u);
    EXPECT_TRUE(view->onWheel(inside, 100.0f, 0));
    EXPECT_EQ(end(), 100000u);
    EXPECT_EQ(start(), 98000u);
    EXPECT_TRUE(view->onWheel(inside, -1000.0f, 0));
    EXPECT_EQ(start(), 0u);
    EXPECT_EQ(end(), 2000u);
    setWindow(3000, 20000);
    EXPECT_TRUE(view->onWheel(inside, -2.0f, 0));  // the start would fall below 2000
    EXPECT_EQ(end(), 18000u);
    EXPECT_EQ(start(), 16000u);
    EXPECT_FALSE(view->onWheel(CPoint(500, 15), 1.0f, 0));
}

TEST_F(OTAudioZoomViewTest, NarrowViewsAndEmptyLayersTakeNothing)
{
    OTAudioZoomView narrow(CRect(0, 0, 24, 31), &listener, 0, frame, sampler.get());
    narrow.startHandle = handle;
    CPoint p(10, 15);
    EXPECT_EQ(narrow.onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(narrow.onWheel(p, 1.0f, 0));
    narrow.preDraw();
    EXPECT_EQ(narrow.getAudioDraw().offscreen, nullptr);
    narrow.draw(canvas->context);

    sampler->currentLayer = 3;
    CPoint q(200, 15);
    EXPECT_EQ(view->onMouseDown(q, kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(view->onWheel(q, 1.0f, 0));
}

TEST_F(OTAudioZoomViewTest, RendersTheLayerWithItsWindowHandlesAndMarkers)
{
    setWindow(50000, 75000);
    sampler->sliceCount[0] = 3;
    sampler->markers[0][0] = 0;
    sampler->markers[0][1] = 60000;
    sampler->markers[0][2] = 99999;
    view->update(nullptr);  // the first idle renders
    EXPECT_TRUE(view->isDirty());
    view->draw(canvas->context);
    savePng("OTAudioZoomView_overview.png");

    // Rendered at (12, 8): the window is black and its handles white; outside, the back colour.
    const CColor back = VSTGUI::MakeCColor(32, 53, 64, 255);
    EXPECT_EQ(canvas->pixel(12 + 350, 8 + 2), back);
    EXPECT_EQ(canvas->pixel(12 + 260, 8 + 2), VSTGUI::MakeCColor(0, 0, 0, 255));
    EXPECT_EQ(canvas->pixel(12 + 260, 8), VSTGUI::MakeCColor(0, 0, 0, 255));  // from the top row
    EXPECT_EQ(canvas->pixel(12 + 200 + 1, 8 + 5), VSTGUI::kWhiteCColor);  // start handle at x 199..203
    EXPECT_EQ(canvas->pixel(12 + 200 + 1, 8 + 22), VSTGUI::kWhiteCColor);  // its whole height
    EXPECT_EQ(canvas->pixel(12 + 300 - 2, 8 + 5), VSTGUI::kWhiteCColor);  // end handle at x 296..300
    const CColor markerPixel = canvas->pixel(12 + 238, 8 + 5);          // int(60000 / n x 399) - 1
    EXPECT_EQ(markerPixel.red, 255);
    EXPECT_EQ(markerPixel.green, 0);
    EXPECT_EQ(canvas->pixel(12 + 239, 8 + 5), markerPixel);  // 2 wide: 238 and 239 only
    EXPECT_NE(canvas->pixel(12 + 237, 8 + 5).red, 255);
    // The burst (second quarter) reaches further from the middle line than the quiet sine.
    const long mid = 8 + 23 / 2;
    auto litRows = [&](long x) {
        int n = 0;
        for (long y = 8; y < 31; ++y) {
            const CColor c = canvas->pixel(static_cast<int>(x), static_cast<int>(y));
            n += c.red > 100 && c.green > 100 && c.blue > 100 && c.red < 200;
        }
        return n;
    };
    EXPECT_GT(litRows(12 + 150), litRows(12 + 350) + 5);
    // The last column's frames reach the end: it sits on the middle line, in the trace colour.
    EXPECT_EQ(canvas->pixel(12 + 399, mid), VSTGUI::MakeCColor(135, 147, 153, 255));
    EXPECT_LT(canvas->pixel(12 + 399, mid - 6).red, 100);
    EXPECT_LT(canvas->pixel(12 + 399, mid + 6).red, 100);
}

TEST_F(OTAudioZoomViewTest, AColumnIsReadEveryTwelfthFrameFromItsStartAt300FramesAPixel)
{
    // 40 columns of 300 frames, all silent but for single frames: at 300 frames a pixel the
    // render reads every int(0.02 x 300) + 6 = 12th frame of a column, from the column's start.
    constexpr int kWidth = 40, kHeight = 100;
    std::vector<float> buffer(kWidth * 300, 0.0f);
    buffer[10 * 300 + 12] = 0.5f;   // read: a bar from y 25 to 75
    buffer[10 * 300 + 11] = -0.9f;  // skipped; a stride of 11 or 1 would take it and reach y 5
    buffer[20 * 300 + 13] = 0.9f;   // skipped: the column stays on the middle line
    buffer[30 * 300 + 24] = -0.9f;  // read (the third frame read): a bar from y 5 to 95
    OTAudioDraw render;
    render.lineColor = VSTGUI::kWhiteCColor;
    render.preDraw(CRect(0, 0, kWidth, kHeight), buffer.data(), buffer.size(), frame, nullptr, -1, 0, nullptr);
    render.copyTo(canvas->context, CRect(0, 0, kWidth, kHeight));
    savePng("OTAudioDraw_stride.png");
    auto lit = [&](int x, int y) { return canvas->pixel(x, y).red > 128; };
    struct Case { int x, y; bool on; };
    const Case cases[] = {
        {10, 30, true}, {10, 70, true}, {10, 15, false}, {10, 85, false},
        {20, 30, false}, {20, 70, false},
        {30, 10, true}, {30, 90, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lit(c.x, c.y), c.on) << c.x << "," << c.y;
}

TEST_F(OTAudioZoomViewTest, FramesAPixelChooseALineACombOrABarAndTheWindowPictureIsInset)
{
    // A steady 0.5 at 100 pixels high: every column's point is y 25. Up to 32 frames a pixel the
    // points are joined (a line), up to 128 each drops back to the middle line (a comb), above
    // that each is a bar to y 75.
    enum Trace { kLine, kComb, kBar };
    constexpr int kWidth = 40, kHeight = 100;
    auto lit = [&](int x, int y) { return canvas->pixel(x, y).red > 128; };
    auto show = [&](const std::vector<float>& buffer) {
        OTAudioDraw render;
        render.lineColor = VSTGUI::kWhiteCColor;
        render.preDraw(CRect(0, 0, kWidth, kHeight), buffer.data(), buffer.size(), frame, nullptr, -1, 0, nullptr);
        render.copyTo(canvas->context, CRect(0, 0, kWidth, kHeight));
    };
    for (const auto& [perPixel, trace] : {std::pair{32, kLine}, {33, kComb}, {128, kComb}, {129, kBar}}) {
        const std::vector<float> buffer(static_cast<size_t>(kWidth * perPixel), 0.5f);
        show(buffer);
        EXPECT_TRUE(lit(10, 25)) << perPixel;
        EXPECT_EQ(lit(10, 40), trace != kLine) << perPixel;
        EXPECT_EQ(lit(10, 60), trace == kBar) << perPixel;
    }
    // Equal peaks either side: the lower one is taken (a comb tooth below the middle line); and a
    // layer no longer than the view is wide: the column ending on the last frame is drawn at 0.
    {
        std::vector<float> buffer(kWidth * 100, 0.0f);
        buffer[10 * 100] = 0.5f;
        buffer[10 * 100 + 8] = -0.5f;
        show(buffer);
        EXPECT_TRUE(lit(10, 70));
        EXPECT_FALSE(lit(10, 30));
    }
    {
        const std::vector<float> buffer(kWidth, 0.5f);
        show(buffer);
        savePng("OTAudioDraw_short.png");
        EXPECT_TRUE(lit(36, 25));
        EXPECT_FALSE(lit(38, 25));
    }
    // The window picture sits 4 pixels inside the window's columns 10..30: 14..25.
    {
        OTAudioDraw render;
        render.backColor = VSTGUI::MakeCColor(0, 0, 255, 255);
        render.windowColor = VSTGUI::kBlackCColor;
        render.preDraw(CRect(0, 0, kWidth, kHeight), nullptr, 0, frame, handle, 10, 30, nullptr);
        render.copyTo(canvas->context, CRect(0, 0, kWidth, kHeight));
        EXPECT_EQ(canvas->pixel(9, 5), VSTGUI::MakeCColor(0, 0, 255, 255));
        EXPECT_EQ(canvas->pixel(13, 5), VSTGUI::kBlackCColor);
        EXPECT_EQ(canvas->pixel(14, 5), VSTGUI::kWhiteCColor);
        EXPECT_EQ(canvas->pixel(18, 5), VSTGUI::kWhiteCColor);
        EXPECT_EQ(canvas->pixel(30, 5), VSTGUI::MakeCColor(0, 0, 255, 255));
    }
}

TEST_F(OTAudioZoomViewTest, DropsLoadIntoTheCurrentLayer)
{
    sampler->currentLayer = 2;
    VSTGUI::CDragContainer drop({path});
    EXPECT_TRUE(view->onDrop(&drop, CPoint(100, 10)));
    EXPECT_EQ(sampler->sampleFrames[2], 100000u);
    EXPECT_EQ(listener.values.size(), 1u);
    VSTGUI::CDragContainer none;
    EXPECT_FALSE(view->onDrop(&none, CPoint(100, 10)));
}

TEST_F(OTAudioZoomViewTest, AWheelStepRedrawsTheMovedWindow)
{
    const CPoint inside(200, 15);
    setWindow(50000, 60000);
    view->update(nullptr);
    view->draw(canvas->context);
    ASSERT_FALSE(view->isDirty());
    EXPECT_TRUE(view->onWheel(inside, 1.0f, 0));
    EXPECT_TRUE(view->isDirty());
}

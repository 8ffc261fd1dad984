// What the oscillator view and the scope put on the screen: their picture, the same whether the view is
// drawn whole or only a damaged part is copied, the scope's columns row by row in each drawing
// mode, and the multi-line text's spare room when no line comes near the width.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTMultiLineText.h"
#include "OTLib/views/OTScopeView.h"
#include "OTLib/views/OTWaveFormView.h"
#include "gui/GuiTestSupport.h"

using gui_test::Canvas;

namespace {

TEST(SignalViewPictures, TheWaveIsShownTheSameWhetherDrawnWholeOrCopiedForADamagedPart)
{
    const CColor back = VSTGUI::MakeCColor(30, 40, 50, 255);
    OTFrame frame(CRect(0, 0, 400, 100), nullptr, nullptr);
    Canvas whole(&frame, 400, 100);
    Canvas part(&frame, 400, 100);
    float shape = 0.0f, wave = 0.0f;  // one sine cycle and a bit: peak near column 95, trough near 285
    OTWaveFormView drawn(CRect(0, 0, 400, 100), nullptr, 0, &frame);
    OTWaveFormView copied(CRect(0, 0, 400, 100), nullptr, 0, &frame);
    for (OTWaveFormView* v : {&drawn, &copied}) {
        v->shapeRef = &shape;
        v->waveRef = &wave;
        v->setColors(VSTGUI::MakeCColor(230, 230, 120, 255), back, VSTGUI::MakeCColor(90, 110, 60, 255));
    }
    drawn.draw(whole.context);
    copied.drawRect(part.context, CRect(0, 0, 400, 100));

    EXPECT_FALSE(whole.pixel(95, 8) == back) << "the crest reaches up there";
    EXPECT_TRUE(whole.pixel(285, 8) == back) << "the trough leaves the top empty";
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            differing += !(whole.pixel(x, y) == part.pixel(x, y));
    EXPECT_EQ(differing, 0);
}

TEST(SignalViewPictures, TextFarNarrowerThanItsRectangleReportsTenThousandSpare)
{
    OTFrame frame(CRect(0, 0, 100, 40), nullptr, nullptr);
    Canvas canvas(&frame, 100, 40);
    const CRect vast(0, 0, 30000, 40);
    EXPECT_EQ(drawMultiLineRegularFeedback(canvas.context, "", VSTGUI::kLeftText, vast, 14), -10000);
    EXPECT_EQ(drawMultiLineRegularFeedback(canvas.context, "a\nb", VSTGUI::kLeftText, vast, 14), -10000);
}

TEST(SignalViewPictures, TheScopeShowsTheSameTraceWhetherDrawnWholeOrCopiedForADamagedPart)
{
    OTFrame frame(CRect(0, 0, 400, 100), nullptr, nullptr);
    Canvas whole(&frame, 400, 100);
    Canvas part(&frame, 400, 100);
    std::vector<float> ring(800);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<float>(i % 100) / 100.0f;  // a saw of four teeth over the width
    uint32_t writePos = 0;
    OTScopeView scope(CRect(0, 0, 400, 100), nullptr, 0, &frame);
    scope.autoDraw.source = ring.data();
    scope.autoDraw.writePos = &writePos;
    scope.autoDraw.sourceLength = static_cast<uint32_t>(ring.size());
    scope.draw(whole.context);
    scope.update(nullptr);
    scope.draw(whole.context);
    scope.drawRect(part.context, CRect(0, 0, 400, 100));

    int differing = 0, topToBottom = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            differing += !(whole.pixel(x, y) == part.pixel(x, y));
            topToBottom += y == 0 && !(whole.pixel(x, 2) == whole.pixel(x, 97));
        }
    EXPECT_GT(topToBottom, 100) << "a trace is shown";
    EXPECT_EQ(differing, 0);
}


// A ring of 800 under a 400-pixel scope, write position 0: step 2, the first column reads value 2,
// so columns 0..198 read 0.25 (ring 0..399) and 199..398 read 0.75 (ring 400..799). Column x of the
// picture shows column x - 1's value: columns 0..198 lie flat on 0.25 (row 98 - 0.25 * 96 = 74),
// columns 201..398 flat on 0.75 (row 26). The default colours: line 169 grey, air 118 grey, fill
// 109, 130, 109.
class ScopeStepPicture : public ::testing::Test {
protected:
    ScopeStepPicture() : ring(800), whole(frame.get(), 400, 100)
    {
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = i < 400 ? 0.25f : 0.75f;
        scope.autoDraw.source = ring.data();
        scope.autoDraw.writePos = &writePos;
        scope.autoDraw.sourceLength = 800;
    }

    // Rows from the top: each band ends before its row and has its colour.
    void expectColumn(int x, const std::vector<std::pair<int, CColor>>& bands)
    {
        int y = 0;
        for (const auto& [end, colour] : bands)
            for (; y < end; ++y)
                EXPECT_EQ(whole.pixel(x, y), colour) << "column " << x << " row " << y;
    }

    const CColor line = VSTGUI::MakeCColor(169, 169, 169, 255), air = VSTGUI::MakeCColor(118, 118, 118, 255),
                 fill = VSTGUI::MakeCColor(109, 130, 109, 255);
    const std::vector<std::pair<int, CColor>> filledLow{{73, air}, {75, line}, {100, fill}};
    const std::vector<std::pair<int, CColor>> filledHigh{{25, air}, {27, line}, {100, fill}};
    // The frame outlives the canvas and the view.
    struct Frame {
        OTFrame* frame = new OTFrame(CRect(0, 0, 400, 100), nullptr, nullptr);
        ~Frame() { frame->forget(); }
        OTFrame* get() const { return frame; }
    } frame;
    std::vector<float> ring;
    uint32_t writePos = 0;
    Canvas whole;
    OTScopeView scope{CRect(0, 0, 400, 100), nullptr, 0, frame.get()};
};

TEST_F(ScopeStepPicture, EachModeFillsItsSideOfTheTrace)
{
    using Bands = std::vector<std::pair<int, CColor>>;
    struct Case {
        uint8_t mode;
        Bands low, high;
    };
    // Inverted: the fill above the trace. Bipolar: between the trace and the line on the centre
    // row 98 - int(96 / 2) = 50; below the centre the fades swap sides.
    const Case cases[] = {
        {OTScopeView::kFilled, filledLow, filledHigh},
        {OTScopeView::kInverted, {{73, fill}, {75, line}, {100, air}}, {{25, fill}, {27, line}, {100, air}}},
        {OTScopeView::kBipolar, {{50, air}, {51, line}, {73, fill}, {75, line}, {100, air}},
         {{25, air}, {27, line}, {50, fill}, {51, line}, {100, air}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        scope.drawMode = c.mode;
        scope.draw(whole.context);
        scope.update(nullptr);
        scope.draw(whole.context);
        for (int x : {0, 198})
            expectColumn(x, c.low);
        for (int x : {201, 398})
            expectColumn(x, c.high);
    }
}

TEST_F(ScopeStepPicture, AFirstPartialDrawLeavesWhatTheOwnerShowedInPlace)
{
    // The owner has shown the scope's own trace before the scope's first draw; the frame then
    // repaints only the right half.
    scope.autoDraw.drawFilled(whole.context);  // makes the picture buffer
    scope.autoDraw.drawFilled(whole.context);
    scope.drawRect(whole.context, CRect(200, 0, 400, 100));
    for (int x : {0, 198})
        expectColumn(x, filledLow);
    for (int x : {201, 398})
        expectColumn(x, filledHigh);
}

}  // namespace

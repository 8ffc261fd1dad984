// What the oscillator view and the scope put on the screen: their picture, the same whether the view is
// drawn whole or only a damaged part is copied, and the multi-line text's spare room when no
// line comes near the width.

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace

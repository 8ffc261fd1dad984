// The colour-ramp meter column by column and row by row, and the strip meter's frame for a
// level, its falling peak at idle and levels above unity, rendered through the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "OTLib/views/OTLevelMeter.h"
#include "library/ViewTestSupport.h"

using namespace VSTGUI;

namespace {

class OTLevelMeterTest : public viewtest::ViewFixture {
protected:
    void SetUp() override { makeFrame(140, 90); }
    OTLevelMeter* meter(CRect r, bool horizontal)
    {
        auto* m = new OTLevelMeter(r, nullptr, 0, frame, &level, horizontal);
        m->backgroundColor = MakeCColor(20, 20, 40, 255);
        frame->addView(m);
        return m;
    }
    float level = 0.0f;
};

TEST_F(OTLevelMeterTest, HorizontalRampColumnByColumn)
{
    OTLevelMeter* m = meter(CRect(10, 10, 110, 20), true);
    struct Case {
        float level;
        long columns;
    };
    for (const Case& c : {Case{0.0625f, 50}, Case{0.0f, 0}, Case{1.0f, 100}, Case{4.0f, 100}}) {
        SCOPED_TRACE(c.level);
        level = c.level;
        frame->idle();
        render("OTLevelMeter_horizontal");
        for (long k = 0; k < 100; ++k) {
            const uint32_t expected = k < c.columns ? (uint32_t((254 - k) & 0xFF) << 16) | (uint32_t(255.0f - (k + 1) * 255 / 100.0f) << 8)
                                                    : 0x141428u;
            ASSERT_EQ(rgb(10 + k, 15), expected) << k;
        }
        // Nothing past the meter, whatever the level.
        EXPECT_EQ(rgb(112, 15), 0u);
    }
    level = 0.0625f;
    frame->idle();
    render("OTLevelMeter_horizontal");
    EXPECT_FLOAT_EQ(m->shownValue, 0.5f);
    EXPECT_EQ(rgb(10, 15), 0xFEFC00u);
}

TEST_F(OTLevelMeterTest, VerticalRampRowByRowFromTheBottom)
{
    meter(CRect(120, 10, 130, 74), false);  // 64 high
    struct Case {
        float level;
        long rows;
    };
    for (const Case& c : {Case{1.0f, 64}, Case{0.0625f, 32}, Case{0.0f, 0}, Case{3.0f, 64}}) {
        SCOPED_TRACE(c.level);
        level = c.level;
        frame->idle();
        render("OTLevelMeter_vertical");
        const long y0 = 74 - c.rows;
        const long g0 = 255 - (long((74 - y0) * 255 / 64.0f) & 0xFF);
        for (long y = 10; y < 74; ++y) {
            const long k = y - y0;
            const uint32_t expected =
                y >= y0 ? (uint32_t((254 - k) & 0xFF) << 16) | (uint32_t(long(g0 + (k + 1) * 255 / 64.0f) & 0xFF) << 8) : 0x141428u;
            ASSERT_EQ(rgb(125, y), expected) << y;
        }
        EXPECT_EQ(rgb(125, 8), 0u);
    }
}

TEST_F(OTLevelMeterTest, RendersBothOrientations)
{
    meter(CRect(10, 10, 110, 22), true);
    meter(CRect(120, 10, 132, 80), false);
    level = 0.3f;
    frame->idle();
    render("OTLevelMeter");
    EXPECT_NE(rgb(12, 15), 0x141428u);
    EXPECT_EQ(rgb(108, 15), 0x141428u);
    EXPECT_NE(rgb(126, 78), 0x141428u);
    EXPECT_EQ(rgb(126, 12), 0x141428u);
}

// The ramp painted one fill per line, as a reference for the meter's image-backed bar.
class LinePaintedRamp : public CView {
public:
    LinePaintedRamp(const CRect& r, const float* level, bool horizontal, CColor background)
        : CView(r), level(level), horizontal(horizontal), background(background)
    {
    }
    void draw(CDrawContext* context) override
    {
        const float v = *level > 0.0f ? std::sqrt(std::sqrt(*level)) : 0.0f;
        context->setFillColor(background);
        context->fillRect(size);
        const long left = long(size.left), top = long(size.top), right = long(size.right), bottom = long(size.bottom);
        auto line = [&](long red, long green, const CRect& r) {
            context->setFillColor(MakeCColor((unsigned char)(red & 0xFF), (unsigned char)(green & 0xFF), 0, 255));
            context->fillRect(r);
        };
        if (horizontal) {
            const long w = right - left;
            const long n = std::min(long(v * float(w)), w);
            for (long k = 0; k < n; ++k)
                line(254 - k, long(255.0f - float((k + 1) * 255) / float(w)), CRect(left + k, top, left + k + 1, bottom));
            return;
        }
        const long h = bottom - top;
        const long y0 = std::max(top, long(float(bottom) - v * float(h)));
        const long g0 = 255 - (long(float((bottom - y0) * 255) / float(h)) & 0xFF);
        for (long k = 0; y0 + k < bottom; ++k)
            line(254 - k, long(float(g0) + float((k + 1) * 255) / float(h)), CRect(left, y0 + k, right, y0 + k + 1));
    }
    const float* level;
    bool horizontal;
    CColor background;
};

// One meter kept across a run of rising, falling and out-of-range levels (and a resize) shows
// the same pixels as the line-by-line painting of each level.
TEST_F(OTLevelMeterTest, TheCachedBarMatchesTheLinePaintedRamp)
{
    const CColor bg = MakeCColor(20, 20, 40, 255);
    struct Pair {
        OTLevelMeter* kept;
        CView* reference;
        CPoint offset;  // from the kept meter to its reference
    };
    CRect hr(4, 4, 104, 12), hRef(4, 16, 104, 24), vr(110, 4, 118, 86), vRef(122, 4, 130, 86);
    const Pair pairs[] = {{meter(hr, true), new LinePaintedRamp(hRef, &level, true, bg), CPoint(0, 12)},
                          {meter(vr, false), new LinePaintedRamp(vRef, &level, false, bg), CPoint(12, 0)}};
    for (const Pair& p : pairs)
        frame->addView(p.reference);
    const float levels[] = {0.3f, 1.0f, 0.0625f, 0.002f, 2.5f, 0.5f, 0.0f, 0.81f, 0.4f, 0.09f};
    for (size_t step = 0; step < std::size(levels); ++step) {
        SCOPED_TRACE(levels[step]);
        if (step == 6) {
            // A new size paints a new ramp.
            CRect shorter(4, 4, 61, 12), shorterRef(4, 16, 61, 24);
            pairs[0].kept->setViewSize(shorter);
            pairs[0].reference->setViewSize(shorterRef);
        }
        level = levels[step];
        frame->idle();
        render("OTLevelMeter_cached");
        for (const Pair& p : pairs) {
            const CRect r = p.kept->getViewSize();
            for (long y = long(r.top); y < long(r.bottom); ++y)
                for (long x = long(r.left); x < long(r.right); ++x)
                    ASSERT_EQ(rgb(int(x), int(y)), rgb(int(x + p.offset.x), int(y + p.offset.y))) << x << "," << y;
        }
    }
}

// 32 frames, each 20 x 10, frame k red = 8 k.
class OTLevelMeterPicTest : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        makeFrame(140, 60);
        CBitmap* strip = image("meter.png", 20, 10 * 32, [](int, int y) {
            const uint32_t k = uint32_t(y / 10);
            return ((k * 8) << 24) | ((255 - k * 8) << 16) | (0x40u << 8) | 0xFFu;
        });
        pic = new OTLevelMeterPic(CRect(10, 10, 30, 20), nullptr, 0, frame, strip, 32, &level);
        pic->unityFrame = 24;
        frame->addView(pic);
    }
    // One idle and one redraw; the frame shown (checked against the rendered pixel).
    int tick(float newLevel)
    {
        level = newLevel;
        frame->idle();
        render("OTLevelMeterPic");
        const int shown = pic->frameShown;
        EXPECT_EQ(rgb(20, 15) >> 16, uint32_t(shown * 8)) << shown;
        return shown;
    }
    float level = 0.0f;
    OTLevelMeterPic* pic = nullptr;
};

TEST_F(OTLevelMeterPicTest, TheFrameForALevelWithUnityBelowTheTop)
{
    struct Case {
        float level;
        int frame;
        unsigned unity = 24;
    };
    // Above unity the 8 frames are climbed at slope 2.41: sqrt(1.720615) = 1.311722 maps to
    // 24 + 0.311722 x 8 x 2.41 = 30.010, sqrt(1.717895) = 1.310685 to 29.990; a slope of 2.40
    // or 2.42 moves each across its frame edge. With all 32 frames above unity the cap 1.414
    // still reaches the top: 0.414 x 32 x 2.41 = 31.93 (a cap of 1.4 would stop at 30.85).
    const Case cases[] = {{1.0f, 24}, {2.0f, 31}, {4.0f, 31}, {0.25f, 12}, {100.0f, 31},
                          {1.720615f, 30}, {1.717895f, 29}, {4.0f, 31, 0}, {1.0f, 0, 0}};
    for (const Case& c : cases) {
        pic->unityFrame = c.unity;
        pic->holdValue = 0.0f;
        EXPECT_EQ(tick(c.level), c.frame) << c.level;
        EXPECT_EQ(level, 0.0f);  // the peak is taken
    }
}

TEST_F(OTLevelMeterPicTest, APeakFallsBackFrameByFrameAtIdle)
{
    EXPECT_EQ(tick(1.0f), 24);
    std::vector<int> frames;
    for (int k = 0; k < 18; ++k)
        frames.push_back(tick(0.0f));
    EXPECT_EQ(frames.front(), 22);
    for (size_t k = 1; k < frames.size(); ++k)
        EXPECT_LE(frames[k], frames[k - 1]);
    EXPECT_GT(frames[16], 0);
    EXPECT_EQ(frames[17], 0);
}

TEST_F(OTLevelMeterPicTest, ALevelThatMatchesTheShownFrameIsLeftAlone)
{
    pic->unityFrame = 32;
    EXPECT_EQ(tick(0.25f), 16);
    level = 0.25f;
    frame->idle();
    EXPECT_FALSE(pic->isDirty());
    EXPECT_EQ(level, 0.25f);
    EXPECT_EQ(pic->getMaxValue(), 0.25f);
    pic->resetMaxValue();
    EXPECT_EQ(level, 0.0f);
}

TEST_F(OTLevelMeterPicTest, SideBySideFrames)
{
    CBitmap* wide = image("wide.png", 20 * 32, 10, [](int x, int) {
        return (uint32_t(x / 20 * 8) << 24) | 0xFFu;
    });
    pic->setBackground(wide);
    pic->horizontalFrames = true;
    pic->unityFrame = 32;
    EXPECT_EQ(tick(0.25f), 16);
}

}  // namespace

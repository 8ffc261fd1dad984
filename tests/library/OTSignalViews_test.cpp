// The signal displays on real inputs: a scope over a ring four times its width, the afterglow's
// per-byte fade, oscillator shapes at two shape settings and the multi-line text's overflow.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTRawBlit.h"
#include "OTLib/views/OTBufferDrawAuto.h"
#include "OTLib/views/OTMultiLineText.h"
#include "OTLib/views/OTScopeView.h"
#include "OTLib/views/OTWaveFormView.h"
#include "OTLib/views/OTXYDraw.h"
#include "gui/GuiTestSupport.h"
#include "support/DrawingCachesEnvironment.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CFontDesc.h"

using gui_test::Canvas;

namespace {

class SignalViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 400, 100), nullptr, nullptr);
        canvas = std::make_unique<Canvas>(frame, 400, 100);
    }
    void TearDown() override
    {
        canvas.reset();
        frame->forget();
    }
    void savePng(const std::string& name)
    {
        EXPECT_EQ(cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + name).c_str()),
                  CAIRO_STATUS_SUCCESS);
    }
    OTFrame* frame = nullptr;
    std::unique_ptr<Canvas> canvas;
};

using OTScopeViewTest = SignalViewTest;
using OTXYDrawTest = SignalViewTest;
using OTWaveFormViewTest = SignalViewTest;
using OTMultiLineTextTest = SignalViewTest;

// Upward crossings of the middle in the first n values.
int cycles(const float* values, long n)
{
    int count = 0;
    for (long c = 1; c < n; ++c)
        count += values[c - 1] < 0.5f && values[c] >= 0.5f;
    return count;
}

// A waveform view over the fixture's width with both inputs attached: sine, shape 0.
struct AttachedWave {
    explicit AttachedWave(OTFrame* frame) : view(CRect(0, 0, 400, 100), nullptr, 0, frame)
    {
        view.shapeRef = &shape;
        view.waveRef = &wave;
    }
    float shape = 0.0f;
    float wave = 0.0f;
    OTWaveFormView view;
};

}  // namespace

TEST_F(OTScopeViewTest, ARingFourTimesTheWidthShowsEveryFourthValueFromTheWritePosition)
{
    constexpr uint32_t L = 1600;
    std::vector<float> ring(L);
    for (uint32_t i = 0; i < L; ++i)
        ring[i] = static_cast<float>(i % 100) / 100.0f;
    ring[400] = 1.5f;
    ring[404] = -0.2f;
    ring[408] = 1.0f;  // the top of the range is shown
    uint32_t writePos = 10;
    OTScopeView scope(CRect(0, 0, 400, 100), nullptr, 0, frame);
    scope.autoDraw.source = ring.data();
    scope.autoDraw.writePos = &writePos;
    scope.autoDraw.sourceLength = L;

    for (uint32_t pos : {10u, 10u + L}) {  // a position past the ring's end reads within it
        writePos = pos;
        scope.draw(canvas->context);
        EXPECT_FALSE(scope.isRendered()) << "a draw hands the next render to the idle";
        scope.update(nullptr);
        ASSERT_TRUE(scope.isRendered());
        const float* v = scope.autoDraw.bufferDraw.getValues();
        // Start: 10 + 4 = 14, lowered to a multiple of 4.
        for (long c = 0; c < 400; ++c) {
            const uint32_t index = (12 + 4 * static_cast<uint32_t>(c)) % L;
            const float expected = index == 400 || index == 404 ? 0.0f : ring[index];
            ASSERT_FLOAT_EQ(v[c], expected) << c;
        }
    }
    scope.draw(canvas->context);
    savePng("OTScopeView_ring.png");
    // The filled scope covers the bottom row under a value near 1 and leaves the top free near 0.
    EXPECT_NE(canvas->pixel(200, 98), canvas->pixel(200, 2));

    // A ring attached before its length, or no source: nothing renders, the view stays black.
    OTScopeView empty(CRect(0, 0, 400, 100), nullptr, 0, frame);
    empty.autoDraw.writePos = &writePos;
    empty.autoDraw.source = ring.data();
    empty.draw(canvas->context);
    empty.update(nullptr);
    EXPECT_FALSE(empty.isRendered());
    empty.draw(canvas->context);
    for (int y : {2, 50, 98})
        EXPECT_EQ(canvas->pixel(200, y), VSTGUI::MakeCColor(0, 0, 0, 255)) << y;
    empty.autoDraw.sourceLength = L;
    empty.autoDraw.source = nullptr;
    empty.update(nullptr);
    EXPECT_FALSE(empty.isRendered());
}

TEST_F(OTScopeViewTest, AStepPastTheRingsEndStartsAgainAtItsFirstValue)
{
    std::vector<float> ring(1000);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = static_cast<float>(i) / 1000.0f;
    uint32_t writePos = 500;
    OTScopeView scope(CRect(0, 0, 400, 100), nullptr, 0, frame);
    scope.autoDraw.source = ring.data();
    scope.autoDraw.writePos = &writePos;
    scope.autoDraw.sourceLength = 1000;
    scope.draw(canvas->context);
    scope.update(nullptr);
    const float* v = scope.autoDraw.bufferDraw.getValues();
    // Step 2.5; start 500 + 2.5 lowered to a multiple of 2: 502. Column 199 reads 999.5; the next
    // step would reach 1002, so column 200 starts again at 0, then 2.5, 5 ... 497.5.
    const std::pair<long, size_t> read[] = {{0, 502}, {199, 999}, {200, 0}, {201, 2}, {202, 5}, {399, 497}};
    for (auto [column, index] : read)
        EXPECT_FLOAT_EQ(v[column], ring[index]) << column;
}

TEST_F(OTScopeViewTest, EveryFilledStyleReadsTheRingBeforeItDraws)
{
    // A ring of 0.9 against one of 0.1 must show apart in each style.
    using Draw = void (OTBufferDrawAuto::*)(CDrawContext*);
    for (Draw draw : {&OTBufferDrawAuto::drawFilled, &OTBufferDrawAuto::drawFilledInvert,
                      &OTBufferDrawAuto::drawFilledBipolar}) {
        std::vector<CColor> column[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<float> ring(800, k ? 0.9f : 0.1f);
            uint32_t writePos = 0;
            OTBufferDrawAuto trace(CRect(0, 0, 400, 100), ring.data(), &writePos, 800);
            (trace.*draw)(canvas->context);  // the first draw makes the picture buffer
            (trace.*draw)(canvas->context);
            for (int y = 0; y < 100; ++y)
                column[k].push_back(canvas->pixel(200, y));
        }
        EXPECT_NE(column[0], column[1]);
    }
}

TEST_F(OTXYDrawTest, EachByteFadesTowardTheColourByTheKeepFactor)
{
    OTRawBlit blit(400, 100);
    OTXYDraw view(CRect(0, 0, 400, 100), nullptr, 0, frame);
    view.update(nullptr);  // nothing attached: nothing read
    view.pixels = &blit;
    view.draw(canvas->context);  // the first draw makes the buffer
    ASSERT_NE(blit.getPixels(), nullptr);
    const uint32_t painted = OTRawBlit::charToIntCol(200, 100, 0, 255);
    blit.fill(OTRawBlit::charToIntCol(0, 0, 0, 255));
    blit.drawLine(CPoint(0, 0), CPoint(399, 99), painted);
    uint32_t colour = OTRawBlit::charToIntCol(0, 0, 50, 255);
    float keep = 0.5f;
    view.fadeColorRef = &colour;
    view.fadeRef = &keep;
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    // alpha 255 -> int(127.5 + int(127.5)) = 254; red 200 -> 100; green 100 -> 50; blue 0 -> int(0 + 25) = 25.
    EXPECT_EQ(blit.getpixelColor(0, 0), OTRawBlit::charToIntCol(100, 50, 25, 254));
    EXPECT_EQ(blit.getpixelColor(399, 0), OTRawBlit::charToIntCol(0, 0, 25, 254));
    view.draw(canvas->context);
    savePng("OTXYDraw_afterglow.png");
    // On the screen where they lie in the buffer: the line's first pixel, the faded air below it.
    EXPECT_EQ(canvas->pixel(0, 0), VSTGUI::MakeCColor(100, 50, 25, 254));
    EXPECT_EQ(canvas->pixel(0, 1), VSTGUI::MakeCColor(0, 0, 25, 254));

    keep = 1.0f;
    const uint32_t before = blit.getpixelColor(0, 0);
    view.update(nullptr);
    EXPECT_EQ(blit.getpixelColor(0, 0), before);
    keep = 0.0f;
    view.update(nullptr);
    EXPECT_EQ(blit.getpixelColor(0, 0), colour);
    EXPECT_EQ(blit.getpixelColor(200, 50), colour);
}

TEST_F(OTWaveFormViewTest, ShapesSetTheCyclesAndSelectorsTheWave)
{
    OTWaveFormView view(CRect(0, 0, 400, 100), nullptr, 0, frame);
    float shape = 0.0f;
    float wave = 0.0f;  // sine
    view.shapeRef = &shape;
    view.waveRef = &wave;
    view.frameWidth = 3;
    view.frameColor = OTRawBlit::charToIntCol(255, 255, 255, 255);
    view.setColors(VSTGUI::MakeCColor(230, 230, 120, 255), VSTGUI::MakeCColor(30, 40, 50, 255),
                   VSTGUI::MakeCColor(90, 110, 60, 255));
    view.draw(canvas->context);
    const float* v = view.getBufferDraw().getValues();
    EXPECT_EQ(cycles(v, 400), 1) << "just over one cycle at shape 0";
    EXPECT_NEAR(v[100], 1.0f, 0.02f) << "a quarter cycle at (1024 / 400) / 0.95 per column peaks near column 95";
    savePng("OTWaveFormView_shape0.png");

    shape = 1.0f;
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    EXPECT_EQ(cycles(v, 400), 19) << "twenty cycles: the first starts at column 0";
    view.draw(canvas->context);
    savePng("OTWaveFormView_shape1.png");

    // The random steps: their own per view, shown as sixteen levels per cycle.
    OTWaveFormView other(CRect(0, 0, 400, 100), nullptr, 0, frame);
    EXPECT_NE(std::vector<float>(view.getRandomSteps(), view.getRandomSteps() + 16),
              std::vector<float>(other.getRandomSteps(), other.getRandomSteps() + 16));
    shape = 0.0f;
    wave = 4.0f;
    view.update(nullptr);
    EXPECT_FLOAT_EQ(v[0], view.getRandomSteps()[0] * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(v[370], view.getRandomSteps()[15] * 0.5f + 0.5f);  // phase 15.6
    EXPECT_FLOAT_EQ(v[399], view.getRandomSteps()[0] * 0.5f + 0.5f);   // wrapped past 16

    // A selector outside 0..4 keeps the last render.
    const std::vector<float> kept(v, v + 400);
    wave = 5.0f;
    view.update(nullptr);
    EXPECT_EQ(std::vector<float>(v, v + 400), kept);
    wave = -1.0f;
    view.update(nullptr);
    EXPECT_EQ(std::vector<float>(v, v + 400), kept);
}

TEST_F(OTWaveFormViewTest, EachSelectorReadsItsTableWhenOnlyTheWaveChanges)
{
    // The pure square is filled when the library starts, as the plug-in starts it; the start
    // keeps the texts it is given and the generator is put back.
    const std::int32_t seed = OTLIB::randStart.load();
    const std::string version = OTLIB::getVersion(), name = OTLIB::getApplicationName();
    OTAppData data{version.c_str(), OTLIB::getPresetVersion(), name.c_str()};
    OTLIB::init(data, 1, true);
    OTLIB::randStart.store(seed);
    AttachedWave attached(frame);
    OTWaveFormView& view = attached.view;
    view.draw(canvas->context);
    // Shape 0 steps (1024 / 400) / 0.95 = 2.6947 entries a column: column 100 reads entry 269,
    // column 300 entry 808. Shape 0.34 steps 2.56 / 0.644 = 3.975: column 70 reads entry 278,
    // column 199 entry 791 and column 258, past the wrap, entry 1. The entries are the waves'
    // own: sin(2 pi i / 1024), the pure square's +-1, and the saw's and blunted triangle's
    // values where they are known to five places.
    struct Read {
        int column;
        double entry;
    };
    struct Row {
        float selector;
        float shape;
        std::vector<Read> reads;
    };
    const Row rows[] = {
        {1.0f, 0.0f, {{0, 1.0}, {100, 1.0}, {300, -1.0}}},          // pure square
        {2.0f, 0.0f, {{0, 0.98145}}},                               // saw
        {0.0f, 0.0f, {{0, 0.0}, {100, 0.99682}, {300, -0.97003}}},  // sine
        {3.0f, 0.0f, {{0, 0.00314}}},                               // triangle
        {3.0f, 0.34f, {{70, 0.91931}, {199, -0.91937}}},
        {2.0f, 0.34f, {{258, 0.99997}}},
    };
    for (const Row& row : rows) {
        attached.wave = row.selector;
        attached.shape = row.shape;
        view.update(nullptr);
        EXPECT_TRUE(view.isDirty()) << row.selector;
        const float* v = view.getBufferDraw().getValues();
        for (const Read& read : row.reads)
            EXPECT_NEAR(v[read.column], read.entry * 0.5 + 0.5, 1e-5) << row.selector << " at column " << read.column;
        view.draw(canvas->context);
    }
}

TEST_F(OTWaveFormViewTest, AOnePixelFrameBlendsHalfItsColourIntoTheEdge)
{
    const CColor back = VSTGUI::MakeCColor(30, 40, 50, 255);
    AttachedWave attached(frame);
    OTWaveFormView& view = attached.view;
    view.frameWidth = 1;
    view.frameColor = OTRawBlit::charToIntCol(255, 255, 255, 255);
    view.setColors(VSTGUI::MakeCColor(230, 230, 120, 255), back, VSTGUI::MakeCColor(90, 110, 60, 255));
    view.draw(canvas->context);
    // The one ring takes 1 - 1 / 2 of white over the air: 30 -> 142.5, 40 -> 147.5, 50 -> 152.5.
    const CColor ring = VSTGUI::MakeCColor(142, 147, 152, 255);
    for (auto [x, y] : {std::pair{0, 10}, {399, 10}, {200, 0}, {200, 99}})
        EXPECT_EQ(canvas->pixel(x, y), ring) << x << "," << y;
    for (auto [x, y] : {std::pair{1, 10}, {200, 1}})
        EXPECT_EQ(canvas->pixel(x, y), back) << x << "," << y;
}

TEST_F(OTWaveFormViewTest, AResizeAsksForARedraw)
{
    AttachedWave attached(frame);
    OTWaveFormView& view = attached.view;
    view.draw(canvas->context);
    EXPECT_FALSE(view.isDirty());
    CRect half(0, 0, 200, 100);
    view.setViewSize(half, true);
    EXPECT_TRUE(view.isDirty());
}

TEST_F(OTMultiLineTextTest, ReportsTheOverflowOfItsWidestLineAndTheRoomOfItsTightest)
{
    VSTGUI::CDrawContext* c = canvas->context;
    c->setFillColor(VSTGUI::kBlackCColor);
    c->fillRect(CRect(0, 0, 400, 100));
    VSTGUI::CFontDesc font("Sans", 12);
    c->setFont(&font, 12);
    c->setFontColor(VSTGUI::kWhiteCColor);
    VSTGUI::CDrawLog log;
    c->setDrawLog(&log);

    for (const char* text : {"a\nb", "a\\nb"}) {
        log.clear();
        drawMultiLineRegularFeedback(c, text, VSTGUI::kLeftText, CRect(0, 0, 100, 40), 14);
        ASSERT_EQ(log.getEntries().size(), 2u) << text;
        EXPECT_EQ(log.getEntries()[0].text, "a");
        EXPECT_EQ(log.getEntries()[1].text, "b");
        EXPECT_EQ(log.getEntries()[1].rect.top, 14);
    }
    log.clear();
    drawMultiLineRegularFeedback(c, "a\\xb", VSTGUI::kLeftText, CRect(0, 0, 100, 40), 14);
    ASSERT_EQ(log.getEntries().size(), 1u);
    EXPECT_EQ(log.getEntries()[0].text, "a\\xb");

    log.clear();
    const std::string longLine(130, 'x');
    drawMultiLineRegularFeedback(c, longLine.c_str(), VSTGUI::kLeftText, CRect(0, 0, 100, 40), 14);
    ASSERT_EQ(log.getEntries().size(), 1u);
    EXPECT_EQ(log.getEntries()[0].text, std::string(127, 'x')) << "a line holds at most 127 characters";

    const double wide = c->getStringWidthUTF8("Widest line here");
    const double tight = c->getStringWidthUTF8("Tight");
    const long narrow = static_cast<long>(std::floor(wide)) - 30;
    EXPECT_EQ(drawMultiLineRegularFeedback(c, "Tight\nWidest line here", VSTGUI::kLeftText, CRect(0, 0, narrow, 40), 14),
              30);
    EXPECT_EQ(drawMultiLineRegularFeedback(c, "Widest line here", VSTGUI::kLeftText, CRect(0, 0, narrow + 29, 40), 14),
              1);
    const long roomy = static_cast<long>(std::ceil(tight)) + 12;
    EXPECT_EQ(drawMultiLineRegularFeedback(c, "Tight\nTi", VSTGUI::kLeftText, CRect(0, 0, roomy, 40), 14), -12);
    c->setDrawLog(nullptr);
    c->fillRect(CRect(0, 0, 400, 100));  // the measuring draws above overlap; show one text alone
    drawMultiLineRegularFeedback(c, "First line\nSecond line\nThird", VSTGUI::kLeftText, CRect(10, 50, 200, 100), 14);
    savePng("OTMultiLineText_lines.png");
}

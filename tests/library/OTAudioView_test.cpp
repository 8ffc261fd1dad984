// The audio sample view driven as a user would: a generated WAV rendered at three zooms (bars,
// comb, line), loop points set by modifier clicks on zero crossings, loads by panel, drop and
// folder menu, and the draw hand-shake with the plug-in object.

#include <gtest/gtest.h>
#include <cairo.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTScrollXY.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/views/OTAudioView.h"
#include "gui/GuiTestSupport.h"
#include "support/DrawingCachesEnvironment.h"
#include "library/SampleTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"

using gui_test::Canvas;
using gui_test::ConfigFolder;
using gui_test::RecordingListener;

namespace {

constexpr int kRate = 44100;
constexpr int kViewFrames = 88200;
constexpr int kBurstStart = 44100;
constexpr int kBurstEnd = 66150;
constexpr int kSquareHalf = 1102;  // half a period of the 20 Hz burst

class DrawPlugin : public OTPluginBase {
public:
    DrawPlugin() : OTPluginBase(nullptr, 1, 1, false) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// A 1 kHz sine at half scale with a 20 Hz square burst at 0.9 from 1 s to 1.5 s.
std::vector<short> sineAndBurst()
{
    std::vector<short> frames(kViewFrames);
    for (int i = 0; i < kViewFrames; ++i) {
        double x = 0.5 * std::sin(2.0 * M_PI * 1000.0 * i / kRate);
        if (i >= kBurstStart && i < kBurstEnd)
            x = ((i - kBurstStart) / kSquareHalf) % 2 == 0 ? 0.9 : -0.9;
        frames[static_cast<size_t>(i)] = static_cast<short>(std::lrint(x * 32767.0));
    }
    return frames;
}

bool lit(const Canvas& canvas, long x, long y)
{
    const CColor c = canvas.pixel(static_cast<int>(x), static_cast<int>(y));
    return c.red > 100;  // the yellow wave over the blue background
}

class OTAudioViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ::testing::TempDir() + "OTAudioView_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/config");
        config = std::make_unique<ConfigFolder>(folder + "/config");
        frame = new OTFrame(CRect(0, 0, W, H), nullptr, nullptr);
        frame->setPlugin(&plugin);
        canvas = std::make_unique<Canvas>(frame, W, H);
        view = new OTAudioView(CRect(0, 0, W, H), &listener, 7, frame, false);
    }
    void TearDown() override
    {
        OTFileChooser::setPanel({});
        delete view;
        canvas.reset();
        frame->forget();
        config.reset();
        std::filesystem::remove_all(folder);
    }
    std::string writeTestWav(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(sampletest::writeWav16(path, 1, sineAndBurst(), kRate));
        return path;
    }
    void render(const std::string& png)
    {
        view->setDirty(true);
        view->draw(canvas->context);
        EXPECT_EQ(cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + png).c_str()),
                  CAIRO_STATUS_SUCCESS);
    }
    // The column whose first frame lies at frame f for the view's zoom and scroll.
    long columnOf(double f) const
    {
        const double n = static_cast<double>(view->getLength());
        const double v = std::trunc((1.0f - view->zoomX) * static_cast<float>(n));
        const double p0 = (n - v) * view->scrollX;
        const double s = v / static_cast<double>(view->getWaveRect().width());
        return static_cast<long>(std::lrint((f - p0) / s));
    }
    // Scrolls so that frame f lands on column c.
    void scrollTo(double f, long c)
    {
        const double n = static_cast<double>(view->getLength());
        const double v = std::trunc((1.0f - view->zoomX) * static_cast<float>(n));
        const double s = v / static_cast<double>(view->getWaveRect().width());
        view->scrollX = static_cast<float>((f - c * s) / (n - v));
    }

    static constexpr int W = 420;
    static constexpr int H = 140;
    std::string folder;
    std::unique_ptr<ConfigFolder> config;
    DrawPlugin plugin;
    OTFrame* frame = nullptr;
    std::unique_ptr<Canvas> canvas;
    OTAudioView* view = nullptr;
    RecordingListener listener;
};

}  // namespace

TEST_F(OTAudioViewTest, GeometryPlacesTheWaveAndTheScrollControls)
{
    const CRect& w = view->getWaveRect();
    EXPECT_EQ(w, CRect(3, 8, W - 20, H - 12));
    EXPECT_GE(view->getPixelPeakCount(), static_cast<size_t>(w.width()));
    EXPECT_EQ(view->getScrollbarX()->getViewSize(), CRect(w.left, w.bottom + 2, w.right, w.bottom + 12));
    EXPECT_EQ(view->getScrollbarY()->getViewSize(), CRect(w.right + 10, w.top, w.right + 20, w.bottom));
    EXPECT_EQ(view->getScrollXY()->getViewSize(), CRect(w.right + 10, w.bottom + 2, w.right + 20, w.bottom + 12));

    // Widening reallocates the peaks; the scroll controls stay put.
    CRect wider(0, 0, 800, H);
    view->setViewSize(wider);
    EXPECT_EQ(view->getWaveRect().width(), 800 - 23);
    EXPECT_GE(view->getPixelPeakCount(), 777u);
    EXPECT_EQ(view->getScrollbarX()->getViewSize().right, W - 20);

    view->turnOffYScrollbar();
    EXPECT_EQ(view->getScrollbarY(), nullptr);
    EXPECT_EQ(view->getScrollXY(), nullptr);
    EXPECT_EQ(view->getWaveRect().right, 800 - 20 + 20);
    EXPECT_EQ(view->getScrollbarX()->getViewSize().right, W);

    // A rectangle smaller than the margins is put back in order.
    OTAudioView tiny(CRect(10, 10, 20, 20), nullptr, 0, frame, false);
    EXPECT_LE(tiny.getWaveRect().left, tiny.getWaveRect().right);
    EXPECT_LE(tiny.getWaveRect().top, tiny.getWaveRect().bottom);
}

TEST_F(OTAudioViewTest, AZoomDragOnTheScrollBarStopsAtTwoPercentOfTheSample)
{
    // The horizontal bar under the wave: a downward drag zooms in by 0.005 a pixel, up to the
    // view's 0.98 (2 % of the frames shown).
    OTScrollbarX* bar = view->getScrollbarX();
    ASSERT_NE(bar, nullptr);
    const CRect r = bar->getViewSize();
    CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar->onMouseDown(p, VSTGUI::kLButton);
    CPoint q(p.x, p.y + 100);
    bar->onMouseMoved(q, VSTGUI::kLButton);
    EXPECT_NEAR(view->zoomX, 0.5f, 1e-6f);
    CPoint far(p.x, p.y + 400);
    bar->onMouseMoved(far, VSTGUI::kLButton);
    bar->onMouseUp(far, 0);
    EXPECT_FLOAT_EQ(view->zoomX, 0.98f);
}

TEST_F(OTAudioViewTest, RendersBarsCombAndLineAtThreeZooms)
{
    OTSampleData sample;
    std::string path = writeTestWav("burst.wav");
    ASSERT_TRUE(sample.load(path.data(), nullptr, nullptr));
    view->setData(&sample);
    ASSERT_EQ(view->getLength(), static_cast<uint64_t>(kViewFrames));
    const CRect& w = view->getWaveRect();
    const long centre = w.top + w.height() / 2;
    const long far = w.height() * 4 / 10;   // near the 0.9 peaks
    const long near = w.height() * 2 / 10;  // inside the 0.5 sine

    struct Case {
        const char* png;
        float zoomX;
        long burstColumn;  // where the burst is scrolled to begin
        bool above, below, zeroLine;
    };
    const Case cases[] = {
        {"OTAudioView_bars.png", 0.0f, -1, true, true, false},
        {"OTAudioView_comb.png", 0.6f, 150, true, false, false},
        {"OTAudioView_line.png", 0.9f, 150, false, false, true},
        // Just inside each limit, over the 397 columns: 127.5 frames a column is still a comb,
        // 31.5 still the line.
        {"OTAudioView_comb_limit.png", 1.0f - (127.5f * 397.0f + 0.5f) / kViewFrames, 150, true, false, false},
        {"OTAudioView_line_limit.png", 1.0f - (31.5f * 397.0f + 0.5f) / kViewFrames, 150, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        view->zoomX = c.zoomX;
        view->scrollX = 0.0f;
        if (c.burstColumn >= 0)
            scrollTo(kBurstStart, c.burstColumn);
        // Moving a scroll control recomputes the peaks.
        view->asListener()->valueChanged(view->getScrollbarX());
        render(c.png);
        const long begin = columnOf(kBurstStart);
        const long mid = w.left + columnOf(kBurstStart + kSquareHalf / 2);  // inside the first +0.9 half
        // Before the burst the sine stays well inside the 0.9 band.
        EXPECT_FALSE(lit(*canvas, w.left + begin - 3, centre - far));
        const long peakRow = w.bottom - static_cast<long>(w.height() * 0.95f);
        bool peakLit = false;
        for (long row = peakRow - 1; row <= peakRow + 2; ++row)
            peakLit = peakLit || lit(*canvas, mid, row);
        EXPECT_TRUE(peakLit);
        EXPECT_EQ(lit(*canvas, mid, centre - near), c.above);
        EXPECT_EQ(lit(*canvas, mid, centre + near), c.below);
        EXPECT_EQ(lit(*canvas, mid, centre), c.above || c.zeroLine);
        // Before the burst: bars and combs reach the sine's half-scale level, the line crosses it.
        EXPECT_TRUE(lit(*canvas, w.left + begin - 3, centre) || c.zeroLine);
    }
}

TEST_F(OTAudioViewTest, PeaksKeepTheLouderSideAndEqualMagnitudesTheSmallest)
{
    // Column 0: +0.5 then -0.5; column 1: silence; column 2: +0.25, -0.75.
    OTAudioView line(CRect(0, 0, 3, 40), nullptr, 0, frame, true);
    std::vector<float> raw = {0.5f, -0.5f, 0.0f, 0.0f, 0.25f, -0.75f};
    float position = 0.0f;
    int32_t offset = 0;
    line.setData(raw.data(), 6, &position, &offset);
    line.draw(canvas->context);
    EXPECT_FLOAT_EQ(line.getPixelPeaks()[0], -0.5f);
    EXPECT_FLOAT_EQ(line.getPixelPeaks()[1], 0.0f);
    EXPECT_FLOAT_EQ(line.getPixelPeaks()[2], -0.75f);
    EXPECT_FALSE(line.getRecalcPeaks());

    // An offset past the end wraps to the start.
    offset = 4;
    OTAudioView wrapped(CRect(0, 0, 3, 40), nullptr, 0, frame, true);
    wrapped.setData(raw.data(), 6, &position, &offset);
    wrapped.draw(canvas->context);
    EXPECT_FLOAT_EQ(wrapped.getPixelPeaks()[0], -0.75f);
    EXPECT_FLOAT_EQ(wrapped.getPixelPeaks()[1], -0.5f);

    // An offset before the start wraps from the end: column 0 reads frames 4 and 5, and the pen
    // starts at frame 4's 0.25 (row 15, not row 10 of frame 0's 0.5) on its way to row 35.
    offset = -2;
    OTAudioView before(CRect(0, 0, 3, 40), nullptr, 0, frame, true);
    before.setData(raw.data(), 6, &position, &offset);
    before.draw(canvas->context);
    EXPECT_FLOAT_EQ(before.getPixelPeaks()[0], -0.75f);
    EXPECT_FLOAT_EQ(before.getPixelPeaks()[1], -0.5f);
    EXPECT_FALSE(lit(*canvas, 0, 12));
    EXPECT_TRUE(lit(*canvas, 0, 20));
}

TEST_F(OTAudioViewTest, ALoneSampleAnywhereInItsColumnDrawsTheColumnsTooth)
{
    // 40 frames a column (a comb): silent columns between columns 3, 5, .. that each hold one
    // sample at 0.9, at offset j of the column, up in even and down in odd offsets (the
    // position marker stands on column 1).
    constexpr int kFrames = 40, kColumns = 2 * kFrames + 3, kH = 40;
    std::vector<float> raw(kColumns * kFrames, 0.0f);
    for (int j = 0; j < kFrames; ++j)
        raw[(2 * j + 3) * kFrames + j] = j % 2 == 0 ? 0.9f : -0.9f;
    OTAudioView comb(CRect(0, 0, kColumns, kH), nullptr, 0, frame, true);
    comb.setBackColor(VSTGUI::kBlackCColor);
    float position = 0.0f;
    int32_t offset = 0;
    comb.setData(raw.data(), static_cast<int32_t>(raw.size()), &position, &offset);
    comb.draw(canvas->context);
    // The tooth of 0.9 runs from the middle row 20 to row 40 - 38 = 2 (or 38 downward).
    for (int j = 0; j < kFrames; ++j)
        EXPECT_TRUE(lit(*canvas, 2 * j + 3, j % 2 == 0 ? 10 : 30)) << "offset " << j;
    EXPECT_FALSE(lit(*canvas, kColumns - 1, 10));
}

namespace {

// A raw buffer drawn in a 60 x 40 view without scroll bars, on black.
class OTAudioViewRawTest : public OTAudioViewTest {
protected:
    static constexpr int kW = 60, kH = 40;
    void show(std::vector<float> frames)
    {
        raw = std::move(frames);
        wave = std::make_unique<OTAudioView>(CRect(0, 0, kW, kH), nullptr, 0, frame, true);
        wave->setBackColor(VSTGUI::kBlackCColor);
        wave->setData(raw.data(), static_cast<int32_t>(raw.size()), &position, &offset);
    }
    void paint()
    {
        canvas->context->setFillColor(VSTGUI::kBlackCColor);
        canvas->context->fillRect(CRect(0, 0, W, H));
        wave->draw(canvas->context);
    }
    bool green(int x, int y) const
    {
        const CColor c = canvas->pixel(x, y);
        return c.green > 100 && c.red < 100;
    }
    std::vector<float> raw;
    float position = 0.0f;
    int32_t offset = 0;
    std::unique_ptr<OTAudioView> wave;
};

}  // namespace

TEST_F(OTAudioViewRawTest, TheWaveSitsWhereTheVerticalZoomAndScrollPutIt)
{
    // A steady value x at gain g = 1 + 3 zoomY and offset o = (h - g h)(1 - scrollY) lies
    // g h (x / 2 + 1 / 2) + o above the bottom, within 0..h; the zero line stays on row 20.
    struct Case {
        int perColumn;
        float x, zoomY, scrollY;
        int row;
    };
    const Case cases[] = {
        {1, 0.5f, 0.0f, 0.5f, 10},    // 40 x 0.75 = 30
        {32, 0.5f, 0.0f, 0.5f, 10},   // the densest line still has its zero line
        {1, 0.1f, 1.0f, 0.5f, 12},    // 160 x 0.55 - 60 = 28
        {1, 0.1f, 0.5f, 0.2f, 33},    // 100 x 0.55 - 48 = 7
        {1, -0.1f, 1.0f, 0.75f, 0},   // 160 x 0.45 - 30 = 42, held at 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 100 + c.perColumn);
        show(std::vector<float>(static_cast<size_t>(kW * c.perColumn), c.x));
        wave->zoomY = c.zoomY;
        wave->scrollY = c.scrollY;
        paint();
        EXPECT_TRUE(lit(*canvas, 30, c.row));
        EXPECT_FALSE(lit(*canvas, 30, c.row + 1));
        if (c.row > 0) {
            EXPECT_FALSE(lit(*canvas, 30, c.row - 1));
        }
        EXPECT_TRUE(lit(*canvas, 30, 20));
    }
    // Above 128 frames a column the point at row 10 is mirrored: a bar down to row 30.
    show(std::vector<float>(kW * 129, 0.5f));
    paint();
    EXPECT_EQ((std::vector<bool>{lit(*canvas, 30, 9), lit(*canvas, 30, 10), lit(*canvas, 30, 30), lit(*canvas, 30, 31)}),
              (std::vector<bool>{false, true, true, false}));
    // Unzoomed, the pen starts on the first column's own point: no stroke leads to it.
    show(std::vector<float>(kW, 0.5f));
    paint();
    for (int y = 12; y < 20; ++y)
        EXPECT_FALSE(lit(*canvas, 0, y)) << y;
}

TEST_F(OTAudioViewRawTest, AColumnScansEveryFrameItsShareTouches)
{
    // 2.5 frames a column: column 2k + 1 starts at frame 5k + 2.5 and reads frames 5k + 2 ..
    // 5k + 4, the last one only partly its own.
    std::vector<float> frames(kW * 5 / 2, 0.0f);
    for (int k : {4, 14, 24})
        frames[static_cast<size_t>(5 * k + 4)] = 0.9f;
    show(frames);
    paint();
    for (int k : {4, 14, 24})
        EXPECT_TRUE(lit(*canvas, 2 * k + 1, 3)) << k;
}

TEST_F(OTAudioViewRawTest, TheMarkerFollowsTheRawPositionInsideTheWaveRows)
{
    show(std::vector<float>(kW, 0.0f));
    paint();
    wave->setDirty(false);
    position = 30.0f;
    wave->update(nullptr);
    EXPECT_EQ(wave->getLastPosition(), 30.0f);
    EXPECT_TRUE(wave->isDirty());
    paint();
    // Columns 29 to 31 lie within a column's frames of it; the last one takes the marker, from
    // row 1 to row 39 (the wave's last but one row, counted from 0 to 40).
    EXPECT_EQ((std::vector<bool>{green(31, 0), green(31, 1), green(31, 30), green(31, 39), green(31, 40),
                                 green(30, 30)}),
              (std::vector<bool>{false, true, true, true, false, false}));
}

namespace {

// The sample of these frames, looped over all of them, shown by a loop-editing view.
void editLoopOf(OTSampleData& sample, std::vector<short>& frames, OTAudioView& view)
{
    sample.load(frames.data(), nullptr, static_cast<int>(frames.size()), 44100.0f);
    sample.loopStart = 0;
    sample.loopEnd = static_cast<int>(frames.size());
    view.setData(&sample);
    view.loopEdit = true;
}

struct LoopClick {
    long x;
    long keys;  // 32 command, 64 option
    int start, end;
};

void expectLoopsAfterClicks(OTAudioView& view, const OTSampleData& sample, std::initializer_list<LoopClick> clicks)
{
    for (const LoopClick& c : clicks) {
        CPoint where(c.x, 50);
        EXPECT_EQ(view.onMouseDown(where, c.keys), VSTGUI::kMouseEventHandled);
        EXPECT_EQ(sample.loopStart, c.start) << c.x;
        EXPECT_EQ(sample.loopEnd, c.end) << c.x;
    }
}

}  // namespace

TEST_F(OTAudioViewTest, ModifierClicksSetTheLoopOnRisingZeroCrossings)
{
    // Blocks of 101 frames, +100 then -100: rising crossings at 202, 404, 606, 808.
    std::vector<short> frames(1000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (i / 101) % 2 == 0 ? 100 : -100;
    OTSampleData sample;
    OTAudioView loopView(CRect(0, 0, 400, 100), &listener, 7, frame, true);
    editLoopOf(sample, frames, loopView);
    RecordingListener loops;
    loopView.loopListener = &loops;

    expectLoopsAfterClicks(loopView, sample,
                           {
                               {40, 32, 202, 1000},  // frame 100: the start moves to the next crossing
                               {200, 64, 202, 606},  // frame 500: the end moves to 606
                               {260, 32, 202, 606},  // crossing 808 lies past the end: unchanged
                               {10, 64, 202, 606},   // crossing 202 is not after the start: unchanged
                               {399, 32, 202, 606},  // no crossing after frame 997
                           });
    EXPECT_EQ(loops.values.size(), 5u);

    // The loop start line and the position marker land where the frames map (2.5 frames a pixel).
    loopView.loopColor = VSTGUI::MakeCColor(255, 0, 0, 255);
    loopView.update(nullptr);  // takes the new content
    loopView.draw(canvas->context);
    sample.position = 500.0f;
    loopView.update(nullptr);
    EXPECT_EQ(loopView.getLastPosition(), 500.0f);
    EXPECT_TRUE(loopView.isDirty());
    canvas->context->setFillColor(VSTGUI::kBlackCColor);
    canvas->context->fillRect(CRect(0, 0, W, H));
    loopView.draw(canvas->context);
    EXPECT_EQ(cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + "OTAudioView_loop.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    const CColor marker = canvas->pixel(201, 30);
    EXPECT_GT(marker.green, 100);
    EXPECT_LT(marker.red, 100);
    const CColor loopLine = canvas->pixel(81, 20);
    EXPECT_GT(loopLine.red, 100);
    EXPECT_LT(loopLine.green, 100);
    EXPECT_LT(canvas->pixel(150, 20).green, 100);  // no line away from the edges


    // A view of width 0 ignores loop edits.
    OTAudioView zero(CRect(5, 0, 5, 100), nullptr, 0, frame, true);
    zero.setData(&sample);
    zero.loopEdit = true;
    CPoint edge(5, 50);
    zero.onMouseDown(edge, 32);
    EXPECT_EQ(sample.loopStart, 202);

    // A loop from 200 to 600, both on a column's first frame (columns 80 and 240): no column lies
    // strictly inside the loop with an edge less than a column away, so no edge line is drawn.
    sample.loopStart = 200;
    sample.loopEnd = 600;
    canvas->context->setFillColor(VSTGUI::kBlackCColor);
    canvas->context->fillRect(CRect(0, 0, W, H));
    loopView.draw(canvas->context);
    for (int x : {79, 80, 81, 82, 238, 239, 240, 241})
        EXPECT_LT(canvas->pixel(x, 20).red, 100) << x;
}

TEST_F(OTAudioViewTest, ALoopEdgeNeedsANegativeFrameBeforeAPositiveOne)
{
    // One frame a pixel: -100 up to 19, 0 at 20, +100 to 39, -100 to 59, +100 to 97, -100 at 98,
    // +100 at 99. Rising crossings: 60 and 99 (the rise through 0 at 20 is none).
    std::vector<short> frames(100, 100);
    for (int i = 0; i < 100; ++i)
        if (i < 20 || (i >= 40 && i < 60) || i == 98)
            frames[static_cast<size_t>(i)] = -100;
    frames[20] = 0;
    OTSampleData sample;
    OTAudioView loopView(CRect(0, 0, 100, 100), &listener, 7, frame, true);
    editLoopOf(sample, frames, loopView);
    expectLoopsAfterClicks(loopView, sample,
                           {
                               {98, 32, 99, 100},  // the last frame is still searched
                               {5, 32, 60, 100},
                               {70, 64, 60, 99},
                               {80, 32, 60, 99},  // crossing 99 is the loop end: the start stays
                           });
    // A start the owner put just before a crossing: the end may follow it by one frame.
    sample.loopStart = 98;
    sample.loopEnd = 100;
    expectLoopsAfterClicks(loopView, sample, {{90, 64, 98, 99}});

    // With scroll bars the click still maps over the whole view's width: x 61 is frame 61,
    // whose next crossing is 99 (not 60, three frames earlier).
    OTAudioView barred(CRect(0, 0, 100, 100), &listener, 7, frame, false);
    barred.setData(&sample);
    barred.loopEdit = true;
    sample.loopEnd = 100;
    CPoint where(61, 4);
    barred.onMouseDown(where, 32);
    EXPECT_EQ(sample.loopStart, 99);
}

TEST_F(OTAudioViewTest, TheInfoDisplayHidesAndShowsTheNameAfterTheArmedIdles)
{
    std::vector<short> frames(100, 0);
    OTSampleData sample;
    sample.load(frames.data(), nullptr, 100, 44100.0f);
    sample.name = "Kick";
    view->setData(&sample);
    gui_test::Probe display(CRect(0, 0, 10, 10), frame);
    view->setMouseOverControl(&display);
    // Armed with 2: two more idles pass before the third acts.
    view->hideInfoCount = 2;
    std::vector<bool> shown;
    for (int k = 0; k < 3; ++k) {
        view->update(nullptr);
        shown.push_back(display.isVisible());
    }
    view->showNameCount = 1;
    for (int k = 0; k < 2; ++k) {
        view->update(nullptr);
        shown.push_back(display.isVisible());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, true}));
    ASSERT_NE(display.getName(), nullptr);
    EXPECT_STREQ(display.getName(), "Kick");
}

TEST_F(OTAudioViewTest, LoadsByPanelDropAndFolderMenu)
{
    const std::string path = writeTestWav("a.wav");
    std::vector<OTFilePanelRequest> requests;
    std::string answer = path;
    OTFileChooser::setPanel([&](const OTFilePanelRequest& r, std::string& chosen) {
        requests.push_back(r);
        chosen = answer;
        return !answer.empty();
    });
    ASSERT_TRUE(setkeyvalue("audiofilepath", folder.c_str()));

    OTSampleData sample;
    view->setData(&sample);
    CPoint inside(200, 60);
    EXPECT_EQ(view->onMouseDown(inside, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, OTFilePanelRequest::kOpen);
    EXPECT_EQ(requests[0].initialPath, folder);
    EXPECT_EQ(sample.length, kViewFrames);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_EQ(listener.values[0], static_cast<float>(kViewFrames));
    EXPECT_EQ(listener.tags[0], 7);

    // A cancelled panel on sample data still reports the frames it holds.
    answer.clear();
    view->onMouseDown(inside, VSTGUI::kLButton);
    ASSERT_EQ(listener.values.size(), 2u);
    EXPECT_EQ(listener.values[1], static_cast<float>(kViewFrames));

    // A stored folder too long for the panel's 256-character path starts it empty.
    ASSERT_TRUE(setkeyvalue("audiofilepath", ("/" + std::string(300, 'x')).c_str()));
    view->onMouseDown(inside, VSTGUI::kLButton);
    EXPECT_EQ(requests.back().initialPath, "");

    // Drops: a file path loads, a container without items is refused.
    sample.clear();
    VSTGUI::CDragContainer drop({path});
    EXPECT_TRUE(view->onDrop(&drop, inside));
    EXPECT_EQ(sample.length, kViewFrames);
    VSTGUI::CDragContainer empty;
    EXPECT_FALSE(view->onDrop(&empty, inside));

    // Sampler data: only a successful load reports.
    OTSamplerPlusData sampler;
    view->setNullData();
    view->setData(&sampler);
    const size_t before = listener.values.size();
    view->onMouseDown(inside, VSTGUI::kLButton);
    EXPECT_EQ(listener.values.size(), before);
    answer = path;
    view->onMouseDown(inside, VSTGUI::kLButton);
    ASSERT_EQ(listener.values.size(), before + 1);
    EXPECT_EQ(sampler.frames, static_cast<uint64_t>(kViewFrames));
    EXPECT_EQ(view->getLength(), static_cast<uint64_t>(kViewFrames));
    // Sampler data shows no position marker (column 1 lies within a column's frames of 0).
    render("OTAudioView_sampler.png");
    const CColor second = canvas->pixel(static_cast<int>(view->getWaveRect().left) + 1, 30);
    EXPECT_FALSE(second.green > 100 && second.red < 100);
    view->setNullData();

    // The folder menu: its folder entry asks for a folder and stores it; a file entry loads.
    const std::string samples = folder + "/samples";
    std::filesystem::create_directories(samples);
    std::filesystem::copy_file(path, samples + "/a.wav");
    std::vector<short> shortSine = sampletest::sine16(5000, 440.0, 8000.0);
    ASSERT_TRUE(sampletest::writeWav16(samples + "/b.wav", 1, shortSine, kRate));
    OTSampleData menuSample;
    view->setData(&menuSample);
    OTOptionMenu menu(CRect(0, 0, 100, 20), view->asListener(), OTAudioView::kTagFolderMenu, frame, "menu",
                      OTOptionMenu::kFolderMenu);
    view->folderMenu = &menu;
    answer = samples;
    menu.setValue(0);
    view->asListener()->valueChanged(&menu);
    EXPECT_EQ(requests.back().command, OTFilePanelRequest::kFolder);
    EXPECT_EQ(requests.back().title, "Choose Sample Directory");
    char stored[OTRegistry::kTextCapacity] = {};
    ASSERT_TRUE(getkeyvalue("Samplepath", stored));
    EXPECT_EQ(std::string(stored), samples);
    ASSERT_EQ(menu.getNbEntries(), 2);
    menu.setValue(1);
    view->asListener()->valueChanged(&menu);
    EXPECT_EQ(menuSample.length, 5000);
    EXPECT_TRUE(view->getRecalcPeaks());
}

TEST_F(OTAudioViewTest, WithoutFramesOnlyTheBackgroundShows)
{
    const CColor back = VSTGUI::MakeCColor(200, 40, 90, 255);
    view->setBackColor(back);
    auto paintBlack = [&] {
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
    };
    // No data: the whole view, the scroll bars' places too, in the background colour.
    paintBlack();
    view->draw(canvas->context);
    for (const CPoint& p : {CPoint(0, 0), CPoint(W / 2, H / 2), CPoint(W - 1, H - 1), CPoint(W - 8, 20)})
        EXPECT_EQ(canvas->pixel(static_cast<int>(p.x), static_cast<int>(p.y)), back) << p.x << "," << p.y;

    // A picture for a background is laid from the view's corner, over the whole view.
    CBitmap* picture = new CBitmap(*frame, W, H);
    cairo_t* cr = cairo_create(picture->getSurface());
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(picture->getSurface());
    view->setBackground(picture);
    paintBlack();
    view->draw(canvas->context);
    EXPECT_EQ(canvas->pixel(1, 1), VSTGUI::MakeCColor(255, 255, 255, 255));
    EXPECT_EQ(canvas->pixel(5, 5), VSTGUI::MakeCColor(0, 255, 0, 255));
    EXPECT_EQ(canvas->pixel(W - 8, H - 4), VSTGUI::MakeCColor(0, 255, 0, 255));
    view->setBackground(nullptr);
    picture->forget();

    // A buffer of no frames: the scroll bars and the empty wave area, no wave and no zero line.
    float none[1] = {0.0f};
    float position = 0.0f;
    int32_t offset = 0;
    view->setData(none, 0, &position, &offset);
    paintBlack();
    view->draw(canvas->context);
    const CRect& wave = view->getWaveRect();
    for (long x = wave.left; x < wave.right; x += 7)
        EXPECT_EQ(canvas->pixel(static_cast<int>(x), static_cast<int>((wave.top + wave.bottom) / 2)), back) << x;
    EXPECT_NE(canvas->pixel(static_cast<int>(wave.right + 15), static_cast<int>(wave.top + 20)), back);
}

TEST_F(OTAudioViewTest, BlockedDrawingLeavesTheViewCleanAndItsPeaksUntouched)
{
    std::vector<float> raw(48000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = 0.5f * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate);
    float position = 100.0f;
    int32_t offset = 0;
    view->setData(raw.data(), static_cast<int32_t>(raw.size()), &position, &offset);
    view->draw(canvas->context);
    const std::vector<float> drawn(view->getPixelPeaks(), view->getPixelPeaks() + view->getPixelPeakCount());

    // The plug-in side replaces the samples under the hand-shake while this thread draws with
    // fresh peaks each time: no draw reads the buffer while it is written (ThreadSanitizer
    // checks the plain float writes), and every draw leaves the view clean.
    std::atomic<bool> stop{false};
    std::atomic<int> replaced{0};
    std::thread replacer([&] {
        float gain = 1.0f;
        while (!stop.load()) {
            plugin.blockDraw.store(1);
            while (plugin.inDraw.load() != 0)
                std::this_thread::yield();
            gain = -gain;
            for (size_t i = 0; i < raw.size(); i += 64)
                raw[i] = gain * 0.5f;
            plugin.blockDraw.store(0);
            replaced.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 100 || replaced.load() < 10; ++i) {
        view->asListener()->valueChanged(view->getScrollbarX());
        view->draw(canvas->context);
        EXPECT_FALSE(view->isDirty());
    }
    stop.store(true);
    replacer.join();
    EXPECT_EQ(plugin.inDraw.load(), 0);
    view->draw(canvas->context);
    const std::vector<float> settled(view->getPixelPeaks(), view->getPixelPeaks() + view->getPixelPeakCount());

    // With the flag held down no draw rescans even though the samples changed.
    plugin.blockDraw.store(1);
    for (float& x : raw)
        x = -x * 0.5f;
    view->asListener()->valueChanged(view->getScrollbarX());
    view->draw(canvas->context);
    EXPECT_FALSE(view->isDirty());
    EXPECT_TRUE(view->getRecalcPeaks());
    EXPECT_EQ(std::vector<float>(view->getPixelPeaks(), view->getPixelPeaks() + view->getPixelPeakCount()), settled);
    EXPECT_EQ(plugin.inDraw.load(), 0);
    plugin.blockDraw.store(0);
    view->draw(canvas->context);
    EXPECT_FALSE(view->getRecalcPeaks());
    EXPECT_NE(std::vector<float>(view->getPixelPeaks(), view->getPixelPeaks() + view->getPixelPeakCount()), settled);
    EXPECT_NE(settled, drawn);
}

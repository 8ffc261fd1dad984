// The table view's drawing: bars, curve, bitmap frames, the anti-aliased graph, beat grid,
// ruler, loop bar and cursor, read back as pixels from renders through the headless frame.

#include <cmath>
#include <string>
#include <vector>

#include "OTLib/gui/OTColours.h"
#include "TableViewTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawLog.h"

namespace {

using tableviewtest::TableViewFixture;

const CColor kBack = VSTGUI::MakeCColor(30, 30, 60, 255);
const CColor kCurve = VSTGUI::MakeCColor(230, 200, 40, 255);
const CColor kGrid = VSTGUI::MakeCColor(90, 160, 255, 255);
const CColor kMark = VSTGUI::MakeCColor(220, 60, 60, 255);

class OTTableViewDraw : public TableViewFixture {
protected:
    // A table of n entries, opaque colours, the given flags (mouse editing on).
    void setup(unsigned long n, std::uint32_t flags, CRect rect = CRect(20, 20, 220, 120))
    {
        make(n, rect, 0x20000 | flags, true);
        view->backgroundColor = kBack;
        view->curveColor = kCurve;
        view->gridColor = kGrid;
        view->markColor = kMark;
        view->barFrameColor = kGrid;
    }
    bool is(int x, int y, const CColor& c) const
    {
        const CColor p = canvas->pixel(x, y);
        return p.red == c.red && p.green == c.green && p.blue == c.blue;
    }
    void values(std::initializer_list<float> v)
    {
        unsigned long i = 0;
        for (float x : v)
            table->setValueRelative(i++, x);
    }
};

TEST_F(OTTableViewDraw, BarsFollowEachOtherAtWidthPlusOneOrPlusTwoWithBeats)
{
    setup(16, 0);
    for (unsigned long i = 0; i < 16; ++i)
        table->setValueRelative(i, 1.0f);
    render("bars");
    // Bar width 200 / 16 - 1 = 11, pitch 12; the fill reaches the next bar, so bars touch.
    for (int x = 21; x < 21 + 16 * 12; ++x)
        ASSERT_TRUE(is(x, 60, kCurve)) << x;
    EXPECT_TRUE(is(21 + 16 * 12 + 1, 60, kBack));
    EXPECT_TRUE(is(30, 21, kCurve));  // height 99 of 100 rows
    EXPECT_TRUE(is(30, 20, VSTGUI::MakeCColor(0, 0, 0, 255)) || !is(30, 20, kCurve));

    table->flags = 0x20000 | 0x10;
    table->beats = 0.0f;  // no grid, only the bar geometry
    render("bars_beats");
    // Bar width (200 - 32 + 2) / 16 = 10, pitch 12: columns x .. x + 10 filled, x + 11 free.
    for (int i = 0; i < 16; ++i) {
        const int x = 21 + 12 * i;
        EXPECT_TRUE(is(x, 60, kCurve)) << i;
        EXPECT_TRUE(is(x + 10, 60, kCurve)) << i;
        EXPECT_TRUE(is(x + 11, 60, kBack)) << i;
    }
}

// Bar widths where the integer division leaves the most over: one column more in the width
// formula would widen every bar and move every later bar.
TEST_F(OTTableViewDraw, BarWidthAndPitchFollowTheGraphWidthExactly)
{
    setup(16, 0);
    struct Case {
        int width;
        std::uint32_t flags;
        int barWidth, pitch;
    };
    const Case cases[] = {
        {207, 0, 11, 12},     // 207 / 16 - 1 = 11 (207 = 12 * 16 + 15)
        {189, 0x10, 9, 11},   // (189 - 32 + 2) / 16 = 9 (159 = 9 * 16 + 15)
        {221, 0x10, 11, 13},  // (221 - 32 + 2) / 16 = 11 (191 = 11 * 16 + 15)
    };
    for (const Case& c : cases) {
        table->flags = 0x20000 | c.flags;
        table->beats = 0.0f;
        for (unsigned long i = 0; i < 16; ++i)
            table->setValueRelative(i, 1.0f);
        CRect r(10, 20, 10 + c.width, 120);
        view->setViewSize(r, true);
        render("bar_width_" + std::to_string(c.width));
        // The fill spans bar width + 1 columns from x = L + 1 + i * pitch.
        for (int i = 0; i < 16; ++i) {
            const int x = 11 + c.pitch * i;
            EXPECT_TRUE(is(x, 60, kCurve)) << c.width << " bar " << i;
            EXPECT_TRUE(is(x + c.barWidth, 60, kCurve)) << c.width << " bar " << i;
            if (c.pitch > c.barWidth + 1) {
                EXPECT_TRUE(is(x + c.barWidth + 1, 60, kBack)) << c.width << " bar " << i;
            }
        }
        if (c.pitch == c.barWidth + 1) {
            EXPECT_TRUE(is(11 + 16 * c.pitch + 1, 60, kBack)) << c.width;
        }
    }
}

TEST_F(OTTableViewDraw, BarHeightsSeparatorsAndTheHighlightedReadPosition)
{
    setup(4, 0x100 | 0x40000);
    values({0.25f, 0.5f, 0.75f, 1.0f});
    table->readPosition = 2.0f;
    render("bars_position");
    // Width 200 / 4 - 1 = 49, pitch 50; height floor(v * 99).
    const int B = 120;
    const int heights[] = {24, 49, 74, 99};
    for (int i = 0; i < 4; ++i) {
        const int x = 21 + 50 * i + 10;
        const CColor& fill = i == 2 ? kCurve : kMark;
        EXPECT_TRUE(is(x, B - heights[i], fill)) << i;
        if (i < 3) {
            EXPECT_TRUE(is(x, B - heights[i] - 1, kBack)) << i;
        }
        EXPECT_TRUE(is(21 + 50 * i + 49, B - 2, kGrid)) << i;  // the separator right of the bar
    }
}

TEST_F(OTTableViewDraw, BipolarBarsGrowFromTheCentreRow)
{
    setup(2, 0x400);
    values({1.0f, 0.0f});
    render("bars_bipolar");
    // Centre row 120 - 50 = 70: the first bar rises to 120 - 99, the second falls to 120.
    EXPECT_TRUE(is(40, 30, kCurve));
    EXPECT_TRUE(is(40, 69, kCurve));
    EXPECT_TRUE(is(40, 75, kBack));
    EXPECT_TRUE(is(140, 75, kCurve));
    EXPECT_TRUE(is(140, 119, kCurve));
    EXPECT_TRUE(is(140, 65, kBack));
}

TEST_F(OTTableViewDraw, TheCurveRunsThroughTheValuesAndTheCursorMarksTheReadPosition)
{
    setup(16, 0x8 | 0x40000);
    for (unsigned long i = 0; i < 16; ++i)
        table->setValueRelative(i, static_cast<float>(i) / 16.0f);
    table->readPosition = 8.0f;
    render("curve");
    // Column 100 shows position 6.4 (value 0.4): row 120 - 40, a two-pixel pen.
    bool curveNear = false;
    for (int y = 78; y <= 82; ++y)
        curveNear = curveNear || is(100, y, kCurve);
    EXPECT_TRUE(curveNear);
    EXPECT_TRUE(is(100, 40, kBack));
    // The cursor: the last column within one column step (0.08 entries) of position 8.
    const int cursor = is(120, 30, kMark) ? 120 : 121;
    EXPECT_TRUE(is(cursor, 30, kMark));
    EXPECT_TRUE(is(cursor, 110, kMark));
    EXPECT_TRUE(is(cursor - 2, 30, kBack));
    EXPECT_TRUE(is(cursor + 2, 30, kBack));
}

TEST_F(OTTableViewDraw, BitmapModeDrawsOneFramePerEntry)
{
    setup(4, 0);
    // 16 frames one above the other, frame f filled with grey 16 * f.
    resources.writePng("frames.png", 50, 16 * 100, [](int, int y) {
        const unsigned g = static_cast<unsigned>(16 * (y / 100));
        return (g << 24) | (g << 16) | (g << 8) | 0xFFu;
    });
    CBitmap strip(VSTGUI::CResourceDescription("frames.png"));
    view->entryBitmap = &strip;
    values({0.0f, 0.34f, 0.67f, 1.0f});
    render("bitmap");
    // frame = floor(15 * v): 0, 5, 10, 15; each entry is 50 pixels wide.
    const int frames[] = {0, 5, 10, 15};
    for (int i = 0; i < 4; ++i) {
        const CColor p = canvas->pixel(20 + 50 * i + 25, 70);
        EXPECT_EQ(p.red, 16 * frames[i]) << i;
    }

    // The entry at the read position takes its frame from the current strip (frames in green).
    resources.writePng("frames_current.png", 50, 16 * 100, [](int, int y) {
        const unsigned g = static_cast<unsigned>(16 * (y / 100));
        return (g << 16) | 0xFFu;
    });
    CBitmap current(VSTGUI::CResourceDescription("frames_current.png"));
    view->entryBitmapCurrent = &current;
    table->readPosition = 2.0f;
    render("bitmap_current");
    for (int i = 0; i < 4; ++i) {
        const CColor p = canvas->pixel(20 + 50 * i + 25, 70);
        EXPECT_EQ(p.red, i == 2 ? 0 : 16 * frames[i]) << i;
        EXPECT_EQ(p.green, 16 * frames[i]) << i;
    }
    view->entryBitmapCurrent = nullptr;
    view->entryBitmap = nullptr;
}

TEST_F(OTTableViewDraw, TheAntiAliasedGraphFillsBelowItsCurveAndBipolarTowardsTheCentre)
{
    setup(4, 0x100000);
    view->setColors(VSTGUI::MakeCColor(255, 255, 255, 255), kBack, kCurve);
    values({0.2f, 0.8f, 0.8f, 0.2f});
    render("antialiased");  // the first draw creates the offscreen
    render("antialiased");
    EXPECT_TRUE(is(120, 110, kCurve));  // below 0.8
    EXPECT_TRUE(is(120, 30, kBack));    // above 0.8
    EXPECT_TRUE(is(40, 110, kCurve));   // below 0.2
    EXPECT_TRUE(is(40, 70, kBack));     // above 0.2

    table->flags = 0x100000 | 0x400;
    view->updateGraphBuffer();
    render("antialiased_bipolar");
    EXPECT_TRUE(is(120, 50, kCurve));  // 0.8: between the curve and the centre
    EXPECT_TRUE(is(120, 110, kBack));  // below the centre stays clear
    EXPECT_TRUE(is(40, 90, kCurve));   // 0.2: from the centre down to the curve
    EXPECT_TRUE(is(40, 50, kBack));
}

TEST_F(OTTableViewDraw, TheGraphBufferRampsByTheGlideAmount)
{
    setup(4, 0x100000, CRect(20, 20, 36, 120));  // 16 columns: 4 per entry
    values({1.0f, 0.5f, 0.5f, 0.0f});
    float glide = 0.5f;
    view->glideSource = &glide;
    view->updateGraphBuffer();
    const float* c = view->bufferDraw.getValues();
    // Two ramp columns per entry; the first entry ramps up from 0.
    const float expected[] = {0, 0.5f, 1, 1, 1, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0, 0, 0};
    for (int i = 0; i < 17; ++i)
        EXPECT_FLOAT_EQ(c[i], expected[i]) << i;
    glide = 0.0f;
    view->updateGraphBuffer();
    EXPECT_FLOAT_EQ(view->bufferDraw.getValues()[0], 1.0f);
}

TEST_F(OTTableViewDraw, MoreEntriesThanColumnsSampleTheEntryUnderEachColumn)
{
    setup(512, 0x100000, CRect(20, 20, 420, 120));
    for (unsigned long i = 0; i < 512; ++i)
        table->setValueRelative(i, i < 256 ? 0.25f : 0.75f);
    view->updateGraphBuffer();
    const float* c = view->bufferDraw.getValues();
    EXPECT_FLOAT_EQ(c[10], 0.25f);
    EXPECT_FLOAT_EQ(c[390], 0.75f);
}

TEST_F(OTTableViewDraw, DrawRectCopiesOnlyTheDamagedPart)
{
    setup(4, 0x100000);
    view->setColors(VSTGUI::MakeCColor(255, 255, 255, 255), kBack, kCurve);
    values({1.0f, 1.0f, 1.0f, 1.0f});
    render("antialiased_full");
    render("antialiased_full");
    cairo_set_source_rgb(canvas->cr, 0, 0, 0);
    cairo_paint(canvas->cr);
    view->drawRect(canvas->context, CRect(60, 40, 80, 60));
    EXPECT_TRUE(is(70, 50, kCurve));
    EXPECT_TRUE(is(59, 50, VSTGUI::MakeCColor(0, 0, 0, 255)));
    EXPECT_TRUE(is(70, 61, VSTGUI::MakeCColor(0, 0, 0, 255)));
    EXPECT_TRUE(is(100, 100, VSTGUI::MakeCColor(0, 0, 0, 255)));
}

TEST_F(OTTableViewDraw, TheBeatGridTakesTheFirstNoteValueAtLeastSixteenPixelsApart)
{
    setup(16, 0x10);
    table->beats = 4.0f;  // 50 pixels per beat: 1/4 gives 12.5, 1/2 gives 25
    render("beatgrid");
    for (int x = 45; x < 220; x += 25)
        EXPECT_TRUE(is(x, 100, kGrid)) << x;
    EXPECT_TRUE(is(57, 100, kBack));
    EXPECT_TRUE(is(33, 100, kBack));
}

// The grid step is the first note value (1/64 up to 1 beat) at least 16 pixels apart, else a
// quarter beat doubled until its lines are at least 8 pixels apart.
TEST_F(OTTableViewDraw, TheBeatGridStepTurnsAtSixteenAndItsFallbackDoublesToEightPixels)
{
    setup(16, 0x10);
    struct Case {
        const char* name;
        float beats;  // over a 180-pixel graph
        int spacing;
    };
    const Case cases[] = {
        {"grid_72px", 2.5f, 18},  // 72 px a beat: 1/8 gives 9, 1/4 gives 18
        {"grid_9px", 20.0f, 9},   // 9 px a beat: no value reaches 16; 1/4 gives 2.25, doubled to 9
    };
    CRect r(20, 20, 200, 120);
    view->setViewSize(r, true);
    for (const Case& c : cases) {
        table->beats = c.beats;
        render(c.name);
        for (int x = 20 + c.spacing; x < 200; x += c.spacing)
            EXPECT_TRUE(is(x, 100, kGrid)) << c.name << " x " << x;
        EXPECT_TRUE(is(20 + c.spacing / 2, 100, kBack)) << c.name;
        EXPECT_TRUE(is(20 + c.spacing + c.spacing / 2, 100, kBack)) << c.name;
    }
}

TEST_F(OTTableViewDraw, TheRulerLabelsBarsAndBeatsByDensity)
{
    OTLIB::setOTColor(kOTColour10, VSTGUI::MakeCColor(200, 200, 200, 255));
    setup(16, 0x40, CRect(20, 20, 220, 120));
    // Dark text pixels in the label box starting 3 pixels left of x.
    auto labelled = [this](int x) {
        for (int xx = std::max(x - 3, 21); xx < x + 10; ++xx)
            for (int y = 21; y < 27; ++y)
                if (canvas->pixel(xx, y).red < 120)
                    return true;
        return false;
    };
    struct Density {
        const char* name;
        float beats;
        std::vector<int> labelled, clear;
    };
    const Density densities[] = {
        {"ruler_50px", 4.0f, {21, 70, 120, 170}, {}},        // "1", "1.2", "1.3", "1.4"
        {"ruler_25px", 8.0f, {21, 45, 70, 95, 120}, {}},     // "1", "2", "3", "4", "2"
        {"ruler_12px", 16.0f, {21, 70, 120, 170}, {35, 95}},  // bars only
    };
    for (const Density& d : densities) {
        table->beats = d.beats;
        render(d.name);
        for (int x : d.labelled)
            EXPECT_TRUE(labelled(x)) << d.name << " x " << x;
        for (int x : d.clear)
            EXPECT_FALSE(labelled(x)) << d.name << " x " << x;
    }
    OTLIB::setOTColor(kOTColour10, VSTGUI::MakeCColor(60, 60, 60, 0));
}

// The labels' form turns at exactly 30 and 20 pixels per beat: above 30 a beat inside a bar says
// bar and beat, at 30 the beat alone, at 20 only bars are labelled.
TEST_F(OTTableViewDraw, TheRulersLabelFormTurnsAtThirtyAndTwentyPixelsPerBeat)
{
    struct Density {
        int width;  // of the graph
        float beats;
        std::vector<std::string> labels;
    };
    const Density densities[] = {
        {181, 6.0f, {"1", "1.2", "1.3", "1.4", "2", "2.2"}},  // 30.17 pixels per beat
        {180, 6.0f, {"1", "2", "3", "4", "2", "2"}},          // 30
        {210, 10.0f, {"1", "2", "3", "4", "2", "2", "3", "4", "3", "2"}},  // 21
        {180, 9.0f, {"1", "2", "3"}},                         // 20: bars only
    };
    for (const Density& d : densities) {
        setup(16, 0x40, CRect(20, 20, 20 + d.width, 120));
        table->beats = d.beats;
        VSTGUI::CDrawLog log;
        canvas->context->setDrawLog(&log);
        paint();
        canvas->context->setDrawLog(nullptr);
        std::vector<std::string> labels;
        for (const auto& e : log.getEntries())
            if (e.kind == VSTGUI::CDrawLogEntry::kText && e.rect.top == 20) {
                labels.push_back(e.text);
                EXPECT_FALSE(e.ink.isEmpty()) << e.text;
            }
        EXPECT_EQ(labels, d.labels) << d.width << " pixels over " << d.beats << " beats";
        TearDown();
        frame = nullptr;
        canvas = nullptr;
    }
}

TEST_F(OTTableViewDraw, TheLoopBarShowsTheLoopRange)
{
    setup(16, 0x80);
    table->loopStart = 4.0f;
    table->loopEnd = 12.0f;
    render("loopbar");
    // Graph bottom 110; loop bar rows 110 .. 119, from 20 + 50 to 20 + 150.
    EXPECT_TRUE(is(70, 115, kMark));
    EXPECT_TRUE(is(169, 115, kMark));
    EXPECT_FALSE(is(69, 115, kMark));
    EXPECT_FALSE(is(170, 115, kMark));
}

TEST_F(OTTableViewDraw, TheZeroLineOfABipolarRangeRunsThroughTheMiddle)
{
    setup(8, 0x8);
    table->min = -1.0f;
    table->max = 1.0f;
    view->showZeroLine = true;
    for (unsigned long i = 0; i < 8; ++i)
        table->setValueRelative(i, 1.0f);
    render("zeroline");
    EXPECT_TRUE(is(100, 70, kGrid));
    EXPECT_TRUE(is(100, 72, kBack));
}

TEST_F(OTTableViewDraw, ABusyTableIsNotDrawnAndTheViewLockStaysClear)
{
    setup(4, 0);
    values({1, 1, 1, 1});
    table->flags |= 0x1;
    paint();
    EXPECT_FALSE(is(60, 60, kCurve));
    EXPECT_EQ(table->flags & 0x2u, 0u);
    table->flags &= ~0x1u;
    paint();
    EXPECT_TRUE(is(60, 60, kCurve));
    EXPECT_EQ(table->flags & 0x2u, 0u);
}

}  // namespace

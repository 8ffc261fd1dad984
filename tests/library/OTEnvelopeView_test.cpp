// The envelope displays: value arrays for several stage combinations (including times beyond
// the view and an attack of 0), rebuilds on a changed value, and renders to look at.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTEnvelopeView.h"
#include "gui/GuiTestSupport.h"
#include "support/DrawingCachesEnvironment.h"

using gui_test::Canvas;

namespace {

struct Envelope {
    float a, h, d, s, r;
};

class EnvelopeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 500, 100), nullptr, nullptr);
        canvas = std::make_unique<Canvas>(frame, 500, 100);
    }
    void TearDown() override
    {
        canvas.reset();
        frame->forget();
    }
    template <typename View>
    void attach(View& view)
    {
        view.attackRef = &e.a;
        view.holdRef = &e.h;
        view.decayRef = &e.d;
        view.sustainRef = &e.s;
        view.releaseRef = &e.r;
    }
    void savePng(const std::string& name)
    {
        EXPECT_EQ(cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + name).c_str()),
                  CAIRO_STATUS_SUCCESS);
    }
    // Column x of the picture, rows from the top: each band ends before its row and has its colour.
    void expectColumn(int x, const std::vector<std::pair<int, CColor>>& bands)
    {
        int y = 0;
        for (const auto& [end, colour] : bands)
            for (; y < end; ++y)
                EXPECT_EQ(canvas->pixel(x, y), colour) << "column " << x << " row " << y;
    }
    const CColor line = VSTGUI::MakeCColor(240, 200, 80, 255), back = VSTGUI::MakeCColor(20, 24, 30, 255),
                 fill = VSTGUI::MakeCColor(120, 90, 40, 255);
    // A level of 0.5 lies on row 98 - 0.5 * 96 = 50: the air down to row 48, the line on rows 49
    // and 50 (the fades' last steps are the line colour), the fill from row 51 to the bottom.
    const std::vector<std::pair<int, CColor>> half{{49, back}, {51, line}, {100, fill}};
    Envelope e{1.0f, 0.0f, 1.0f, 0.5f, 1.0f};
    OTFrame* frame = nullptr;
    std::unique_ptr<Canvas> canvas;
};

using OTEnvelopeViewTest = EnvelopeFixture;
using OTAHDSRViewTest = EnvelopeFixture;

std::vector<float> build(Envelope e, long w, bool atLeastOne)
{
    std::vector<float> v(static_cast<size_t>(w) + 1, -9.0f);
    otBuildEnvelope(v.data(), w, e.a, e.h, e.d, e.s, e.r, atLeastOne);
    return v;
}

}  // namespace

TEST(OTEnvelopeBuildTest, StagesFillTheirColumns)
{
    // w 500: one unit is 100 columns.
    const std::vector<float> v = build({1.0f, 0.0f, 1.0f, 0.5f, 1.0f}, 500, true);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[99], 0.99f);
    EXPECT_FLOAT_EQ(v[100], 1.0f);
    EXPECT_NEAR(v[199], 0.505f, 1e-5f);
    EXPECT_FLOAT_EQ(v[200], 0.5f);
    EXPECT_FLOAT_EQ(v[399], 0.5f);
    EXPECT_FLOAT_EQ(v[400], 0.5f);
    EXPECT_NEAR(v[499], 0.005f, 1e-5f);
    EXPECT_FLOAT_EQ(v[500], -9.0f) << "nothing past the last column";

    struct Case {
        const char* what;
        Envelope e;
        bool atLeastOne;
        std::vector<std::pair<long, float>> expect;
    };
    const Case cases[] = {
        {"attack 0, envelope view: one column at 0", {0, 1, 1, 0.5f, 1}, true, {{0, 0.0f}, {1, 1.0f}, {100, 1.0f}, {101, 1.0f}}},
        {"attack 0, AHDSR: starts with the hold", {0, 1, 1, 0.5f, 1}, false, {{0, 1.0f}, {99, 1.0f}, {100, 1.0f}}},
        {"decay 0 jumps to the sustain", {1, 1, 0, 0.25f, 1}, true, {{199, 1.0f}, {200, 0.25f}, {399, 0.25f}}},
        // 50.5 decay columns: 50 of them, falling 0.5 / 50.5 each, then the sustain.
        {"a decay ending inside a column", {1, 0, 0.505f, 0.5f, 1}, true, {{149, 1.0f - 49.0f * 0.5f / 50.5f}, {150, 0.5f}}},
        {"times adding to 5 leave no sustain", {1, 1, 1, 0.5f, 2}, true, {{299, 0.505f}, {300, 0.5f}, {350, 0.375f}}},
        {"stages beyond the view stop at its last column", {2, 2, 2, 0.5f, 2}, true,
         {{0, 0.0f}, {199, 0.995f}, {200, 1.0f}, {399, 1.0f}, {400, 1.0f}, {499, 0.7525f}}},
        {"six units: no sustain, the release goes on from the decay", {1, 1, 1, 0.5f, 3}, true,
         {{299, 0.505f}, {300, 0.5f}, {499, 0.5f - 199.0f * 0.5f / 300.0f}}},
        {"an attack of six units rises over the whole view", {6, 0, 0, 0.5f, 0}, true,
         {{0, 0.0f}, {300, 0.5f}, {499, 499.0f / 600.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> got = build(c.e, 500, c.atLeastOne);
        for (auto [column, level] : c.expect)
            EXPECT_NEAR(got[static_cast<size_t>(column)], level, 1e-4f) << column;
        EXPECT_FLOAT_EQ(got[500], -9.0f);
    }
}

TEST_F(OTEnvelopeViewTest, RebuildsWhenAValueChangesAndEndsAtZero)
{
    OTEnvelopeView view(CRect(0, 0, 500, 100), nullptr, 0, frame);
    view.setColors(line, back, fill);
    attach(view);
    view.update(nullptr);
    EXPECT_FLOAT_EQ(view.getBufferDraw().getValues()[300], 0.0f) << "no pixel buffer before the first draw";
    view.draw(canvas->context);
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    const float* v = view.getBufferDraw().getValues();
    EXPECT_FLOAT_EQ(v[499], 0.0f);
    EXPECT_FLOAT_EQ(v[300], 0.5f);
    view.draw(canvas->context);
    savePng("OTEnvelopeView_adsr.png");
    // The filled curve: the sustain's fill reaches the middle, the air above it does not.
    EXPECT_NE(canvas->pixel(300, 90), canvas->pixel(300, 10));
    expectColumn(300, half);  // the sustain
    // The curve starts at the first column: its foot is drawn there as in the next one.
    for (int y = 90; y < 100; ++y)
        EXPECT_EQ(canvas->pixel(0, y), canvas->pixel(1, y)) << y;

    view.update(nullptr);
    EXPECT_FALSE(view.isDirty());
    e.r = 0.5f;  // only the release changes
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    EXPECT_FLOAT_EQ(v[449], 0.5f);

    // A view missing a value keeps its last curve.
    OTEnvelopeView loose(CRect(0, 0, 500, 100), nullptr, 0, frame);
    loose.attackRef = &e.a;
    loose.draw(canvas->context);
    loose.update(nullptr);
    EXPECT_FALSE(loose.isDirty());
}

TEST_F(OTAHDSRViewTest, RendersAtEveryDrawAndStoresClicks)
{
    OTAHDSRView view(CRect(0, 0, 500, 100), nullptr, 0, frame, false);
    view.getBufferDraw().setColors(VSTGUI::MakeCColor(200, 230, 255, 255), VSTGUI::MakeCColor(10, 20, 40, 255),
                                   VSTGUI::MakeCColor(60, 100, 160, 255));
    CPoint inside(120, 40);
    EXPECT_EQ(view.onMouseDown(inside, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled) << "no values attached";
    e = {0.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    attach(view);
    view.update(nullptr);
    EXPECT_TRUE(view.isDirty());
    EXPECT_FLOAT_EQ(view.getBufferDraw().getValues()[0], 1.0f) << "attack 0 starts with the hold";
    view.draw(canvas->context);
    view.draw(canvas->context);
    savePng("OTAHDSRView_hold.png");
    EXPECT_NE(canvas->pixel(50, 50), canvas->pixel(450, 10));

    EXPECT_EQ(view.onMouseDown(inside, VSTGUI::kLButton), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(view.clickX, 120);
    EXPECT_EQ(view.clickY, 40);
    ASSERT_NE(view.createOffScreen(), nullptr);
}

TEST_F(OTEnvelopeViewTest, TheFirstColumnShowsWhereTheAttackStarts)
{
    // u = 100 columns. Column 0 shows value 0: at the foot (level 0, row 98) the air reaches down
    // to row 96; at the hold (level 1, row 2) only row 0 is air.
    const std::vector<std::pair<int, CColor>> foot{{97, back}, {99, line}, {100, fill}};
    const std::vector<std::pair<int, CColor>> top{{1, back}, {3, line}, {100, fill}};
    struct Case {
        const char* what;
        bool ahdsr;
        float attack;
        const std::vector<std::pair<int, CColor>>& column;
    };
    const Case cases[] = {
        {"envelope view, attack 0: one column at 0", false, 0.0f, foot},
        {"AHDSR, attack 0.015: one column at 0", true, 0.015f, foot},
        {"AHDSR, attack 0: the hold from the first column", true, 0.0f, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e = {c.attack, 1.0f, 1.0f, 0.5f, 1.0f};
        OTEnvelopeView envelope(CRect(0, 0, 500, 100), nullptr, 0, frame);
        OTAHDSRView ahdsr(CRect(0, 0, 500, 100), nullptr, 0, frame, false);
        envelope.setColors(line, back, fill);
        ahdsr.getBufferDraw().setColors(line, back, fill);
        attach(envelope);
        attach(ahdsr);
        OTControl& view = c.ahdsr ? static_cast<OTControl&>(ahdsr) : envelope;
        view.draw(canvas->context);  // makes the picture buffer
        view.update(nullptr);
        view.draw(canvas->context);
        view.draw(canvas->context);
        expectColumn(0, c.column);
    }
}

TEST_F(OTEnvelopeViewTest, AResizedViewFitsTheFiveUnitsToItsNewWidth)
{
    OTEnvelopeView view(CRect(0, 0, 500, 100), nullptr, 0, frame);
    view.setColors(line, back, fill);
    attach(view);
    view.draw(canvas->context);
    view.update(nullptr);
    CRect narrow(0, 0, 250, 100);
    view.setViewSize(narrow, true);
    EXPECT_TRUE(view.isDirty());
    view.draw(canvas->context);  // a picture buffer of the new size
    e.r = 0.5f;
    view.update(nullptr);
    view.draw(canvas->context);
    // u = 50: attack 0..49, decay 50..99, the sustain 0.5 from column 100 for int(50 * 2.5) = 125
    // columns; column 150 shows value 149 (at 500 wide it would still be in the decay, at 0.755).
    expectColumn(150, half);
    EXPECT_FLOAT_EQ(view.getBufferDraw().getValues()[249], 0.0f);
}

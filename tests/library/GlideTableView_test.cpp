// The glide pattern editor: column and row mapping, value presses and drags, glide toggles and
// painting in the footer, and the drawing of steps as lines or from a strip of shapes.

#include <cairo.h>

#include "ModelTestSupport.h"
#include "TableViewTestSupport.h"
#include "OTLib/models/OTGlideTable.h"
#include "OTLib/views/OTGlideTableView.h"
#include "gui/GuiTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"

namespace {

// 16 steps over 160 pixels (10-pixel columns) from x 20; graph rows 20 .. 60, footer to 80.
class OTGlideTableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = std::make_unique<OTGlideTable>(&context.sys, 16, 1, true);
        frame = new OTFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
        canvas = new gui_test::Canvas(frame, 200, 100);
        resources.writePng("marker.png", 10, 20, [](int x, int y) { return x > 2 && x < 7 && y > 5 && y < 15 ? 0xFF8000FFu : 0u; });
        resources.writePng("strip.png", 10, 2 * 40 * 41 + 40, [](int, int) { return 0x00E0E0FFu; });
        marker = new CBitmap(VSTGUI::CResourceDescription("marker.png"));
        strip = new CBitmap(VSTGUI::CResourceDescription("strip.png"));
        view = new OTGlideTableView(CRect(20, 20, 180, 80), nullptr, 5, frame);
        view->table = table.get();
        view->glideMarkerBitmap = marker;
        view->graphHeight = 40;
        frame->addView(view);
    }
    void TearDown() override
    {
        delete canvas;
        frame->removeAll(true);
        frame->forget();
        marker->forget();
        strip->forget();
    }
    void click(CPoint p, long buttons = VSTGUI::kLButton)
    {
        press(p, buttons);
        release(p);
    }
    void press(CPoint p, long buttons = VSTGUI::kLButton) { tableviewtest::press(frame, p, buttons); }
    void move(CPoint p, long buttons = VSTGUI::kLButton) { tableviewtest::move(frame, p, buttons); }
    void release(CPoint p) { tableviewtest::release(frame, p); }
    void render(const char* name)
    {
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
        frame->draw(canvas->context);
        cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + "OTGlideTableView_" + name + ".png").c_str());
    }
    bool white(int x, int y) const
    {
        const CColor p = canvas->pixel(x, y);
        return p.red == 255 && p.green == 255 && p.blue == 255;
    }
    static CCoord footer() { return 70; }
    static CCoord mid(int k) { return 25 + 10 * k; }

    ModelContext context;
    gui_test::ManualClock clock;
    guikit_test::TempResources resources;
    std::unique_ptr<OTGlideTable> table;
    OTFrame* frame = nullptr;
    gui_test::Canvas* canvas = nullptr;
    CBitmap* marker = nullptr;
    CBitmap* strip = nullptr;
    OTGlideTableView* view = nullptr;
};

TEST_F(OTGlideTableViewTest, ColumnsAndRowsMapBothWays)
{
    EXPECT_EQ(view->pixToX(20), 0u);
    EXPECT_EQ(view->pixToX(29), 0u);
    EXPECT_EQ(view->pixToX(30), 1u);
    EXPECT_EQ(view->pixToX(179), 15u);
    EXPECT_EQ(view->pixToX(400), 15u);
    for (unsigned long k = 0; k < 16; ++k)
        EXPECT_EQ(view->pixToX(view->xToPix(k)), k);
    EXPECT_EQ(view->pixToY(10), 0.0f);
    EXPECT_EQ(view->pixToY(70), 1.0f);
    EXPECT_FLOAT_EQ(view->pixToY(30), 0.25f);
    for (int y = 20; y <= 60; y += 5)
        EXPECT_EQ(view->yToPix(view->pixToY(y)), y);
    // The shared border pixel belongs to the lower step in hit tests.
    click(CPoint(30, 30));
    EXPECT_FLOAT_EQ(table->getValue(0), 0.75f);
    EXPECT_EQ(table->getValue(1), 0.0f);
    click(CPoint(20, 40));  // the view's left edge is step 0's
    EXPECT_FLOAT_EQ(table->getValue(0), 0.5f);
}

TEST_F(OTGlideTableViewTest, PressesAndDragsInTheGraphSetValues)
{
    click(CPoint(mid(2), 30));
    EXPECT_FLOAT_EQ(table->getValue(2), 0.75f);
    click(CPoint(mid(3), 60));
    EXPECT_FLOAT_EQ(table->getValue(3), 0.0f);
    EXPECT_EQ(table->getGlide(3), 0);  // the graph's last row, not the footer
    press(CPoint(mid(4), 40));
    move(CPoint(mid(5), 10));  // above the graph: 1
    move(CPoint(mid(6), 75));  // below it: 0
    release(CPoint(mid(6), 75));
    EXPECT_FLOAT_EQ(table->getValue(4), 0.5f);
    EXPECT_FLOAT_EQ(table->getValue(5), 1.0f);
    EXPECT_FLOAT_EQ(table->getValue(6), 0.0f);
    EXPECT_EQ(table->getGlide(6), 1);  // released over its footer after a graph press
    click(CPoint(mid(8), 40), VSTGUI::kLButton | VSTGUI::kShift);
    EXPECT_EQ(table->getGlide(8), 1);
    // A footer press dragged up into the graph sets values there and paints no glides.
    press(CPoint(mid(10), 70));
    move(CPoint(mid(12), 30));
    release(CPoint(mid(12), 30));
    EXPECT_FLOAT_EQ(table->getValue(12), 0.75f);
    EXPECT_EQ(table->getGlide(11), 0);
    EXPECT_EQ(table->getGlide(12), 0);
}

TEST_F(OTGlideTableViewTest, FooterClicksTogglePaintAndClearGlides)
{
    click(CPoint(mid(3), footer()));  // toggled at the press, not again at the release
    EXPECT_EQ(table->getGlide(3), 1);
    click(CPoint(mid(3), footer()));
    EXPECT_EQ(table->getGlide(3), 0);
    click(CPoint(mid(3), 80));  // the view's bottom edge row is still the footer
    EXPECT_EQ(table->getGlide(3), 1);
    click(CPoint(mid(3), 80));
    EXPECT_EQ(table->getGlide(3), 0);

    press(CPoint(mid(3), footer()));
    move(CPoint(mid(7), footer()));
    release(CPoint(mid(7), footer()));
    for (unsigned long k = 0; k < 16; ++k)
        EXPECT_EQ(table->getGlide(k), k >= 3 && k <= 7 ? 1 : 0) << k;

    click(CPoint(mid(5), footer()), VSTGUI::kRButton | VSTGUI::kShift);  // no menu: clears
    EXPECT_EQ(table->getGlide(5), 0);
    press(CPoint(mid(4), footer()), VSTGUI::kRButton);
    move(CPoint(mid(6), footer()), VSTGUI::kRButton);
    release(CPoint(mid(6), footer()));
    EXPECT_EQ(table->getGlide(4), 0);
    EXPECT_EQ(table->getGlide(6), 0);
    EXPECT_EQ(table->getGlide(7), 1);

    // A footer drag begun on the view's bottom edge row paints every step it passes.
    press(CPoint(mid(8), 80));
    move(CPoint(mid(10), footer()));
    release(CPoint(mid(10), footer()));
    for (unsigned long k = 8; k <= 10; ++k)
        EXPECT_EQ(table->getGlide(k), 1) << k;
}

TEST_F(OTGlideTableViewTest, StepsDrawAsLinesAndRampsTowardsTheNextStep)
{
    for (unsigned long k = 0; k < 16; ++k)
        table->setValue(k, (k % 4) / 4.0f);
    table->setGlide(1, 1);
    table->setGlide(15, 1);
    render("lines");
    // Step 0 holds 0 at row 60; step 1 (0.25, row 50) ramps to step 2 (0.5, row 40).
    EXPECT_TRUE(white(mid(0), 60));
    EXPECT_TRUE(white(30, 50) || white(30, 49));
    EXPECT_TRUE(white(35, 45) || white(35, 44) || white(35, 46));
    EXPECT_TRUE(white(mid(2), 40));
    // The last step (0.75, row 30) ramps to step 0's 0 at row 60.
    EXPECT_TRUE(white(175, 45) || white(175, 44) || white(175, 46));
    // Markers below the gliding steps only.
    EXPECT_GT(canvas->pixel(mid(1), 70).red, 200);
    EXPECT_LT(canvas->pixel(mid(2), 70).red, 50);

    view->stepBitmap = strip;
    render("strip");
    EXPECT_EQ(canvas->pixel(mid(0), 59).green, 0xE0);  // flat segment one row above its value row
    EXPECT_EQ(canvas->pixel(mid(0), 60).green, 0);
}

TEST_F(OTGlideTableViewTest, AShortRisingRampFromTheStripTakesTheRowAboveItsTarget)
{
    // Step 5 (0.25, row 50) glides up to step 6: three rows up reaches one row higher, four do not.
    struct Case {
        float next;
        int row;
        bool rowAbove;
    };
    view->stepBitmap = strip;
    for (const Case& c : {Case{0.3125f, 47, true}, Case{0.34375f, 46, false}}) {
        table->setValue(5, 0.25f);
        table->setValue(6, c.next);
        table->setGlide(5, 1);
        render("ramp");
        EXPECT_EQ(canvas->pixel(mid(5), c.row).green, 0xE0) << c.row;
        EXPECT_EQ(canvas->pixel(mid(5), c.row - 1).green, c.rowAbove ? 0xE0 : 0) << c.row;
    }
}

// Each strip row carries its own number (red high byte, green low byte), so a drawn pixel tells
// which source row it came from; step 5 spans x 70 .. 80 and step 6 follows it. Graph height h = 40: a flat segment comes from row h - 1 = 39,
// the connector from 2h(h + 1) = 3280, a fall of d rows from h^2 + h + d(h - 1) and a rise of d
// rows from (h - 1)(d + 1).
TEST_F(OTGlideTableViewTest, StripSegmentsComeFromTheirOwnRowsOfTheStrip)
{
    resources.writePng("numbered.png", 10, 2 * 40 * 41 + 40, [](int, int y) {
        return (static_cast<unsigned>(y >> 8) << 24) | (static_cast<unsigned>(y & 0xFF) << 16) | 0xC0FFu;
    });
    CBitmap numbered(VSTGUI::CResourceDescription("numbered.png"));
    view->stepBitmap = &numbered;
    auto sourceRow = [this](int x, int y) {
        const CColor p = canvas->pixel(x, y);
        return p.blue == 0xC0 ? p.red * 256 + p.green : -1;
    };
    struct Case {
        const char* what;
        float value, next;
        int glide;
        int x, y, row;
    };
    const Case cases[] = {
        {"flat at row 40", 0.5f, 0.5f, 0, 75, 39, 39},
        {"a level glide takes the flat row too", 0.5f, 0.5f, 1, 75, 39, 39},
        {"connector up 40 rows, top", 0.0f, 1.0f, 0, 80, 20, 3280},
        {"connector up 40 rows, bottom row kept", 0.0f, 1.0f, 0, 80, 59, 3280 + 39},
        {"connector down 40 rows starts a row above", 1.0f, 0.0f, 0, 80, 19, 3280},
        {"fall of 20 rows", 0.75f, 0.25f, 1, 75, 40, 1640 + 20 * 39 + 10},
        {"rise of 20 rows", 0.25f, 0.75f, 1, 75, 30, 39 * 21},
    };
    for (const Case& c : cases) {
        for (unsigned long k = 0; k < 16; ++k) {
            table->setValue(k, c.value);
            table->setGlide(k, 0);
        }
        table->setValue(6, c.next);
        table->setGlide(5, c.glide);
        render("numbered");
        EXPECT_EQ(sourceRow(c.x, c.y), c.row) << c.what;
    }
    view->stepBitmap = nullptr;
}

TEST_F(OTGlideTableViewTest, NoColumnsOrNoGraphNeitherDrawNorHit)
{
    view->graphHeight = 0;
    click(CPoint(mid(2), 30));
    EXPECT_EQ(table->getValue(2), 0.0f);
    render("flat");
    EXPECT_FALSE(white(mid(0), 20));
    view->graphHeight = 40;
    view->setViewSize(CRect(20, 20, 30, 80));  // narrower than its 16 steps
    click(CPoint(25, 30));
    for (unsigned long k = 0; k < 16; ++k)
        EXPECT_EQ(table->getValue(k), 0.0f);
    render("narrow");
}

TEST_F(OTGlideTableViewTest, ALayerChangeRedrawsAtIdle)
{
    table->init(16, 2);
    frame->idle();
    view->setDirty(false);
    frame->idle();
    EXPECT_FALSE(view->isDirty());
    table->currentLayer = 1;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
}

}  // namespace

// A footer press shows the hover companion; released, it stays for the frame's hide delay.
TEST_F(OTGlideTableViewTest, TheCompanionGoesTheHideDelayAfterTheRelease)
{
    frame->setHideDelay(40);
    frame->idle();
    gui_test::Probe info(CRect(0, 0, 20, 10), frame);
    view->setMouseOverControl(&info);
    info.setVisible(false);
    press(CPoint(mid(2), footer()));
    ASSERT_TRUE(info.isVisible());
    release(CPoint(mid(2), footer()));
    for (const auto& [ms, shown] : {std::pair{20, true}, std::pair{30, false}}) {
        clock.advanceMs(ms);
        frame->idle();
        view->update(nullptr);
        EXPECT_EQ(info.isVisible(), shown) << ms;
    }
}

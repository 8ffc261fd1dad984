// The table view's binding, layout, pixel mapping and idle poll.

#include <cmath>

#include "TableViewTestSupport.h"

namespace {

using tableviewtest::TableViewFixture;
// The fixture adds nothing; each test calls make() itself because entry counts, flags and
// rectangles differ.
class OTTableViewLayout : public TableViewFixture {};

struct XCase {
    const char* what;
    std::uint32_t flags;
    float zoomX, scrollX;
    int dx;  // pixels right of the graph's left edge (200 wide)
    float expected;
};

TEST_F(OTTableViewLayout, PixelColumnsMapToTablePositions)
{
    // Without zoom a pixel covers 16 / 200 = 0.08 entries, so 50 pixels give 4. At zoom 0.5 eight
    // entries are visible and scrollX picks the first: 1 starts at 8, 0.5 at 4, and 100 pixels
    // further on that gives 4 + 4 = 8.
    const XCase cases[] = {
        {"fixed width, left edge", 0x100, 0, 0, 0, 0.0f},
        {"fixed width, middle", 0x100, 0.5f, 1, 100, 8.0f},  // zoom ignored without curve mode
        {"fixed width, right edge is n", 0x100, 0, 0, 200, 16.0f},
        {"right of the graph is the last entry", 0x100, 0, 0, 201, 15.0f},
        {"left of the graph is entry 0", 0x100, 0, 0, -1, 0.0f},
        {"curve, no zoom", 0x108, 0, 0, 50, 4.0f},
        {"curve, half zoom scrolled right, left edge", 0x108, 0.5f, 1, 0, 8.0f},
        {"curve, half zoom scrolled right, right edge", 0x108, 0.5f, 1, 200, 16.0f},
        {"curve, half zoom in the middle", 0x108, 0.5f, 0.5f, 100, 8.0f},
        {"bars without fixed width zoom too", 0x0, 0.75f, 0, 100, 2.0f},
    };
    make(16, CRect(20, 20, 220, 120), 0, true);
    for (const XCase& c : cases) {
        // The cases change only mode bits and leave the ruler and loop bar bits clear, so the
        // graph stays 200 pixels wide without a new layout.
        table->flags = c.flags;
        view->zoomX = c.zoomX;
        view->scrollX = c.scrollX;
        EXPECT_FLOAT_EQ(view->recttotablex(20 + c.dx), c.expected) << c.what;
    }
}

struct YCase {
    const char* what;
    float zoomY, scrollY;
    int y;
    float expected;
};

TEST_F(OTTableViewLayout, PixelRowsMapToRelativeValues)
{
    make(16, CRect(20, 20, 220, 120), 0x100, true);  // graph rows 20 (top) .. 120 (bottom)
    // At zoomY 1 the 100 rows cover one sixth of the value range: scrollY 1 shows 0 to 1/6 and
    // scrollY 0 shows 5/6 to 1.
    const YCase cases[] = {
        {"bottom is 0", 0, 0.5f, 120, 0.0f},
        {"top is 1", 0, 0.5f, 20, 1.0f},
        {"middle", 0, 0.5f, 70, 0.5f},
        {"below the graph", 0, 0.5f, 121, 0.0f},
        {"above the graph", 0, 0.5f, 19, 1.0f},
        {"full zoom scrolled up: bottom", 1, 1, 120, 0.0f},
        {"full zoom scrolled up: top is a sixth", 1, 1, 20, 1.0f / 6.0f},
        {"full zoom scrolled down: bottom", 1, 0, 120, 5.0f / 6.0f},
        {"full zoom scrolled down: top", 1, 0, 20, 1.0f},
    };
    for (const YCase& c : cases) {
        view->zoomY = c.zoomY;
        view->scrollY = c.scrollY;
        EXPECT_NEAR(view->recttotabley(c.y), c.expected, 1e-6) << c.what;
        // Value to row inverts the mapping inside the graph.
        if (c.y >= 20 && c.y <= 120) {
            // Rows 19 and 121 are left out because they clamp to 1 and 0, which map back to rows
            // 20 and 120.
            EXPECT_EQ(view->valueToPixel(c.expected), c.y) << c.what;
        }
    }
}

TEST_F(OTTableViewLayout, RulerAndLoopBarShrinkTheGraphAndTheGraphBuffer)
{
    make(16, CRect(20, 20, 220, 120), 0x20000, true);
    EXPECT_EQ(view->graphRect, CRect(20, 20, 220, 120));

    table->flags = 0x40 | 0x80;
    view->hasSideButton = true;
    // Setting the flags moves nothing yet; binding the table again computes the new rectangles.
    // The ruler takes 8 rows and the loop bar 10, which leaves 82 of the 100 for the graph.
    view->setTable(table.get());
    EXPECT_EQ(view->rulerRect, CRect(20, 20, 220, 28));
    EXPECT_EQ(view->graphRect, CRect(20, 28, 220, 110));
    EXPECT_EQ(view->loopRect, CRect(20, 110, 220, 120));
    EXPECT_EQ(view->buttonRect, CRect(222, 20, 232, 28));
    EXPECT_EQ(view->bufferDraw.getSize(), view->graphRect);
    EXPECT_EQ(view->bufferDraw.getValueCount(), 201u);

    // A loop bar of no height leaves the graph whole.
    table->loopBarHeight = 0;
    table->flags = 0x80;
    view->setTable(table.get());
    EXPECT_EQ(view->graphRect, CRect(20, 20, 220, 120));
    EXPECT_TRUE(view->loopRect.isEmpty());
}

TEST_F(OTTableViewLayout, OptimalWidth)
{
    make(16, CRect(20, 20, 220, 120));
    // 3 * (16 * floor(153 / 16) + 15) + 2
    EXPECT_EQ(view->getOptimalWidth(), 3 * (16 * 9 + 15) + 2);
    // The 153 above is 200 - (3 * 15 + 2). For 4 entries the same sum gives 200 - (3 * 3 + 2) =
    // 189, and floor(189 / 4) is the 47 expected here.
    table->setSize(4, kOTTableCopyRebuild);
    EXPECT_EQ(view->getOptimalWidth(), 3 * (4 * 47 + 3) + 2);
    table->setSize(0, kOTTableCopyRebuild);
    EXPECT_EQ(view->getOptimalWidth(), 0);
}

TEST_F(OTTableViewLayout, EmptyTablesAndFlatGraphsMapToNothing)
{
    make(0, CRect(20, 20, 220, 120));
    // Column 300 lies right of the graph, where the last entry would be the answer; with no
    // entries the result has to be 0.
    EXPECT_EQ(view->recttotablex(300), 0.0f);
    EXPECT_EQ(view->recttotablex(100), 0.0f);
    press(CPoint(100, 60));
    move(CPoint(150, 40));
    release(CPoint(150, 40));
    EXPECT_EQ(table->size, 0u);

    // A graph of no height: every row is 0, and the value-to-row mapping stays on the graph.
    table->setSize(8, kOTTableCopyRebuild);
    view->setViewSize(CRect(20, 20, 220, 20));
    EXPECT_EQ(view->recttotabley(20), 0.0f);
    // With no rows to spread the values over, 0.7 falls on the bottom edge instead of being
    // divided by a zero height.
    EXPECT_EQ(view->valueToPixel(0.7f), view->graphRect.bottom);
    EXPECT_FALSE(std::isnan(view->recttotablex(100)));
}

TEST_F(OTTableViewLayout, TheIdlePollRelaysOutWhenTheLayoutBitToggles)
{
    make(16, CRect(20, 20, 220, 120), 0x20000, true);
    // This first poll lets the view note the layout bit's present state, so that the change below
    // counts as a toggle.
    frame->idle();
    table->flags = 0x20000 | 0x40 | 0x20;  // a new layout is announced by bit 0x20
    EXPECT_EQ(view->graphRect.top, 20);
    frame->idle();
    EXPECT_EQ(view->graphRect.top, 28);
    // Clearing the bit triggers the layout just as setting it did: the change counts, not the
    // level.
    table->flags = 0x20000;  // and again when it toggles back
    frame->idle();
    EXPECT_EQ(view->graphRect.top, 20);
}

TEST_F(OTTableViewLayout, TheIdleRedrawsOnlyWhenTheModelChanged)
{
    make(16, CRect(20, 20, 220, 120), 0x20000 | 0x40000 | 0x800000, true);
    view->setTable(table.get());  // the watch bit sizes the snapshot
    idleAndPaint();
    idleAndPaint();
    // The first two rounds use up the redraws owed to setup. Later counts are relative to this
    // figure.
    const int settled = redraws;
    idleAndPaint();
    idleAndPaint();
    EXPECT_EQ(redraws, settled);

    // The write bypasses the view, so only the idle comparison with the snapshot can notice it.
    // The round after it must add nothing, which shows the snapshot was brought up to date.
    table->setValueRelative(3ul, 0.7f);  // another holder of the table writes an entry
    idleAndPaint();
    EXPECT_EQ(redraws, settled + 1);
    idleAndPaint();
    EXPECT_EQ(redraws, settled + 1);

    table->readPosition = 5.0f;  // the play position moves
    idleAndPaint();
    EXPECT_EQ(redraws, settled + 2);

    float glide = 0.25f;
    view->glideSource = &glide;
    // Two polls cost one redraw: the first sees the new glide amount, the second finds it
    // unchanged.
    idleAndPaint();
    idleAndPaint();
    EXPECT_EQ(redraws, settled + 3);
}

}  // namespace

// The button-line and list-line views driven through the frame: clicks, drags, the wheel, the
// grid pop-up and its placement, and renders with the play position highlighted.

#include <gtest/gtest.h>

#include <vector>

#include "OTLib/models/OTBtnLine.h"
#include "OTLib/models/OTListLine.h"
#include "OTLib/views/OTBtnLineView.h"
#include "OTLib/views/OTListLineView.h"
#include "library/ModelTestSupport.h"
#include "library/ViewTestSupport.h"

using namespace VSTGUI;

namespace {

constexpr int kCell = 12, kLineH = 16, kSteps = 8;
const uint32_t kPalette[12] = {0xE04040, 0x40C040, 0x4060E0, 0xE0C040, 0xC040C0, 0x40C0C0,
                               0xE08040, 0x909090, 0x80E080, 0x8080FF, 0xFF80C0, 0xC0A060};
constexpr uint32_t kBorder = 0x202020, kHighlightBorder = 0xFFFF00;

// Supplies two frame strips that differ only in border colour. A pixel at a cell's centre then
// tells which value is drawn, and one at its border tells whether the step is highlighted.
class StepLineFixture : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        makeFrame(240, 120);
        strip = frames("strip.png", kBorder);
        highlight = frames("highlight.png", kHighlightBorder);
    }

    // Frame k of a strip: a palette-coloured cell inside a two-pixel border.
    CBitmap* frames(const std::string& name, uint32_t border)
    {
        // Twelve frames lie one below another. Row 35, for example, is row 3 of frame 2, so it
        // shows that frame's palette colour from x 2 to 9. The shift and the 0xFF append an opaque
        // alpha to the colour.
        return image(name, kCell, kLineH * 12, [border](int x, int y) {
            const int yy = y % kLineH;
            const bool edge = x < 2 || x >= kCell - 2 || yy < 2 || yy >= kLineH - 2;
            return ((edge ? border : kPalette[y / kLineH]) << 8) | 0xFFu;
        });
    }

    // The centre of step i, well away from the edges that neighbouring cells share. With the line
    // at left 10, step 2 gives x = 10 + 24 + 6 = 40.
    static CPoint cell(const CRect& line, int i) { return CPoint(line.left + i * kCell + kCell / 2, line.top + kLineH / 2); }

    ModelContext ctx;
    CBitmap* strip = nullptr;
    CBitmap* highlight = nullptr;
};

// ---------------------------------------------------------------- button line

class OTBtnLineViewTest : public StepLineFixture {
protected:
    void SetUp() override
    {
        StepLineFixture::SetUp();
        // The second layer is there to show that edits stay in the current one.
        model.init(kSteps, 2);
        // The tag 7 comes back later as the id handed to the context menu.
        view = new OTBtnLineView(line, &listener, 7, frame);
        view->model = &model;
        view->stepBitmap = strip;
        view->highlightBitmap = highlight;
        // The view is set up completely before the frame gets it. From then on the frame keeps it,
        // and its pointer here is used just to reach its settings.
        frame->addView(view);
    }
    float at(int i) const { return model.layers[model.currentLayer][i]; }
    void set(int i, float v) { model.layers[model.currentLayer][i] = v; }

    const CRect line{10, 10, 10 + kSteps * kCell, 10 + kLineH};
    OTBtnLine model{&ctx.sys, false};
    gui_test::RecordingListener listener;
    OTBtnLineView* view = nullptr;
};

TEST_F(OTBtnLineViewTest, ClicksCycleThroughTheValuesAndWrap)
{
    struct Case {
        float max;
        std::vector<float> afterClicks;
    };
    // The maximum is itself a legal value, so a maximum of 3 gives four states and the fourth
    // click returns to 0.
    for (const Case& c : {Case{3, {1, 2, 3, 0, 1}}, Case{1, {1, 0, 1}}, Case{2, {1, 2, 0}}}) {
        SCOPED_TRACE(c.max);
        model.max = c.max;
        set(2, 0);
        for (float expected : c.afterClicks) {
            click(cell(line, 2));
            EXPECT_EQ(at(2), expected);
        }
        // The neighbours must stay untouched, which a wrong cell calculation would break.
        EXPECT_EQ(at(1), 0.0f);
        EXPECT_EQ(at(3), 0.0f);
    }
}

TEST_F(OTBtnLineViewTest, WheelStepsUpAndDownWithWrapAndReportsWhenAsked)
{
    model.max = 3;
    view->notifyListener = true;
    struct Step {
        float distance;
        float expected;
    };
    // The turns go up through 3 and wrap to 0, then down from 0 to 3. Each of the six changes is
    // reported once.
    for (const Step& s : {Step{1, 1}, Step{1, 2}, Step{1, 3}, Step{1, 0}, Step{-1, 3}, Step{-1, 2}}) {
        EXPECT_TRUE(wheel(cell(line, 4), s.distance));
        EXPECT_EQ(at(4), s.expected);
    }
    EXPECT_EQ(listener.values.size(), 6u);
    // Away from the line the wheel is not taken, so the frame can tell that no view used it.
    EXPECT_FALSE(wheel(CPoint(200, 100), 1));
    // The other layer is not touched.
    EXPECT_EQ(model.layers[1][4], 0.0f);
}

TEST_F(OTBtnLineViewTest, DragPaintsThePressedValueBackToThePressWithoutSteppingIt)
{
    model.max = 3;
    set(5, 2);
    // The moves touch steps 3 and 1 only, yet 4 and 2 are filled too: painting runs from the
    // pointer back to the pressed step. Step 5 keeps its 2, since the gesture became a drag and
    // not a click.
    press(cell(line, 5));
    move(cell(line, 3));
    move(cell(line, 1));
    release(cell(line, 1));
    EXPECT_EQ(std::vector<float>(model.layers[0], model.layers[0] + kSteps),
              (std::vector<float>{0, 2, 2, 2, 2, 2, 0, 0}));
}

TEST_F(OTBtnLineViewTest, RightDragClearsOnlyTheCellsPassed)
{
    model.max = 3;
    for (int i = 0; i < kSteps; ++i)
        set(i, 2);
    // Clearing starts with the press on step 6 and, unlike left painting, doesn't fill the gaps.
    // Steps 5 and 3 are jumped over by the moves and keep their value.
    press(cell(line, 6), kRButton);
    move(cell(line, 4), kRButton);
    move(cell(line, 2), kRButton);
    release(cell(line, 2), kRButton);
    EXPECT_EQ(std::vector<float>(model.layers[0], model.layers[0] + kSteps),
              (std::vector<float>{2, 2, 0, 2, 0, 2, 0, 2}));
}

TEST_F(OTBtnLineViewTest, OneHotModeLightsOneStepAndPressingTheLitStepDarkensTheRow)
{
    view->mode = 1;
    struct Case {
        int step;
        std::vector<float> row;
    };
    // The second click moves the light from step 3 to step 6, and the third, on the lit step,
    // turns it off and leaves the whole row at 0.
    const Case cases[] = {
        {3, {0, 0, 0, 1, 0, 0, 0, 0}},
        {6, {0, 0, 0, 0, 0, 0, 1, 0}},
        {6, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        click(cell(line, c.step));
        EXPECT_EQ(std::vector<float>(model.layers[0], model.layers[0] + kSteps), c.row);
    }
    // The row is dark at this point, so the wheel has to light step 1 by itself.
    wheel(cell(line, 1), -1);
    EXPECT_EQ(at(1), 1.0f);
}

TEST_F(OTBtnLineViewTest, ThePressOnTheLinesFirstPixelTakesTheFirstStep)
{
    click(CPoint(line.left, line.top + kLineH / 2));
    EXPECT_NE(at(0), 0.0f);
    EXPECT_EQ(at(1), 0.0f);
    click(CPoint(cell(line, 2).x, line.bottom));  // the bottom edge row belongs to the line
    EXPECT_NE(at(2), 0.0f);
}

// Hit cells include both edges: the pixel two cells share belongs to the lower step, and a drag
// along the line's top or bottom row still reaches the cell under it.
TEST_F(OTBtnLineViewTest, CellsIncludeTheirSharedBorderAndTheLinesTopAndBottomRows)
{
    // At x = 10 + 12 = 22 the first cell ends and the second begins. The search settles on the
    // first match, the lower step.
    click(CPoint(line.left + kCell, line.top + kLineH / 2));
    EXPECT_NE(at(0), 0.0f);
    EXPECT_EQ(at(1), 0.0f);

    model.max = 3;
    for (int i = 0; i < kSteps; ++i)
        set(i, 2);
    press(cell(line, 6), kRButton);
    // The pointer runs along the line's outermost rows. As in the drag through the middle, the
    // steps it lands on are cleared and those between keep 2.
    move(CPoint(cell(line, 4).x, line.top), kRButton);
    move(CPoint(cell(line, 2).x, line.bottom), kRButton);
    release(CPoint(cell(line, 2).x, line.bottom), kRButton);
    EXPECT_EQ(std::vector<float>(model.layers[0], model.layers[0] + kSteps),
              (std::vector<float>{2, 2, 0, 2, 0, 2, 0, 2}));
}

TEST_F(OTBtnLineViewTest, ALineWithoutStepsOrNarrowerThanItsStepsChangesNothing)
{
    OTBtnLine empty(&ctx.sys, false);
    empty.init(0, 1);
    view->model = &empty;
    click(cell(line, 1));
    // The wheel is over the view and counts as handled, even though there is no step to change.
    EXPECT_TRUE(wheel(cell(line, 1), 1));
    render("OTBtnLineView_empty");

    // 200 steps over 96 pixels: no cell is hit, nothing divides by zero.
    OTBtnLine wide(&ctx.sys, false);
    // In whole pixels 96 / 200 is 0, which leaves the cells without a width.
    wide.init(200, 1);
    view->model = &wide;
    click(cell(line, 1));
    EXPECT_EQ(wide.layers[0][0], 0.0f);
}

TEST_F(OTBtnLineViewTest, RenderShowsEachValuesFrameAndTheHighlightedStep)
{
    model.max = 3;
    const float row[kSteps] = {0, 1, 2, 3, 1, 0, 2, 3};
    for (int i = 0; i < kSteps; ++i)
        set(i, row[i]);
    model.playPosition = 2;
    // The idle call gives the view its chance to notice the new play position before the picture
    // is drawn.
    frame->idle();
    render("OTBtnLineView");
    for (int i = 0; i < kSteps; ++i) {
        SCOPED_TRACE(i);
        const CPoint c = cell(line, i);
        // Value v shows frame v - 1; value 0 shows nothing.
        EXPECT_EQ(rgb(c.x, c.y), row[i] == 0 ? 0u : kPalette[int(row[i]) - 1]);
        // Only a drawn frame has a border to check. Reading six columns across the cell catches a
        // frame that is shifted by even one pixel, which the centre pixel alone would miss.
        if (row[i] != 0) {
            // The frame's columns land on the cell's own: two border columns each side.
            const uint32_t border = i == 2 ? kHighlightBorder : kBorder;
            const uint32_t fill = kPalette[int(row[i]) - 1];
            const long left = line.left + i * kCell;
            EXPECT_EQ((std::vector<uint32_t>{rgb(left, c.y), rgb(left + 1, c.y), rgb(left + 2, c.y),
                                             rgb(left + kCell - 3, c.y), rgb(left + kCell - 2, c.y),
                                             rgb(left + kCell - 1, c.y)}),
                      (std::vector<uint32_t>{border, border, fill, fill, border, border}));
        }
    }
    // With this switch on, the frames are no longer offset by one: value 0 shows frame 0 and value
    // 3 shows frame 3.
    view->drawZeroFrame = true;
    render("OTBtnLineView_zeroFrame");
    EXPECT_EQ(rgb(cell(line, 0).x, cell(line, 0).y), kPalette[0]);
    EXPECT_EQ(rgb(cell(line, 3).x, cell(line, 3).y), kPalette[3]);
}

// ---------------------------------------------------------------- list line

constexpr int kGridCols = 4, kGridRows = 3, kGridCell = 10;
// The grid is 40 by 30 pixels and holds twelve entries.
constexpr int kPopupW = kGridCols * kGridCell, kPopupH = kGridRows * kGridCell;
constexpr uint32_t kPopupFace = 0x606060, kSelected = 0x20E020, kHover = 0x2020E0;

class OTListLineViewTest : public StepLineFixture {
protected:
    void SetUp() override
    {
        StepLineFixture::SetUp();
        // Twelve entries number 0 to 11, which fills the 4 by 3 grid exactly. Here the maximum is
        // a count, whereas the button line's maximum is its highest value.
        model.max = 12;
        model.init(kSteps, 2);
        view = new OTListLineView(line, &listener, 9, frame);
        view->model = &model;
        view->stepBitmap = strip;
        view->highlightBitmap = highlight;
        // The grid opens 12 pixels below the click, so it clears the line's bottom edge when the
        // click is at mid-height.
        view->popupOffsetY = 12;
        // The pop-up belongs to the view but keeps its own geometry, owner and model, so these
        // have to be set on it separately.
        OTListLineViewMenu* p = view->popup;
        p->columns = kGridCols;
        p->rows = kGridRows;
        p->cellWidth = p->cellHeight = kGridCell;
        p->owner = view;
        p->model = &model;
        p->backgroundBitmap = grid("face.png", kPopupFace);
        p->selectedBitmap = grid("selected.png", kSelected);
        p->hoverBitmap = grid("hover.png", kHover);
        frame->addView(view);
    }
    CBitmap* grid(const std::string& name, uint32_t fill)
    {
        // The first row and column of each cell are black, and the rest carries the fill. An
        // entry's centre, 5 pixels in, therefore shows which of the three pictures was drawn
        // there.
        return image(name, kPopupW, kPopupH, [fill](int x, int y) {
            return ((x % kGridCell == 0 || y % kGridCell == 0 ? 0x000000u : fill) << 8) | 0xFFu;
        });
    }
    float at(int i) const { return model.layers[model.currentLayer][i]; }
    void set(int i, float v) { model.layers[model.currentLayer][i] = v; }
    // Read afresh each time, because the pop-up is placed anew whenever it opens.
    CRect popupRect() const { return view->popup->getViewSize(); }
    // The centre of entry k in the open pop-up.
    CPoint entry(int k) const
    {
        // Entries run row by row. Entry 6 is in column 2 of row 1, so its centre is 25 right and
        // 15 down from the grid's corner.
        const CRect r = popupRect();
        return CPoint(r.left + (k % kGridCols) * kGridCell + kGridCell / 2, r.top + (k / kGridCols) * kGridCell + kGridCell / 2);
    }

    const CRect line{10, 50, 10 + kSteps * kCell, 50 + kLineH};
    OTListLine model{&ctx.sys, false};
    gui_test::RecordingListener listener;
    OTListLineView* view = nullptr;
};

TEST_F(OTListLineViewTest, APressOpensTheGridAndAPressOnAnEntryStoresIt)
{
    for (bool offset : {false, true}) {
        SCOPED_TRACE(offset);
        // View and pop-up each hold this flag, and both are set alike. With it on, stored values
        // count from 1, so entry 0 stores 1 and entry 6 stores 7.
        view->valueOffset = view->popup->valueOffset = offset;
        click(cell(line, 3));
        ASSERT_TRUE(view->popupOpen);
        // While open the pop-up is the frame's modal control and one of its children; closing has
        // to undo both, or later presses would still go to it.
        EXPECT_EQ(frame->getModalControl(), view->popup);
        EXPECT_TRUE(frame->isChild(view->popup));
        EXPECT_EQ(view->popup->step, 3);
        click(entry(0));
        EXPECT_FALSE(view->popupOpen);
        EXPECT_FALSE(frame->isChild(view->popup));
        EXPECT_EQ(frame->getModalControl(), nullptr);
        EXPECT_EQ(at(3), offset ? 1.0f : 0.0f);

        click(cell(line, 3));
        click(entry(6));
        EXPECT_EQ(at(3), offset ? 7.0f : 6.0f);
    }
    // A press outside the grid closes it without a change; the listener hears nothing.
    click(cell(line, 3));
    // The point is above both the line and the grid. The 7 stored in the last pass must survive
    // it.
    click(CPoint(200, 5));
    EXPECT_FALSE(view->popupOpen);
    EXPECT_EQ(at(3), 7.0f);
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(OTListLineViewTest, TheGridIsPlacedNearTheClickAndKeptInsideTheLine)
{
    struct Case {
        int step, offsetX, align;
        long left;
    };
    // line 10..106; a click on step i lies at x = 16 + 12 i; the grid is 40 wide.
    const Case cases[] = {
        {0, 0, 0, 10},            // centred would start at -4: raised to the line's left
        {4, 0, 0, 64 - 20},       // centred on the click
        {7, 0, 0, 106 - kPopupW}, // right edge lined up with the line's right edge
        {2, 5, 0, 40 + 5},        // offset from the click
        {5, 0, 1, 10 + 5 * 12 + 6 - 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        view->popupOffsetX = c.offsetX;
        view->popupAlign = c.align;
        // Step 7 is clicked at x = 100, where a centred grid would span 80 to 120 and pass the
        // line's end at 106, so it is moved left to 66. A nonzero offset replaces the centring:
        // step 2 at x = 40 opens at 45.
        click(cell(line, c.step));
        ASSERT_TRUE(view->popupOpen);
        const CRect r = popupRect();
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.width(), kPopupW);
        // The click's height 58 plus the offset of 12 puts the top at 70 in each case.
        EXPECT_EQ(r.top, line.top + kLineH / 2 + 12);
        EXPECT_EQ(r.height(), kPopupH);
        // Closes the grid by a press outside it, so that the next case opens a new one.
        click(CPoint(230, 110));
    }
}

TEST_F(OTListLineViewTest, PressAndReleaseOverAnEntryChoosesIt)
{
    // One continuous gesture: the press opens the grid and the release over entry 9 picks it,
    // without a second click.
    press(cell(line, 1));
    ASSERT_TRUE(view->popupOpen);
    frame->idle();
    release(entry(9));
    EXPECT_FALSE(view->popupOpen);
    EXPECT_EQ(at(1), 9.0f);
}

TEST_F(OTListLineViewTest, DragModeOneMovesThroughTheEntriesUpToTheCap)
{
    // Eleven entries leave ten intervals between the first and the last, the number the drag
    // positions are scaled by.
    model.max = 11;
    view->dragMode = 1;
    press(cell(line, 2));
    EXPECT_FALSE(view->popupOpen);
    CPoint p = cell(line, 2);
    std::vector<float> seen;
    for (int k = 0; k < 5; ++k) {
        // The pointer leaves the frame at the top after a few moves, and the drag must go on
        // following it.
        p.y -= 25;
        move(p);
        // The positions 0.20, 0.45, 0.70 and 0.95, times 10 and rounded to the nearest entry with
        // halves going up, give 2, 5, 7 and 10. The fifth would be 1.20 and is held at the cap.
        seen.push_back(at(2));
    }
    release(p);
    // From -0.05 at entry 0, 0.01 per pixel over 10 entries: 25 px up moves two and a half
    // entries; the cap 0.99 holds entry 10.
    EXPECT_EQ(seen, (std::vector<float>{2, 5, 7, 10, 10}));
    // From 0.95 at entry 10, 32 px down gives 0.63: entry 6.
    press(cell(line, 2));
    move(CPoint(p.x, cell(line, 2).y + 32));
    EXPECT_EQ(at(2), 6.0f);
    release(cell(line, 2));
    EXPECT_FALSE(view->popupOpen);
    // From 0.15 at entry 2, 29 px up gives 0.44: 4.4 entries rounds down to entry 4.
    set(3, 2);
    press(cell(line, 3));
    move(CPoint(cell(line, 3).x, cell(line, 3).y - 29));
    EXPECT_EQ(at(3), 4.0f);
    release(cell(line, 3));
}

TEST_F(OTListLineViewTest, DragModeTwoOpensOnAStillClickDragsVerticallyOrPaintsSideways)
{
    view->dragMode = 2;
    // At 0.02 per pixel, a travel of 10 pixels is worth 0.2 of the range.
    view->dragSensitivity = 0.02f;
    set(1, 5);

    // Still: the grid opens at the release point, kept inside the frame's height.
    CRect shorter(0, 0, 240, 80);
    // The grid would normally span y 70 to 100. With the frame cut to a height of 80 it has to
    // move up to 50 to 80, keeping its full height.
    frame->setViewSize(shorter, false);
    click(cell(line, 1));
    ASSERT_TRUE(view->popupOpen);
    EXPECT_EQ(popupRect().bottom, 80);
    EXPECT_EQ(popupRect().height(), kPopupH);
    click(CPoint(230, 5));
    click(cell(line, 0));  // the first step opens its grid as well
    EXPECT_TRUE(view->popupOpen);
    click(CPoint(230, 5));

    // Vertical: within the threshold nothing moves; past it the entry follows the travel.
    press(cell(line, 1));
    // The pointer stays inside step 1's cell, so this small travel starts neither of the two
    // drags.
    move(CPoint(cell(line, 1).x + 4, cell(line, 1).y - 3));
    EXPECT_EQ(at(1), 5.0f);
    EXPECT_EQ(view->dragState, 0);
    // The travel is measured from the press, so the 3 pixels inside the threshold count as well.
    move(CPoint(cell(line, 1).x + 4, cell(line, 1).y - 10));
    EXPECT_EQ(view->dragState, 2);
    // (5 - 0.5) / 11 + 0.2 = 0.609; * 11 + 0.5 = 7.2
    EXPECT_EQ(at(1), 7.0f);
    release(cell(line, 1));
    EXPECT_FALSE(view->popupOpen);

    // Sideways: the pressed entry is painted into the crossed steps, no grid.
    press(cell(line, 1));
    // Crossing into another step before any vertical drag begins turns the gesture into painting.
    // Step 3 is jumped over and stays 0, so gaps are not filled here.
    move(cell(line, 2));
    move(cell(line, 4));
    move(cell(line, 0));
    release(cell(line, 0));
    EXPECT_EQ(std::vector<float>(model.layers[0], model.layers[0] + kSteps),
              (std::vector<float>{7, 7, 7, 0, 7, 0, 0, 0}));
    EXPECT_FALSE(view->popupOpen);
}

TEST_F(OTListLineViewTest, CommandClickWheelAndRightClickStepWrapAndReset)
{
    model.defaultValue = 4;
    struct Case {
        long buttons;
        float wheel;  // 0: a press
        float from, to;
    };
    // With twelve entries the last is 11. Control with the left button steps up and wraps to 0,
    // control with the right steps down and wraps to 11, and a plain right click restores the
    // default 4.
    const Case cases[] = {
        {kLButton | kControl, 0, 10, 11}, {kLButton | kControl, 0, 11, 0}, {kRButton | kControl, 0, 0, 11},
        {0, 1, 11, 0},  {0, -1, 0, 11}, {0, -1, 3, 2}, {kRButton, 0, 9, 4},
    };
    for (const Case& c : cases) {
        set(0, c.from);
        // A case with a wheel distance of 0 stands for a press with the given buttons.
        if (c.wheel != 0)
            wheel(cell(line, 0), c.wheel);
        else
            click(cell(line, 0), c.buttons);
        EXPECT_EQ(at(0), c.to) << c.buttons << " " << c.wheel << " from " << c.from;
    }
    // Shift paints the pressed value.
    set(0, 3);
    // Shift makes the press start painting at once, so no grid opens.
    press(cell(line, 0), kLButton | kShift);
    move(cell(line, 2), kLButton | kShift);
    release(cell(line, 2));
    EXPECT_EQ(at(2), 3.0f);
    EXPECT_EQ(at(1), 0.0f);  // only the cells under the pointer
}

TEST_F(OTListLineViewTest, TheFirstStepIsPaintedAndShowsItsEntryInTheGrid)
{
    set(2, 7);
    // Step 0 is a valid target and must not be taken for the absence of a step; the same holds for
    // opening its grid below.
    press(cell(line, 2), kLButton | kShift);
    move(cell(line, 1), kLButton | kShift);
    move(cell(line, 0), kLButton | kShift);
    release(cell(line, 0));
    EXPECT_EQ(at(0), 7.0f);

    set(0, 6);
    click(cell(line, 0));
    // The open grid gets an idle call before the picture is taken, and entry 6 must then carry the
    // selected picture.
    frame->idle();
    render("OTListLineView_gridOfStep0");
    EXPECT_EQ(rgb(entry(6).x, entry(6).y), kSelected);
}

TEST_F(OTListLineViewTest, DraggingAListOfOneEntryStaysOnIt)
{
    // With one entry there are no intervals, so scaling by their number would divide by zero. The
    // drag position stays at 0 instead, however far the pointer travels.
    model.max = 1;
    view->dragMode = 1;
    press(cell(line, 0));
    EXPECT_EQ(view->dragValue, 0.0f);
    move(CPoint(cell(line, 0).x, 10));
    release(CPoint(cell(line, 0).x, 10));
    EXPECT_EQ(at(0), 0.0f);

    // A pop-up that has not been configured starts as a single cell, so its column and row counts
    // can serve as divisors.
    OTListLineViewMenu menu(line, nullptr, 0, frame);
    EXPECT_EQ(menu.columns, 1u);
    EXPECT_EQ(menu.rows, 1u);
}

TEST_F(OTListLineViewTest, DestroyingTheViewWithItsGridOpenClosesTheGridFirst)
{
    OTControl* before = new gui_test::Probe(CRect(200, 0, 230, 20), frame);
    frame->addView(before);
    frame->setModalControl(before);
    // The modal probe would take the press: open the grid as the view does.
    frame->setModalControl(nullptr);
    click(cell(line, 2));
    ASSERT_TRUE(view->popupOpen);
    // Kept as an address to look up among the frame's children; it is not dereferenced after the
    // view is gone.
    OTListLineViewMenu* popup = view->popup;
    EXPECT_TRUE(frame->isChild(popup));
    // Removing the view with true releases it while its grid is still modal. The grid has to leave
    // the frame at the same time, since it refers back to its owner.
    EXPECT_TRUE(frame->removeView(view, true));
    EXPECT_FALSE(frame->isChild(popup));
    EXPECT_EQ(frame->getModalControl(), nullptr);
    view = nullptr;
    // Later presses and idles reach nothing freed.
    click(cell(line, 2));
    frame->idle();
    render("OTListLineView_destroyed");
}

TEST_F(OTListLineViewTest, AnOpenGridGoesWithTheFrame)
{
    // Nothing closes the grid here, so what is tested is that tear-down copes with a modal child
    // still in place.
    click(cell(line, 2));
    ASSERT_TRUE(view->popupOpen);
    // The fixture's tear-down releases the frame's views, the grid first, and then the frame.
}

TEST_F(OTListLineViewTest, RenderShowsEntriesTheHighlightedStepAndTheOpenGrid)
{
    const float row[kSteps] = {0, 3, 11, 5, 7, 1, 9, 2};
    for (int i = 0; i < kSteps; ++i)
        set(i, row[i]);
    // Step 5 holds value 1, and the highlight must change its border without changing its palette
    // colour.
    model.playPosition = 5;
    frame->idle();
    render("OTListLineView");
    for (int i = 0; i < kSteps; ++i) {
        SCOPED_TRACE(i);
        const CPoint c = cell(line, i);
        // Value v shows frame v, with 0 drawn as frame 0, whereas the button line shows frame v -
        // 1.
        EXPECT_EQ(rgb(c.x, c.y), kPalette[int(row[i])]);
        EXPECT_EQ(rgb(line.left + i * kCell, c.y), i == 5 ? kHighlightBorder : kBorder);
    }

    click(cell(line, 3));
    // A move with no button held only hovers. Entry 9 takes the hover picture, entry 5 stays
    // marked as the stored value of step 3, and entry 0 shows the plain face.
    move(entry(9), 0);
    frame->idle();
    render("OTListLineView_grid");
    EXPECT_EQ(rgb(entry(5).x, entry(5).y), kSelected);
    EXPECT_EQ(rgb(entry(9).x, entry(9).y), kHover);
    EXPECT_EQ(rgb(entry(0).x, entry(0).y), kPopupFace);
}

}  // namespace

namespace {

// A context menu that records what it was opened with.
class RecordingMenu : public OTControl {
public:
    // The menu starts hidden, and its showModal just takes notes. A visible flag found set after
    // the press was therefore set by the view that opened it.
    explicit RecordingMenu(OTFrame* frame) : OTControl(CRect(0, 0, 30, 30), nullptr, 0, frame) { setVisible(false); }
    void setAdditionalID(long id) override { additionalID = id; }
    void setAdditionalIDOffset(long offset) override { step = offset; }
    void showModal(OTModalMode mode, CPoint* where, long id, CRect* anchor, bool flag) override
    {
        shownMode = mode;
        // The rectangle is copied, because the pointer may refer to something that ends with the
        // call.
        if (anchor)
            shownAnchor = *anchor;
    }
    // No step or mode is negative, so -1 shows that the matching call never came.
    long additionalID = -1, step = -1;
    int shownMode = -1;
    CRect shownAnchor;
};

TEST_F(OTBtnLineViewTest, ShiftRightPressOpensTheStepsContextMenu)
{
    RecordingMenu menu(frame);
    // The menu is local to the test while the view lives until tear-down, so it is detached again
    // at the end.
    view->addMenu(&menu);
    model.max = 3;
    set(4, 2);
    click(cell(line, 4), kRButton | kShift);
    EXPECT_TRUE(menu.getVisibleFlag());
    EXPECT_EQ(menu.additionalID, 7);
    EXPECT_EQ(menu.step, 4);
    EXPECT_EQ(menu.shownMode, kOTModalCloseOutside);
    // The anchor runs from the click to the line's right end over its full height: for step 4 that
    // is x 64 to 106 and y 10 to 26.
    EXPECT_EQ(menu.shownAnchor, CRect(cell(line, 4).x, line.top, line.right, line.bottom));
    EXPECT_EQ(at(4), 2.0f);  // the menu opens instead of the clear
    view->addMenu(nullptr);
}

TEST_F(OTListLineViewTest, ShiftRightPressOpensTheStepsContextMenu)
{
    RecordingMenu menu(frame);
    view->addMenu(&menu);
    set(6, 3);
    click(cell(line, 6), kRButton | kShift);
    EXPECT_EQ(menu.additionalID, 9);
    EXPECT_EQ(menu.step, 6);
    // A plain right click would reset the step to its default, so the unchanged 3 shows that shift
    // diverts the press to the menu.
    EXPECT_EQ(at(6), 3.0f);
    EXPECT_FALSE(view->popupOpen);
    view->addMenu(nullptr);
}

}  // namespace

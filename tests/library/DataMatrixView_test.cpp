// The grid editor driven through the frame over a poly matrix: paint, swap, cycle and
// cycle-and-swap with clicks and drags, row and column fills, the wheel, points outside the grid
// and renders in the plain, transparent and alpha-blended drawing modes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "OTLib/models/OTDataMatrixPolyFloat.h"
#include "OTLib/views/OTDataMatrixView.h"
#include "library/ModelTestSupport.h"
#include "library/ViewTestSupport.h"

using namespace VSTGUI;

namespace {

constexpr int kCols = 8, kRows = 4, kCellW = 12, kCellH = 10, kStates = 4;
const uint32_t kStateColour[kStates] = {0xE04040, 0x40C040, 0x4060E0, 0xE0C040};
constexpr uint32_t kBehind = 0x808080;

class OTDataMatrixViewTest : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        makeFrame(130, 70);
        frame->addView(new gui_test::Probe(CRect(0, 0, 130, 70), frame, VSTGUI::MakeCColor(0x80, 0x80, 0x80, 255)));
        model.init(kCols, kRows, 2, kStates);
        // Frame k: the colour of state k + 1, with a clear 3 x 3 corner.
        strip = image("cells.png", kCellW, kCellH * kStates, [](int x, int y) {
            if (x < 3 && y % kCellH < 3)
                return 0u;
            return (kStateColour[(y / kCellH + 1) % kStates] << 8) | 0xFFu;
        });
        view = new OTDataMatrixView(grid, &listener, 3, frame);
        view->init(&model, strip);
        frame->addView(view);
    }
    static CPoint cell(int c, int r) { return CPoint(10 + c * kCellW + kCellW / 2, 10 + r * kCellH + kCellH / 2); }
    int at(int c, int r) const { return static_cast<int>(model.getValueAnimationState(c, r)); }
    std::vector<int> row(int r) const
    {
        std::vector<int> out;
        for (int c = 0; c < kCols; ++c)
            out.push_back(at(c, r));
        return out;
    }
    std::vector<int> column(int c) const
    {
        std::vector<int> out;
        for (int r = 0; r < kRows; ++r)
            out.push_back(at(c, r));
        return out;
    }

    const CRect grid{10, 10, 10 + kCols * kCellW, 10 + kRows * kCellH};
    ModelContext ctx;
    OTDataMatrixPolyFloat model{&ctx.sys, false};
    gui_test::RecordingListener listener;
    OTDataMatrixView* view = nullptr;
    CBitmap* strip = nullptr;
};

TEST_F(OTDataMatrixViewTest, CycleModeStepsForwardAndBackAndFillsRowsAndColumns)
{
    model.editMode = 2;
    struct Case {
        long buttons;
        int expected;
    };
    const Case cases[] = {{kLButton, 1}, {kLButton, 2}, {kLButton, 3}, {kLButton, 0}, {kRButton, 3}, {kRButton, 2}};
    for (const Case& c : cases) {
        click(cell(2, 1), c.buttons);
        EXPECT_EQ(at(2, 1), c.expected);
    }
    EXPECT_EQ(listener.values.size(), 6u);  // every gesture's end is reported

    click(cell(5, 2), kLButton | kShift);
    EXPECT_EQ(row(2), std::vector<int>(kCols, 1));
    click(cell(6, 1), kLButton | kControl);  // the rows above and below the click alike
    EXPECT_EQ(column(6), (std::vector<int>{1, 1, 1, 1}));
    click(cell(0, 3), kLButton | kShift | kControl);  // Shift wins
    EXPECT_EQ(row(3), std::vector<int>(kCols, 1));
    click(cell(0, 0), kLButton | kShift | kDoubleClick);  // a double click fills nothing
    EXPECT_EQ(row(0), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0}));

    // A drag sets the pressed cell's new state along the way.
    press(cell(1, 0));
    move(cell(3, 0));
    release(cell(3, 0));
    EXPECT_EQ(row(0), (std::vector<int>{1, 1, 0, 1, 0, 0, 1, 0}));
    // Moving with Shift fills the row under the pointer, with Control its column.
    press(cell(4, 0));
    move(cell(4, 1), kLButton | kShift);
    EXPECT_EQ(row(1), std::vector<int>(kCols, 1));
    move(cell(7, 2), kLButton | kControl);
    release(cell(7, 2));
    EXPECT_EQ(column(7), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(OTDataMatrixViewTest, PaintModeWritesThePressedStateAlongTheDrag)
{
    model.editMode = 0;
    model.setValue(1, 1, 3);
    click(cell(4, 1));
    EXPECT_EQ(at(4, 1), 0);  // a click alone changes nothing
    press(cell(1, 1));
    for (int c : {2, 3, 5})
        move(cell(c, 1));
    move(cell(5, 3));
    release(cell(5, 3));
    EXPECT_EQ(row(1), (std::vector<int>{0, 3, 3, 3, 0, 3, 0, 0}));
    EXPECT_EQ(at(5, 3), 3);
}

TEST_F(OTDataMatrixViewTest, SwapModesCarryThePressedCellAlongTheDrag)
{
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        model.editMode = mode;
        for (int c = 0; c < kCols; ++c)
            model.setValue(c, 0, c % kStates);
        press(cell(1, 0));
        for (int c : {2, 3, 4})
            move(cell(c, 0));
        release(cell(4, 0));
        // Mode 3 cycles the pressed cell first (1 -> 2).
        const int carried = mode == 3 ? 2 : 1;
        EXPECT_EQ(row(0), (std::vector<int>{0, 2, 3, 0, carried, 1, 2, 3}));
    }
}

TEST_F(OTDataMatrixViewTest, ShiftRightPressAdvancesEveryCellAndStartsNoDrag)
{
    model.setValue(3, 2, 3);
    press(cell(0, 0), kRButton | kShift);
    EXPECT_FALSE(view->dragging);
    EXPECT_EQ(row(0), std::vector<int>(kCols, 1));
    EXPECT_EQ(at(3, 2), 0);
}

TEST_F(OTDataMatrixViewTest, EdgesAndPointsOutsideTheGridMapToTheNearestCell)
{
    struct Case {
        long x, y, column, row;
    };
    const Case cases[] = {
        {106, 50, kCols - 1, kRows - 1},  // the right and bottom edges
        {10, 10, 0, 0},
        {-40, 25, 0, 1},                  // left of the grid
        {40, -30, 2, 0},                  // above the grid
        {500, 500, kCols - 1, kRows - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->pixToX(c.x), c.column) << c.x;
        EXPECT_EQ(view->pixToY(c.y), c.row) << c.y;
    }
    model.editMode = 2;
    click(CPoint(106, 50));
    EXPECT_EQ(at(kCols - 1, kRows - 1), 1);

    // A press left of the grid is not the view's; a paint drag that leaves the grid to the left
    // and above writes the nearest cells.
    model.editMode = 0;
    model.setValue(1, 1, 2);
    click(CPoint(5, 25));
    press(cell(1, 1));
    move(CPoint(2, 25));
    move(CPoint(40, 2));
    release(CPoint(2, 2));
    EXPECT_EQ(at(0, 1), 2);
    EXPECT_EQ(at(2, 0), 2);
}

TEST_F(OTDataMatrixViewTest, WheelCyclesAndAGridNarrowerThanItsCellsIsNotEdited)
{
    model.editMode = 2;
    EXPECT_TRUE(wheel(cell(4, 2), 1));
    EXPECT_EQ(at(4, 2), 1);  // one notch up steps forward
    EXPECT_TRUE(wheel(cell(4, 2), 1));
    EXPECT_EQ(at(4, 2), 2);
    EXPECT_TRUE(wheel(cell(4, 2), -1));
    EXPECT_EQ(at(4, 2), 1);
    EXPECT_FALSE(view->onWheel(CPoint(120, 60), 1.0f, 0L));

    // Without a listener the release reports nothing.
    view->setListener(nullptr);
    click(cell(0, 0));
    EXPECT_EQ(at(0, 0), 1);

    // 8 columns over 5 pixels: cell width 0.
    CRect tiny(10, 10, 15, 50);
    view->setViewSize(tiny);
    view->setMouseableArea(tiny);
    click(CPoint(12, 20));
    wheel(CPoint(12, 20), 1);
    EXPECT_FALSE(view->onWheel(CPoint(12, 20), 1.0f, 0L));
    EXPECT_EQ(column(0), (std::vector<int>{1, 0, 0, 0}));
    // Asked for the cell under a pixel, it names the first instead of dividing by 0.
    EXPECT_EQ(view->pixToX(12), 0);
    CRect flat(10, 10, 110, 12);  // 4 rows over 2 pixels
    view->setViewSize(flat);
    EXPECT_EQ(view->pixToY(11), 0);
    // So does a grid not given its model yet.
    OTDataMatrixView bare(grid, nullptr, 0, frame);
    EXPECT_EQ(bare.pixToX(40), 0);
    EXPECT_EQ(bare.pixToY(40), 0);
    render("OTDataMatrixView_zeroCell");
}

TEST_F(OTDataMatrixViewTest, ALayerChangeRedrawsAtIdle)
{
    frame->idle();
    view->setDirty(false);
    frame->idle();
    EXPECT_FALSE(view->isDirty());
    model.currentLayer = 1;
    view->update(nullptr);
    EXPECT_TRUE(view->isDirty());
}

TEST_F(OTDataMatrixViewTest, StateZeroWithAFrameOffsetDrawsNothing)
{
    render("OTDataMatrixView_empty");
    EXPECT_EQ(rgb(cell(0, 0).x, cell(0, 0).y), kBehind);
    view->frameOffset = 0;
    render("OTDataMatrixView_offset0");
    EXPECT_EQ(rgb(cell(0, 0).x, cell(0, 0).y), kStateColour[1]);
}

TEST_F(OTDataMatrixViewTest, RendersInEachDrawingMode)
{
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            model.setValue(c, r, (c + r) % kStates);
    auto near = [](uint32_t a, uint32_t b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 2)
                return false;
        return true;
    };
    const char* names[] = {"OTDataMatrixView_plain", "OTDataMatrixView_transparent", "OTDataMatrixView_alpha"};
    for (int mode = 0; mode < 3; ++mode) {
        model.drawMode = mode;
        view->setDirty(true);
        render(names[mode]);
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                const int state = (c + r) % kStates;
                const CPoint p = cell(c, r);
                const uint32_t cornerPixel = rgb(10 + c * kCellW + 1, 10 + r * kCellH + 1);
                uint32_t expected = state == 0 ? kBehind : kStateColour[state];
                if (mode == 2 && state != 0) {
                    expected = 0;
                    for (int s = 0; s < 24; s += 8)
                        expected |= uint32_t((((kStateColour[state] >> s) & 0xFF) * 128 + 0x80 * 127 + 127) / 255) << s;
                }
                ASSERT_TRUE(near(rgb(p.x, p.y), expected)) << mode << " " << c << "," << r << " " << std::hex << rgb(p.x, p.y);
                EXPECT_EQ(cornerPixel, kBehind);
            }
    }
    model.drawMode = 5;
    render("OTDataMatrixView_unknownMode");
    EXPECT_EQ(rgb(cell(1, 0).x, cell(1, 0).y), kBehind);
}

}  // namespace

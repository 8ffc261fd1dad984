#include "OTLib/base/OTSliceMousing.h"

#include <gtest/gtest.h>

namespace {

// Rows count from the top: a press on the cell of row 7 (its value 7) that moves up in the same
// column stays a click for one row and becomes a drag from two rows on.
TEST(SliceMousingRows, MovingUpTwoRowsIsADragOneRowAClick)
{
    struct Case { float toY; int toRow; bool drag; };
    const Case cases[] = {{0.6f, 6, false}, {2.0f / 3.0f, 5, true}, {0.8f, 3, true}};
    for (const Case& c : cases) {
        float out = -1.0f, clicks = 0.0f;
        otSliceMousing(1, 0.1f, 0.55f, 7.0f, out, clicks);   // row 7
        otSliceMousing(1, 0.1f, c.toY, 7.0f, out, clicks);
        otSliceMousing(0, 0.1f, c.toY, 7.0f, out, clicks);
        EXPECT_EQ(clicks, c.drag ? 0.0f : 1.0f) << "to row " << c.toRow;
        if (c.drag)
            EXPECT_FLOAT_EQ(out, c.toY + 0.1f) << "to row " << c.toRow;
        else
            EXPECT_EQ(out, -1.0f) << "to row " << c.toRow;
    }
}

// Down by one row in the same column: a drag only once the pointer went more than 0.03 down
// from where it pressed; a smaller move into the next row is still a click.
TEST(SliceMousingRows, OneRowDownIsADragOnlyPastASmallMove)
{
    struct Case { float fromY, toY; bool drag; };
    const Case cases[] = {{0.55f, 0.5f, true}, {0.52f, 0.5f, false}};
    for (const Case& c : cases) {
        float out = -1.0f, clicks = 0.0f;
        otSliceMousing(1, 0.1f, c.fromY, 7.0f, out, clicks);  // row 7
        otSliceMousing(1, 0.1f, c.toY, 7.0f, out, clicks);    // row 8
        otSliceMousing(0, 0.1f, c.toY, 7.0f, out, clicks);
        EXPECT_EQ(clicks, c.drag ? 0.0f : 1.0f) << "from " << c.fromY;
    }
}

// A cell of value 0 pressed in row 2 stays a click (the one jump of two rows that is allowed);
// pressed in row 3 it is a drag at once.
TEST(SliceMousingRows, ValueZeroPressedTwoRowsOffIsStillAClick)
{
    struct Case { float y; int row; bool drag; };
    const Case cases[] = {{0.87f, 2, false}, {0.8f, 3, true}};
    for (const Case& c : cases) {
        float out = -1.0f, clicks = 0.0f;
        otSliceMousing(1, 0.1f, c.y, 0.0f, out, clicks);
        otSliceMousing(0, 0.1f, c.y, 0.0f, out, clicks);
        EXPECT_EQ(clicks, c.drag ? 0.0f : 1.0f) << "row " << c.row;
    }
}

} // namespace

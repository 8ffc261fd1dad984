/*
 * Follows one press in the file-wide gesture: the first pressed event records where it began,
 * later ones compare the pointer with that start, and the release counts a click or ends the drag,
 * then clears the state.
 */
#include "OTLib/base/OTSliceMousing.h"

#include <cmath>

namespace {

struct SliceGesture
{
    bool dragging = false;
    bool clicked = false;
    int column = 0;
    float y = 0.0f;
    int row = 0;
};

SliceGesture gesture;

} // namespace

void otSliceMousing(float pressed, float x, float y, float value, float& out, float& clicks)
{
    // Runs before the release check, so the event that ends a drag still updates out.
    if (gesture.dragging)
        out = y + x;
    if (pressed == 0.0f)
    {
        if (!gesture.dragging && gesture.clicked)
            clicks += 1.0f;
        gesture.dragging = false;
        gesture.clicked = false;
        return;
    }

    // The factor 15.99 keeps x = 1 in column 15.
    const int column = static_cast<int>(15.99f * x);
    if (!gesture.clicked)
    {
        gesture.row = static_cast<int>(value + 0.5f);
        gesture.column = column;
        gesture.y = y;
        gesture.clicked = true;
        gesture.dragging = false;
    }
    else if (column != gesture.column)
    {
        gesture.dragging = true;
    }

    const int row = static_cast<int>((1.0f - y) * 15.0f + 0.5f);
    if (std::fabs(y - gesture.y) > 0.03f && gesture.y > y && row != gesture.row)
        gesture.dragging = true;
    // gesture.row comes from value, so a press far from it is a drag at once: value 5 with the
    // pointer on row 12 gives 6 < 12.
    if (gesture.row + 1 < row && !(row == 2 && gesture.row == 0))
        gesture.dragging = true;
    if (gesture.row - 1 > row)
        gesture.dragging = true;

    if (gesture.dragging)
        out = y + x;
}

#pragma once
// What the button-line and list-line views share: the cell under a point, the row of frames
// drawn from a strip and the context menu opened for one step.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTStepLine;

namespace otstepline {

// The hit-test cell width: the mouse rectangle's width shared out among the steps; 0 when the
// rectangle is narrower than the step count (every point then misses).
long hitCellWidth(const CRect& mouseRect, std::uint64_t steps);
// The first cell (edges included) holding the point, or -1.
long cellAt(const CRect& mouseRect, std::uint64_t steps, const CPoint& where);
// Draws frame frameOf(value) of each step; a negative frame draws nothing. The step at the
// play position uses the highlight strip when there is one.
void drawSteps(CDrawContext* context, const CRect& view, const OTStepLine& model, CBitmap* strip,
               CBitmap* highlight, int frameOffset);
// Opens the step's context menu modally below the press.
void openStepMenu(OTControl* menu, long tag, long step, CPoint& where, const CRect& view);
// The value one up (0 at the maximum) and one down (the maximum at or below 0).
inline float stepUp(float v, float max) { return v < max ? v + 1.0f : 0.0f; }
inline float stepDown(float v, float max) { return v <= 0.0f ? max : v - 1.0f; }
// The same for list entries 0 .. max - 1: one up wraps to 0, one down from 0 to the last entry.
inline float entryUp(float v, float max) { return v + 1.0f >= max ? 0.0f : v + 1.0f; }
inline float entryDown(float v, float max) { return v <= 0.0f ? max - 1.0f : v - 1.0f; }

}  // namespace otstepline

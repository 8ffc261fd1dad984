#pragma once
// Tells a click on a slice editor's cell from a drag. Called on every mouse event of one
// gesture with the press state, the pointer (x and y in 0..1) and the value of the cell the
// press began on; while the gesture is a drag, out receives y + x; a press released without
// dragging adds 1 to clicks. The gesture state is process-wide: one gesture at a time.

void otSliceMousing(float pressed, float x, float y, float value, float& out, float& clicks);

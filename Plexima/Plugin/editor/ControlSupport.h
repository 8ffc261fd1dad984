#pragma once
// Small pieces the editor's own controls share: reading a bound value, the drag factor, clamping
// into a range, filmstrip frames kept inside the strip, the MIDI-learn menu opened at the
// pointer and the bitmaps the controls fetch from the editor of their frame.

#include "OTLib/gui/OTControl.h"

class OTFrame;

namespace control_support {

// Value of a float another thread may write (the plug-in's parameters, the slot engines).
float read(const float* source);
// Relative drags: one pixel is -0.01 of the range, -0.0005 with Shift, so dragging down lowers.
float dragFactor(long buttons);
// v kept inside lo..hi; a NaN becomes lo.
float clamp(float v, float lo, float hi);
// The integer part of a non-negative product; NaN and negative values give 0, huge ones stay
// far below the range of long.
long truncIndex(double v);
// Frame index kept inside the frames the strip really holds (frames as high as frameHeight).
long clampFrame(const CBitmap* strip, long frameHeight, long index);
// The source offset (y) of a frame of the strip, the frame clamped as above.
long frameOffset(const CBitmap* strip, long frameHeight, long index);
// Where a vertical fader's handle of that height stands for v: at the bottom for 0, the top for 1.
CRect faderHandleRect(const CRect& view, long handleHeight, float v);
// The value a pointer height points to on a vertical track: 1 above its top, 0 below its bottom.
float pointedOnTrack(long y, long top, long bottom);
// Tells the control's listener about its value, without an edit gesture around it.
void report(CControl* control);
// A fader's wheel step, a gesture of its own (begun and ended): the value becomes the source's
// value plus step, kept in 0..1, is reported and redrawn.
void wheelStep(OTControl* fader, const float* source, float step);
// A control that shows a value owned elsewhere takes it over when it differs, and redraws.
void follow(OTControl* control, const float* source);
// Moves the menu's top-left corner to the pointer and shows it modally for the tag.
void openLearnMenu(OTControl* menu, CPoint where, long tag);
// Grows the control's clickable area beyond its rectangle by the margins on each side.
void growMouseArea(OTControl* control, int left, int top, int right, int bottom);
// A bitmap of the editor whose window holds the frame (ids 1000..1151); null without one.
CBitmap* editorBitmap(OTFrame* frame, int id);
// The bitmap table's image of a file name, or null (no such file, or no window holds the table).
CBitmap* namedBitmap(const char* file);

}  // namespace control_support

#pragma once
// Colour arithmetic of the widget library (conversions between kit colours and integers, linear
// mixes) and drawing of bitmaps repeated across a rectangle, alone or between two end pieces.
// The colour functions are pure; the drawing functions run on the UI thread.

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

// Red, green, blue on the 0 to 255 scale.
struct OTFloatArray3 {
    float red;
    float green;
    float blue;
};

VSTGUI::CColor charToCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
// The low 8 bits of each.
VSTGUI::CColor intToCol(int red, int green, int blue, int alpha);
// The colour whose integer form (red + green x 2^8 + blue x 2^16 + alpha x 2^24) is value.
VSTGUI::CColor intToCol(int value);
int colToInt(const VSTGUI::CColor& colour);
// Each byte a + trunc((b - a) x t): t = 0 gives a, t = 1 gives b.
VSTGUI::CColor mixColors(VSTGUI::CColor& a, VSTGUI::CColor& b, float t);
// Each byte a + trunc((b - a) x (1 - t)): t = 1 gives a, t = 0 gives b.
void calcCol(float t, VSTGUI::CColor a, VSTGUI::CColor b, VSTGUI::CColor& out);
// Red, green, blue trunc(a + (b - a) x (1 - t)); alpha 254.
void calcCol(float t, OTFloatArray3 a, OTFloatArray3 b, VSTGUI::CColor& out);
// Red, green, blue each trunc(channel x f) cut to 8 bits; alpha kept; the argument unchanged.
VSTGUI::CColor multCol(VSTGUI::CColor& colour, float f);
// Adds n to red, green and blue in place, each modulo 256.
void colorAdd(VSTGUI::CColor& colour, unsigned n);

// left at the left edge, right ending at the right edge, middle repeated between them (the last
// copy cut), all over the full height of area.
void drawLeftMiddleRight(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* left, VSTGUI::CBitmap* middle,
                         VSTGUI::CBitmap* right, VSTGUI::CRect area);
// Copies side by side from the left edge, the last one cut at the right edge.
void drawContinues(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, VSTGUI::CRect area);

#pragma once
// Draws a text over several lines (breaks at a newline or a backslash-n) and tells how far its
// widest line overflows the rectangle, or how much room its tightest line leaves.

#include <cstdint>

#include "vstgui/CDrawContext.h"

// The largest overflow in pixels when a line is wider than rect (at least 1), else minus the
// smallest spare width (0 when a line exactly fits).
int64_t drawMultiLineRegularFeedback(VSTGUI::CDrawContext* context, const char* text, VSTGUI::CHoriTxtAlign align,
                                     VSTGUI::CRect rect, long lineHeight);

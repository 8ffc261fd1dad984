#pragma once
// Text with the kit's system fonts: one line aligned in a rectangle and shortened from the end
// until it fits, or several lines. Uses the context's present font and colour. UI thread only.

#include <string>
#include <vector>

#include "vstgui/CRect.h"

namespace VSTGUI {
class CDrawContext;
}

// The lines of a text split at newlines and at the two characters backslash and n (a backslash
// before anything else is an ordinary character).
std::vector<std::string> OTSplitLines(const char* text);

// align: 0 left and 1 centred (both shortened until they fit, at most 255 characters kept),
// 2 centred when it fits else left, 3 and above right (neither shortened).
void drawStringAligned(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned align);
// Line k in (left, top + k x lineHeight, right, top + (k + 1) x lineHeight) with the kit
// alignment (0 left, 1 centre, 2 right); a line keeps at most 127 characters.
void drawMultiLineRegular(VSTGUI::CDrawContext* context, const char* text, int align, VSTGUI::CRect rect,
                          int lineHeight);

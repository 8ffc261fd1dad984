#pragma once
// Draws one of several coloured texts, chosen by an index (a button's state, a display's external
// value). Embedded by value in the button and the display.

#include <string>
#include <vector>

#include "vstgui/CColor.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CRect.h"
#include "vstgui/VSTGUIDefs.h"

namespace VSTGUI {
class CDrawContext;
}

class OTMultipleColoredText {
public:
    struct Entry {
        std::string text;
        VSTGUI::CColor colour;
    };

    OTMultipleColoredText();

    // Entry index in its colour over r moved by the offset; nothing for an index outside the list.
    void draw(VSTGUI::CRect r, VSTGUI::CDrawContext* context, unsigned int index);
    void add(const std::string& text, VSTGUI::CColor colour) { entries.push_back({text, colour}); }
    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }

    VSTGUI::CFontDesc* font;  // not owned
    int offsetX = 0;
    int offsetY = 0;
    int fontSize = 12;
    VSTGUI::CHoriTxtAlign alignment = VSTGUI::kLeftText;
    std::vector<Entry> entries;
};

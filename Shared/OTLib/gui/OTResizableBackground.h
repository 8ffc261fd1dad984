#pragma once
// A panel of any size drawn from four corner images, four edge images tiled along the sides and a
// fill colour inside. Embedded by the option menu's list, the view container and the display.

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

class OTResizableBackground {
public:
    // Draws over r while enabled; a piece that is not set is left out.
    void draw(VSTGUI::CRect r, VSTGUI::CDrawContext* context);

    // The images belong to the owner.
    VSTGUI::CBitmap* topLeft = nullptr;
    VSTGUI::CBitmap* topRight = nullptr;
    VSTGUI::CBitmap* top = nullptr;
    VSTGUI::CBitmap* bottomLeft = nullptr;
    VSTGUI::CBitmap* bottomRight = nullptr;
    VSTGUI::CBitmap* bottom = nullptr;
    VSTGUI::CBitmap* left = nullptr;
    VSTGUI::CBitmap* right = nullptr;
    VSTGUI::CColor fillColor;
    bool enabled = false;
};

#pragma once
// Copies the part of a raw pixel view that an update rectangle covers.

#include <algorithm>

#include "OTLib/gui/OTRawBlit.h"

namespace rawview {

// Copies the part of view (where the blit is shown) that lies inside updateRect, from the
// matching offset of the blit's offscreen.
inline void copyPart(OTRawBlit* blit, VSTGUI::CDrawContext* context, const VSTGUI::CRect& view,
                     const VSTGUI::CRect& updateRect)
{
    VSTGUI::CRect part = view;
    part.left = std::max(part.left, updateRect.left);
    part.top = std::max(part.top, updateRect.top);
    part.right = std::min(part.right, updateRect.right);
    part.bottom = std::min(part.bottom, updateRect.bottom);
    if (part.right <= part.left || part.bottom <= part.top)
        return;
    blit->draw(context, part, VSTGUI::CPoint(part.left - view.left, part.top - view.top));
}

}  // namespace rawview

/*
 * Fixes the target path once in the constructor and hands it to the opener on release. A press
 * inside the picture sets the pressed flag and marks the control dirty, draw picks the frame from
 * that flag, and the release clears it again before deciding whether to open anything.
 */
#include "OTLib/gui/OTLocalLink.h"

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTRegistry.h"
#include "vstgui/CBitmap.h"
#include "vstgui/URLOpener.h"

OTLocalLink::OTLocalLink(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* path,
                         bool folderOnly)
    : OTControl(size, listener, tag, frame, nullptr), path(path && *path ? path : defaultPath(folderOnly))
{
}

std::string OTLocalLink::defaultPath(bool folderOnly)
{
    char stored[OTRegistry::kTextCapacity] = {};
    std::string folder;
    if (getkeyvalue("installpath", stored) && stored[0])
        folder = stored;
    else
        folder = OTLIB::getInstallFolder();
    if (folder.back() != '/')
        folder += '/';
    std::string result = "file://" + folder + "Manual/";
    if (!folderOnly)
        result += "Manual.htm";
    return result;
}

void OTLocalLink::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    CBitmap* image = hover ? hoverBitmap : pBackground;
    // The bitmap holds two frames one above the other; the pressed one starts one control height
    // down.
    if (image)
        image->draw(context, size, CPoint(0, pressed ? size.height() : 0));
    setDirty(false);
}

CMouseEventResult OTLocalLink::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    pressed = true;
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTLocalLink::onMouseMoved(CPoint& where, const long& buttons) { return VSTGUI::kMouseEventHandled; }

CMouseEventResult OTLocalLink::onMouseUp(CPoint& where, const long& buttons)
{
    // Cleared before the hit test, so a release outside the picture still ends the pressed look.
    pressed = false;
    setDirty(true);
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    URLOpener::open(path);
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

/*
 * A press on the picture opens the stored address at once; the hover flag, set on entry and
 * cleared on exit, picks which of two images draw shows.
 */
#include "OTLib/gui/OTWebLink.h"

#include "vstgui/CBitmap.h"
#include "vstgui/URLOpener.h"

// In the initialiser, `address` means the parameter, which hides the member of the same name.
OTWebLink::OTWebLink(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* address)
    : OTControl(size, listener, tag, frame, nullptr), address(address && *address ? address : kHomePage)
{
}

// Only the newsletter type changes anything; kWeblinkHome keeps the current address, even one
// given to the constructor.
void OTWebLink::setType(eWeblinkType type)
{
    if (type == kWeblinkNewsletter)
        address = kNewsletterPage;
}

void OTWebLink::setMOver()
{
    hover = true;
    if (hoverBitmap)
        setDirty(true);
}

void OTWebLink::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    CBitmap* image = hover ? hoverBitmap : pBackground;
    if (image)
        image->draw(context, size, CPoint(0, 0));
    setDirty(false);
}

CMouseEventResult OTWebLink::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    URLOpener::open(address);
    // The press is complete here, so no move or release has to follow.
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTWebLink::onMouseEntered(CPoint& where, const long& buttons)
{
    setMOver();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTWebLink::onMouseExited(CPoint& where, const long& buttons)
{
    hover = false;
    if (hoverBitmap)
        setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

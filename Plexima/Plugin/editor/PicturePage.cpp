/*
 * Gives a page its picture and limits updates and presses to when and where the page is shown. The
 * constructor puts the picture in as the first child, so controls added by a derived page come
 * after it.
 */
#include "editor/PicturePage.h"

#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTFrame.h"
#include "editor/ControlSupport.h"
#include "editor/OTUniClientEditor.h"
#include "vstgui/CBitmap.h"

PicturePage::PicturePage(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* picture)
    : OTViewContainer(size, listener, tag, frame)
{
    CBitmap* image = control_support::namedBitmap(picture);
    // Without an image the background takes the page's own size, so the page still gets a valid
    // child area.
    const CRect area = image ? CRect(0, 0, static_cast<long>(image->getWidth()), static_cast<long>(image->getHeight()))
                             : CRect(0, 0, size.width(), size.height());
    auto* background = new OTBackgroundImage(area, this, 10000, frame, image);
    // The picture covers the page, so it must not take the mouse itself.
    background->setMouseEnabled(false);
    addControl(background, 0, 0);
}

OTUniClientEditor* PicturePage::editorOf(OTFrame* frame)
{
    // The cast also gives null when the frame belongs to another kind of editor, so callers have
    // to test the result.
    return frame ? dynamic_cast<OTUniClientEditor*>(frame->getOTEditor()) : nullptr;
}

void PicturePage::update(CDrawContext* context)
{
    if (isVisible())
        OTViewContainer::update(context);
}

CMouseEventResult PicturePage::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return VSTGUI::kMouseEventNotHandled;
    return OTViewContainer::onMouseDown(where, buttons);
}

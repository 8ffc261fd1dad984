/*
 * Renders the scope into a raw pixel buffer and copies it to the screen in two separate stages. An
 * update renders only while the view is visible and the last picture has been copied out, then
 * marks the view dirty. The following draw copies the buffer and clears the rendered flag, which
 * lets the next update render again.
 */
#include "OTLib/views/OTScopeView.h"

#include "OTLib/views/OTRawViewHelpers.h"

OTScopeView::OTScopeView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame), autoDraw(size, nullptr, nullptr, 0)
{
}

void OTScopeView::update(CDrawContext* context)
{
    if (!isVisible() || rendered)
        return;
    // When there is nothing to draw, rendered stays false, so the next update tries again.
    if (!autoDraw.prepareDraw())
        return;
    switch (drawMode) {
    case kInverted: autoDraw.drawFilledInvertRaw(); break;
    case kBipolar: autoDraw.drawFilledBipolarRaw(); break;
    default: autoDraw.drawFilledRaw(); break;
    }
    rendered = true;
    setDirty(true);
}

void OTScopeView::firstDraw(CDrawContext* context)
{
    if (firstDrawn)
        return;
    // The first paint may come before an update has run, so it renders here itself.
    autoDraw.bufferDraw.getBlit()->draw(context, size, CPoint(0, 0));
    update(context);
    firstDrawn = true;
}

void OTScopeView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    firstDraw(context);
    autoDraw.bufferDraw.getBlit()->draw(context, size, CPoint(0, 0));
    rendered = false;
}

void OTScopeView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    firstDraw(context);
    rawview::copyPart(autoDraw.bufferDraw.getBlit(), context, size, updateRect);
    rendered = false;
    setDirty(false);
}

CMouseEventResult OTScopeView::onMouseDown(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }
CMouseEventResult OTScopeView::onMouseUp(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }
CMouseEventResult OTScopeView::onMouseMoved(CPoint&, const long&) { return VSTGUI::kMouseEventNotHandled; }

void OTScopeView::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    // The pixel buffer must follow the view's size, since drawing copies it unscaled from its
    // origin.
    autoDraw.bufferDraw.setWidthHeight(static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()));
    setDirty(true);
}

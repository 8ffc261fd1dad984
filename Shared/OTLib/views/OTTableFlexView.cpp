/*
 * Resamples a source of float values to the view's pixel columns, renders them into an offscreen
 * buffer and copies that to the screen. The sampling and the dirty mark belong to update; draw and
 * drawRect copy finished pixels and clear the mark, so a changed source shows after the next
 * update. The table source adapts a plain table to what the view reads.
 */
#include "OTLib/views/OTTableFlexView.h"

#include <algorithm>

#include "OTLib/models/OTTable.h"
#include "OTLib/views/OTFlexSource.h"
#include "vstgui/CDrawContext.h"

std::uint32_t OTTableFlexSource::getCount()
{
    // Without a table the count is 0, which makes updateGraphBuffer draw a flat graph.
    return table ? static_cast<std::uint32_t>(table->size) : 0;
}

float OTTableFlexSource::getValueAt(float position)
{
    return table ? table->getValueRelative(position) : 0.0f;
}

OTTableFlexView::OTTableFlexView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame), bufferDraw(size)
{
    bufferDraw.allocDrawBuffer();
}

OTTableFlexView::~OTTableFlexView() = default;

void OTTableFlexView::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    setDirty(true);
    bufferDraw.setSize(rect);
}

void OTTableFlexView::updateGraphBuffer()
{
    float* columns = bufferDraw.getValues();
    const std::size_t count = bufferDraw.getValueCount();
    if (!columns || count == 0)
        return;
    const long W = static_cast<long>(bufferDraw.getSize().width());
    const std::uint32_t n = source ? source->getCount() : 0;
    if (n == 0) {
        // Nothing to read: a flat, empty graph rather than reads past the source's end.
        std::fill(columns, columns + count, 0.0f);
    } else if (W > 0) {
        // With 128 entries on 100 columns the step is 1.27 and the last column reads at 125.73, so
        // no read passes the last entry.
        const float step = static_cast<float>(n - 1) / static_cast<float>(W);
        for (long j = 0; j < W && static_cast<std::size_t>(j) < count; ++j)
            columns[j] = source->getValueAt(static_cast<float>(j) * step);
    }
    bufferDraw.bufferDrawFillRaw(0);
    if (fadeWidth > 0)
        bufferDraw.getBlit()->drawFadingFrame(OTRawBlit::toPixel(fadeColor), static_cast<long>(fadeWidth));
}

void OTTableFlexView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    updateGraphBuffer();
    setDirty(true);
}

bool OTTableFlexView::ensureOffscreen(CDrawContext* context)
{
    OTRawBlit* blit = bufferDraw.getBlit();
    if (blit->getPixels())
        return true;
    // This first pass shows nothing, so false makes the caller skip its copy; the next visible
    // update marks the view dirty again.
    blit->draw(context, size, CPoint(0, 0));
    return false;
}

void OTTableFlexView::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (ensureOffscreen(context))
        bufferDraw.getBlit()->draw(context, size, CPoint(0, 0));
    setDirty(false);
}

void OTTableFlexView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context || !checkUpdate(updateRect) || !isVisible())
        return;
    if (ensureOffscreen(context)) {
        // The source point counts from the view's corner: a part starting 20 pixels in is copied
        // from buffer column 20.
        CRect part = size;
        part.bound(updateRect);
        if (!part.isEmpty())
            bufferDraw.getBlit()->draw(context, part, CPoint(part.left - size.left, part.top - size.top));
    }
    setDirty(false);
}

CMouseEventResult OTTableFlexView::onMouseDown(CPoint& where, const long& buttons)
{
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTTableFlexView::onMouseUp(CPoint& where, const long& buttons)
{
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTTableFlexView::onMouseMoved(CPoint& where, const long& buttons)
{
    return VSTGUI::kMouseEventNotHandled;
}

/*
 * Polls a watched float in update() and remembers it in lastSeen; draw() paints the picture from
 * that copy, so a change shows only after a poll.
 */
#include "editor/ImageGreyOut.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

ImageGreyOut::ImageGreyOut(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* image,
                           float* watched)
    : OTControl(size, listener, tag, frame, nullptr), watched(watched)
{
    setBackground(image);
    setMouseEnabled(false);
}

void ImageGreyOut::update(CDrawContext* context)
{
    // Without a watched float the value counts as 0, which keeps the picture hidden.
    const float now = watched ? cs::read(watched) : 0.0f;
    if (now != lastSeen) {
        lastSeen = now;
        setDirty(true);
    }
}

void ImageGreyOut::draw(CDrawContext* context)
{
    setDirty(false);
    CBitmap* image = getBackground();
    if (!isVisible() || lastSeen <= 0.5f || !image)
        return;
    image->draw(context, size, CPoint(0, 0));
}

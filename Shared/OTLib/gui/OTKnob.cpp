/*
 * Turns presses, drags and wheel steps into a value that is reported to the listener, and paints
 * that value as a strip frame, a sliding handle or plain text. A press sets pressed and stores the
 * point, moves change the value while pressed holds, and the release ends the drag. Both drawing
 * entries meet in paint(), which reads shownValue(), so a knob with an external float shows that
 * float even during a drag. update() paints nothing: it compares the polled floats with what was
 * last seen and marks the knob dirty when they differ.
 */
#include "OTLib/gui/OTKnob.h"

#include <cmath>
#include <cstdio>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
// Converting NaN or a float beyond int's range is undefined in C++, so such values give 0. Others
// are cut toward zero: 2.9 gives 2.
int toInt(float v) { return std::isfinite(v) && v > -1e9f && v < 1e9f ? static_cast<int>(v) : 0; }
}  // namespace

OTKnob::OTKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap, int frameHeight,
               int frameCount, float sensitivity)
    : OTControl(size, listener, tag, frame, nullptr), sensitivity(sensitivity), knobBitmap(bitmap),
      frameHeight(frameHeight), frameCount(frameCount)
{
    setType(kOTKnob);
}

// The cast gives null for a control that is not an option menu. Without a menu, a right click goes
// on as an ordinary press.
void OTKnob::addMenu(OTControl* m) { menu = dynamic_cast<OTOptionMenu*>(m); }

// The mouse area is derived here from the size, so a new mouseMargin counts only from the next
// call. With a margin of 4, a rectangle from 10 to 50 takes the mouse from 6 to 54.
void OTKnob::setViewSize(CRect& rect, bool)
{
    size = rect;
    setDirty(true);
    mouseableArea = CRect(rect.left - mouseMargin, rect.top - mouseMargin, rect.right + mouseMargin,
                          rect.bottom + mouseMargin);
}

// Covers the knob and its companions together. Companions answer through the same virtual call, so
// knobs must not list each other, or the calls would never end.
CRect OTKnob::getSizeDirect()
{
    CRect r(size);
    for (OTControl* c : hoverCompanions)
        r.unite(c->getSizeDirect());
    return r;
}

// Scales the external float to the knob's range: with limits -10 and 10, a float of 5 shows as 15
// / 20 = 0.75. The result is not clamped, so a float outside its limits gives a value outside 0 to
// 1.
float OTKnob::shownValue() const
{
    if (!externalValue)
        return value;
    const float range = externalMaximum - externalMinimum;
    // An empty range shows the bottom instead of dividing by zero.
    return range != 0.0f ? (*externalValue - externalMinimum) / range : 0.0f;
}

// Without evenFrames the last frame appears only at the very top; with it, each frame covers an
// equal share of the range. For 11 frames and 0.55, the first way gives 10 * 0.55 = 5.5, frame 5,
// and the second 11 * 0.55 = 6.05, frame 6. A value of 1 would give 11 in the second way, hence
// the step back to frame 10.
int OTKnob::frameIndex(float v) const
{
    if (frameCount <= 0)
        return 0;
    if (!evenFrames)
        return toInt(static_cast<float>(frameCount - 1) * v);
    const int index = toInt(static_cast<float>(frameCount) * v);
    return index >= frameCount ? frameCount - 1 : index;
}

// Moves hideTime a full delay past the frame's present clock. Without a frame there is no clock to
// read and the old time stays.
void OTKnob::holdCompanions()
{
    if (otFrame)
        hideTime = otFrame->getClock() + otFrame->getHideDelay();
}

void OTKnob::setTouch(float v)
{
    if (touchFlag)
        *touchFlag = v;
}

void OTKnob::report()
{
    if (listener)
        listener->valueChanged(this);
}

void OTKnob::update(CDrawContext*)
{
    if (isVisible()) {
        // Skipped during a drag, as the external float would otherwise overwrite the value the
        // drag is building up.
        if (externalValue && !pressed) {
            const float s = shownValue();
            if (s != value) {
                value = s;
                setDirty(true);
            }
        }
        if (overlay && movementKind != kNoMovement && overlayValue && *overlayValue != lastOverlayValue) {
            lastOverlayValue = *overlayValue;
            setDirty(true);
        }
        const int64_t clock = otFrame ? otFrame->getClock() : 0;
        // A time of -1 means no release is pending. A press holds the release back, and so does an
        // invisible knob, since this whole block is then skipped.
        if (touchReleaseTime != -1 && clock > touchReleaseTime && !pressed) {
            touchReleaseTime = -1;
            if (touchFlag && *touchFlag != 0.0f)
                *touchFlag = 0.0f;
        }
    }
    updateInfo();
}

// ---------------------------------------------------------------- drawing

void OTKnob::drawBitmap(CDrawContext* context, CBitmap* bitmap, CRect dest, CPoint offset, int kind,
                        const CRect& clip, bool partial)
{
    // A partial paint trims the target to the clip and moves the source offset by the same amount,
    // so the picture stays in place. If the target starts at 100 and the clip at 110, the source
    // starts 10 pixels further in.
    if (partial) {
        CRect cut(dest);
        cut.bound(clip);
        if (cut.isEmpty())
            return;
        offset.offset(cut.left - dest.left, cut.top - dest.top);
        dest = cut;
    }
    switch (kind) {
    case kAlphaDraw:
        bitmap->drawAlphaBlend(context, dest, offset, alpha);
        break;
    case kTransparentDraw:
        bitmap->drawTransparent(context, dest, offset);
        break;
    default:
        bitmap->draw(context, dest, offset);
        break;
    }
}

// Paints from back to front: underlay, then knob or text, then overlay. With partial set, clip
// limits the bitmaps and the white fill.
void OTKnob::paint(CDrawContext* context, const CRect& clip, bool partial)
{
    const float v = shownValue();
    if (underlay)
        drawBitmap(context, underlay, size, CPoint(0, 0), kPlainDraw, clip, partial);
    if (knobBitmap) {
        CRect dest(size);
        // Frame 3 of a strip with a frameHeight of 40 starts at 120. In a horizontal strip the
        // same field is the step along x.
        const long frameOffset = static_cast<long>(frameIndex(v)) * frameHeight;
        CPoint offset = horizontalStrip ? CPoint(frameOffset, 0) : CPoint(0, frameOffset);
        // A handle is one whole image, so the strip offset is dropped and the target rectangle
        // moves instead.
        if (behaviour == kHandleSlider) {
            offset = CPoint(0, 0);
            const long bw = knobBitmap->getWidth();
            const long bh = knobBitmap->getHeight();
            if (movementKind == kVertical) {
                // The handle travels over the height left beside its own, and the value is
                // inverted so that 1 is at the top. In a height of 100 with a handle of 20, a
                // value of 0.25 puts its top 0.75 * 80 = 60 pixels down.
                const long top = size.top + toInt((1.0f - v) * static_cast<float>(size.height() - bh));
                dest = CRect(size.left, top, size.left + bw, top + bh);
            } else if (movementKind == kHorizontal) {
                const long left = size.left + toInt(v * static_cast<float>(size.width() - bw));
                dest = CRect(left, size.top, left + bw, size.top + bh);
            }
        }
        const int kind = partial ? drawKind : (getTransparency() ? kTransparentDraw : kPlainDraw);
        drawBitmap(context, knobBitmap, dest, offset, kind, clip, partial);
    } else {
        context->setFillColor(VSTGUI::kWhiteCColor);
        context->fillRect(partial ? clip : size);
        // Shows the external float in its own units, unscaled, when there is one.
        char text[64];
        std::snprintf(text, sizeof(text), "%2.2f", externalValue ? *externalValue : v);
        context->setFont(font, fontSize);
        context->setFontColor(VSTGUI::kBlackCColor);
        context->drawStringUTF8(text, size, VSTGUI::kCenterText, true);
    }
    if (overlay && movementKind != kNoMovement && overlayValue) {
        const float o = *overlayValue;
        // A negative overlay value hides the overlay, and so does one equal to the value the knob
        // already shows.
        if (o >= 0.0f && o != v) {
            lastOverlayValue = o;
            const long bw = overlay->getWidth();
            const long bh = overlay->getHeight();
            CRect dest(size);
            CPoint offset(0, 0);
            if (movementKind == kFrames) {
                offset = CPoint(0, static_cast<long>(toInt(o * static_cast<float>(frameCount - 1))) * frameHeight);
            } else if (movementKind == kVertical) {
                const long top = size.top + toInt(o * static_cast<float>(size.height() - bh));
                dest = CRect(size.left, top, size.left + bw, top + bh);
            } else if (movementKind == kHorizontal) {
                const long left = size.left + toInt(o * static_cast<float>(size.width() - bw));
                dest = CRect(left, size.top, left + bw, size.top + bh);
            }
            drawBitmap(context, overlay, dest, offset, drawKind, clip, partial);
        }
    }
    OTControl::draw(context);
}

void OTKnob::draw(CDrawContext* context)
{
    // The dirty mark is dropped here too, or a knob that cannot be drawn would stay dirty.
    if (!context || !isVisible() || hidden) {
        setDirty(false);
        return;
    }
    paint(context, size, false);
    setDirty(false);
}

void OTKnob::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context || !isVisible() || hidden)
        return;
    CRect clip(updateRect);
    clip.bound(size);
    if (clip.isEmpty())
        return;
    paint(context, clip, true);
    setDirty(false);
}

// ---------------------------------------------------------------- mouse and wheel

float OTKnob::pointerValue(const CPoint& where) const
{
    // Direction 1 measures along x from the left edge; others measure along y with 1 at the top.
    // Between 100 and 300, a pointer at y 150 gives 1 - 50 / 200 = 0.75. Points past an edge give
    // that edge's value, and an area without extent gives 0 instead of a division by zero.
    if (dragDirection == 1) {
        const long width = std::labs(size.right - size.left);
        if (where.x > size.right)
            return 1.0f;
        if (where.x < size.left || width == 0)
            return 0.0f;
        return static_cast<float>(where.x - size.left) / static_cast<float>(width);
    }
    const long height = std::labs(size.bottom - size.top);
    if (where.y < size.top)
        return 1.0f;
    if (where.y > size.bottom || height == 0)
        return 0.0f;
    return 1.0f - static_cast<float>(where.y - size.top) / static_cast<float>(height);
}

CMouseEventResult OTKnob::onMouseDown(CPoint& where, const long& buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible())
        return kMouseEventNotHandled;
    // Handled before any edit begins, so opening the menu starts none. A negative menuId makes the
    // knob's tag the id.
    if (menu && (buttons & (VSTGUI::kRButton | VSTGUI::kApple))) {
        const long id = menuId < 0 ? tag : static_cast<long>(menuId);
        menu->setVisible(true);
        menu->setAdditionalID(id);
        CRect area(size);
        menu->showModal(kOTModalCloseOutside, menuAtPointer ? &where : nullptr, id, &area, true);
        setDirty(true);
        holdCompanions();
        pressed = false;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Called ahead of every change to value on this path, for a reset as well as for a drag.
    OTBeginEdit();
    // A double click resets only when dragging is relative; on an absolute slider it sets the
    // value under the pointer like a single one.
    const bool reset = (buttons & VSTGUI::kControl) ||
                       ((buttons & VSTGUI::kDoubleClick) && (behaviour == kKnob || relativeSlider));
    if (reset) {
        if (beginEndEdit)
            beginEdit();
        value = getDefaultValue();
        // The returned result asks for no move or release event, so the touch and the edit must
        // both be opened and closed here, around the report.
        setTouch(1.0f);
        report();
        setTouch(0.0f);
        if (beginEndEdit)
            endEdit();
        holdCompanions();
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showInfo();
    pressed = true;
    lastPoint = where;
    if (touchFlag) {
        *touchFlag = 1.0f;
        // Reports the raised touch flag before the press has changed the value.
        report();
    }
    if (beginEndEdit)
        beginEdit();
    // A relative drag leaves the value alone on the press; only later moves from lastPoint change
    // it.
    if (behaviour == kKnob || relativeSlider)
        return kMouseEventHandled;
    setValue(pointerValue(where));
    report();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTKnob::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed || !(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)))
        return kMouseEventNotHandled;
    if (behaviour == kKnob || relativeSlider) {
        const long dx = where.x - lastPoint.x;
        const long dy = where.y - lastPoint.y;
        // Each step counts from the previous move, so after dragging past an end the value comes
        // back as soon as the pointer turns round.
        lastPoint = where;
        // Upward moves give a negative dy and the factors are negative too, so dragging up raises
        // the value. With sensitivity 1, ten pixels up add 0.1, or 0.005 with Shift. Direction 2
        // adds both axes, and an unknown direction gives no change.
        const long step = dragDirection == 0 ? dy : dragDirection == 1 ? -dx : dragDirection == 2 ? dy - dx : 0;
        const float factor = (buttons & VSTGUI::kShift) ? -0.0005f : -0.01f;
        value += static_cast<float>(step) * sensitivity * factor;
    } else {
        value = pointerValue(where);
    }
    if (value > vmax)
        value = vmax;
    if (value < vmin)
        value = vmin;
    report();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTKnob::onMouseUp(CPoint& where, const long& buttons)
{
    holdCompanions();
    pressed = false;
    if (springToCentre) {
        value = 0.5f;
        report();
    } else if (touchFlag) {
        *touchFlag = 0.0f;
        report();
    }
    // Ends the edit last, so that the final report still falls inside it.
    if (beginEndEdit)
        endEdit();
    setDirty(true);
    return kMouseEventHandled;
}

bool OTKnob::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    // A springing knob refuses the wheel, which has no release to bring it back to the centre.
    if (!isVisible() || springToCentre)
        return false;
    const float factor = (buttons & VSTGUI::kShift) ? -0.11f : -0.35f;
    // The two negative factors cancel out: a distance of 1 adds 0.0175, or 0.0055 with Shift.
    // Sensitivity plays no part.
    value += distance * -0.05f * factor;
    if (value > vmax)
        value = vmax;
    if (value < vmin)
        value = vmin;
    // The wheel has no release event, so update() lowers the flag once this time has passed. Each
    // further step pushes the time on.
    if (wheelTouchTime != 0 && touchFlag) {
        *touchFlag = 1.0f;
        touchReleaseTime = (otFrame ? otFrame->getClock() : 0) + wheelTouchTime;
    }
    // Every wheel step is a complete edit of its own.
    if (beginEndEdit)
        beginEdit();
    report();
    if (beginEndEdit)
        endEdit();
    setDirty(true);
    return true;
}

CMouseEventResult OTKnob::onMouseEntered(CPoint& where, const long& buttons)
{
    return OTControl::onMouseEntered(where, buttons);
}

CMouseEventResult OTKnob::onMouseExited(CPoint& where, const long& buttons)
{
    // The pointer may leave during a drag; the release then sets the hide time through
    // holdCompanions().
    if (!pressed && otFrame)
        hideTime = otFrame->getClock() + otFrame->getHideDelay();
    showTime = -1;
    return kMouseEventHandled;
}

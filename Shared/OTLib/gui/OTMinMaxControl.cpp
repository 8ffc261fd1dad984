/*
 * Shows and edits a range whose lower end is the inherited value and whose upper end is maximum. A
 * press chooses one of three drags (minimum, maximum or the whole range), moves change the fields
 * and report to the listener, and the release ends the drag with a last report. When external
 * floats are set, draw loads the fields from them, so they decide what is shown; update only
 * compares them and asks for a redraw.
 */
#include "OTLib/gui/OTMinMaxControl.h"

#include <algorithm>
#include <cmath>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace {

// Widths in pixels used for a handle without a bitmap: 2 when drawing, 5 when testing a press,
// which gives a wider target.
constexpr long kDrawnMissingHandle = 2;
constexpr long kHitMissingHandle = 5;
constexpr long kLeftButton = 2;
constexpr long kRightButton = 8;

}  // namespace

OTMinMaxControl::OTMinMaxControl(CRect area, CControlListener* listener, int tag, int secondTag, OTFrame* frame)
    : OTControl(area, listener, tag, frame), secondTag(secondTag), firstTag(tag)
{
}

long OTMinMaxControl::handleWidth(const CBitmap* bitmap, long missing)
{
    return bitmap ? static_cast<long>(bitmap->getWidth()) : missing;
}

// Unless free is set, the handles share the travel left over by both widths. In a control 100 wide
// with handles of 10, value 0.5 puts the minimum at 40 and maximum 0.5 puts the other at 50, so
// equal values stand side by side. With free set both would be at 45.
long OTMinMaxControl::minimumLeft(long w1, long w2) const
{
    const long W = static_cast<long>(size.width());
    return static_cast<long>(size.left) + static_cast<long>(static_cast<float>(W - w1 - (free ? 0 : w2)) * value);
}

long OTMinMaxControl::maximumLeft(long w1, long w2) const
{
    const long W = static_cast<long>(size.width());
    return static_cast<long>(size.left) + (free ? 0 : w1) +
           static_cast<long>(static_cast<float>(W - w2 - (free ? 0 : w1)) * maximum);
}

float OTMinMaxControl::clampToRange(float v) const
{
    // Written as a negated comparison so that a value that is no number also ends up at vmin.
    if (!(v >= vmin))
        return vmin;
    return std::min(v, vmax);
}

float OTMinMaxControl::snap(float v) const
{
    if (steps <= 0)
        return v;
    // With 5 steps the results are 0, 0.3, 0.5, 0.7 and 0.9: 0.5 gives step 2 and 2.5 / 5, while
    // 1.0 gives step 4 and 4.5 / 5, so the top step stays below 1.
    const int k = static_cast<int>(static_cast<float>(steps - 1) * v + 0.5f);
    return k == 0 ? 0.0f : (static_cast<float>(k) + 0.5f) / static_cast<float>(steps);
}

void OTMinMaxControl::report()
{
    if (listener)
        listener->valueChanged(this);
}

void OTMinMaxControl::update(CDrawContext* context)
{
    // During a drag the external floats may lag behind the fields, so differences are ignored
    // until the release.
    if (isVisible() && !selected && !movingRange) {
        if (externalMinimum && *externalMinimum != value)
            setDirty(true);
        else if (externalMaximum && *externalMaximum != maximum)
            setDirty(true);
        else if (externalPosition && *externalPosition != position)
            setDirty(true);
    }
    updateInfo();
}

void OTMinMaxControl::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    if (pBackground)
        pBackground->draw(context, size, CPoint(0, 0));
    if (externalMinimum)
        value = clampToRange(*externalMinimum);
    if (externalMaximum)
        maximum = clampToRange(*externalMaximum);
    if (externalPosition)
        position = *externalPosition;

    const long w1 = handleWidth(minHandle, kDrawnMissingHandle);
    const long w2 = handleWidth(maxHandle, kDrawnMissingHandle);
    const long W = static_cast<long>(size.width());
    const long top = static_cast<long>(size.top);
    const long bottom = static_cast<long>(size.bottom);
    const long minLeft = minimumLeft(w1, w2);
    const long maxLeft = maximumLeft(w1, w2);
    // A handle needs both its external float and its bitmap to be drawn.
    if (externalMinimum && minHandle)
        minHandle->draw(context, CRect(minLeft, top, minLeft + w1, bottom), CPoint(0, 0));
    if (externalMaximum && maxHandle)
        maxHandle->draw(context, CRect(maxLeft, top, maxLeft + w2, bottom), CPoint(0, 0));

    // Only free handles may cross. The gap is then filled from the right edge of the maximum's
    // handle to the left edge of the minimum's, if there is one.
    if (free && value > maximum) {
        if (minLeft > maxLeft + w2) {
            if (crossedBitmap) {
                crossedBitmap->draw(context, CRect(maxLeft + w2, top, minLeft, bottom), CPoint(0, 0));
            } else {
                context->setFillColor(crossedColour);
                context->fillRect(CRect(maxLeft + w2, top + rangeInset, minLeft, bottom - rangeInset));
            }
        }
    } else if (value < maximum && minLeft + w1 < maxLeft) {
        const CRect range(minLeft + w1, top + rangeInset, maxLeft, bottom - rangeInset);
        if (rangeBitmap) {
            rangeBitmap->drawAlphaBlend(context, range, CPoint(0, 0),
                                        static_cast<unsigned char>(std::clamp(rangeAlpha, 0, 255)));
        } else {
            context->setFillColor(rangeColour);
            context->fillRect(range);
        }
        if (externalPosition) {
            // The end of the bar uses the same travel as the handles: width 100, handles of 10 and
            // position 0.5 end it 50 from the left. A position below the minimum, such as the
            // initial -1, gives an empty rectangle, which the plain fill skips.
            const long end = static_cast<long>(size.left) + w1 + static_cast<long>(static_cast<float>(W - w1 - w2) * position);
            const CRect bar(minLeft + w1, top + positionInset, end, bottom - positionInset);
            if (positionBitmap) {
                positionBitmap->draw(context, bar, CPoint(0, 0));
            } else if (!bar.isEmpty()) {
                context->setFillColor(positionColour);
                context->fillRect(bar);
            }
        }
    }
    setDirty(false);
}

CMouseEventResult OTMinMaxControl::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return VSTGUI::kMouseEventNotHandled;
    lastPoint = where;
    draggingMinimum = movingRange = selected = false;

    const long h1 = handleWidth(minHandle, kHitMissingHandle);
    const long h2 = handleWidth(maxHandle, kHitMissingHandle);
    const long minLeft = minimumLeft(h1, h2);
    const long maxLeft = maximumLeft(h1, h2);
    // The tag is switched along with the handle, since it is how the listener tells which end is
    // being reported. A drag of the whole range keeps the tag set last.
    auto selectMinimum = [&](bool minimum) {
        selected = true;
        draggingMinimum = minimum;
        dragStartValue = minimum ? value : maximum;
        setTag(minimum ? firstTag : secondTag);
    };
    // The minimum is tested first, so it wins where free handles overlap. Presses beyond the outer
    // edges count for the nearer handle.
    if (where.x < minLeft + h1)
        selectMinimum(true);
    else if (where.x >= maxLeft)
        selectMinimum(false);
    else if (value > vmin || maximum < vmax) {
        // The width is remembered in steps so that rounding can't change it during the drag: 0.3
        // to 0.7 with 5 steps is 3 - 1 = 2. A full range has no room to move, so the branch below
        // takes the closer handle instead.
        movingRange = true;
        rangeWidthInSteps = static_cast<int>(maximum * static_cast<float>(steps - 1) + 0.5f) -
                            static_cast<int>(value * static_cast<float>(steps - 1) + 0.5f);
    } else {
        selectMinimum(std::labs(where.x - minLeft) <= std::labs(where.x - maxLeft));
    }

    // Comes after the choice of handle because the menu is opened for the tag just set. It returns
    // before any edit is begun, as no release is expected.
    if ((buttons & kRightButton) && menu) {
        CRect placed = menu->getViewSize();
        placed.offset(where.x - placed.left, where.y - placed.top);
        menu->setViewAndMouseSize(placed);
        menu->setVisible(true);
        CRect area = getMouseableArea();
        menu->showModal(kOTModalCloseOutside, &where, tag, &area, false);
        menu->setAdditionalID(tag);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    OTBeginEdit();
    // onMouseUp calls endEdit under the same flag, so beginEndEdit must not change during a drag.
    if (beginEndEdit)
        beginEdit();
    showInfo();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTMinMaxControl::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & (kLeftButton | kRightButton)) || !(selected || movingRange))
        return VSTGUI::kMouseEventHandled;
    const long W = static_cast<long>(size.width());
    if (W <= 0)
        return VSTGUI::kMouseEventHandled;

    // This branch changes only the fields. Where external floats are set, draw reloads the fields
    // from them, so the listener has to pass the reported value on.
    if (selected) {
        float v = static_cast<float>(where.x - size.left) / static_cast<float>(W);
        v = clampToRange(snap(std::clamp(v, 0.0f, 1.0f)));
        if (draggingMinimum) {
            // With the maximum at 0.4 and the minimum dragged to 0.6, push moves both to 0.6;
            // without it the minimum stops at 0.4.
            if (!free && v > maximum) {
                if (push)
                    maximum = v;
                else
                    v = maximum;
            }
            value = v;
        } else {
            if (!free && v < value) {
                if (push)
                    value = v;
                else
                    v = value;
            }
            maximum = v;
        }
    } else {
        const float dv = static_cast<float>(where.x - lastPoint.x) / static_cast<float>(W);
        const float low = externalMinimum ? *externalMinimum : value;
        const float high = externalMaximum ? *externalMaximum : maximum;
        // A move that would take either end out of range is dropped whole, which preserves the
        // width. lastPoint then stays put, so the range follows again once the pointer has come
        // back far enough.
        if (!(high + dv > vmax || low + dv < vmin)) {
            float newLow = low + dv;
            float newHigh = high + dv;
            if (steps > 0) {
                const int k = static_cast<int>(static_cast<float>(steps - 1) * newLow + 0.5f);
                auto toValue = [this](int step) {
                    return step == 0 ? 0.0f : (static_cast<float>(step) + 0.5f) / static_cast<float>(steps);
                };
                // The upper end is derived from the lower step, not rounded by itself: 0.3 to 0.7
                // moved by 0.2 with 5 steps gives steps 2 and 4, or 0.5 to 0.9.
                newLow = toValue(k);
                newHigh = toValue(k + rangeWidthInSteps);
            }
            value = clampToRange(newLow);
            maximum = clampToRange(newHigh);
            if (externalMinimum)
                *externalMinimum = value;
            if (externalMaximum)
                *externalMaximum = maximum;
            lastPoint = where;
        }
    }
    report();
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTMinMaxControl::onMouseUp(CPoint& where, const long& buttons)
{
    // The drag flags are already cleared when the last report goes out, so the listener can rely
    // only on the tag.
    selected = movingRange = draggingMinimum = false;
    report();
    if (beginEndEdit)
        endEdit();
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

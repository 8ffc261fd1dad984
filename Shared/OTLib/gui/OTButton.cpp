/*
 * Handles a button's clicks, hover and drawing around one float, value, whose meaning depends on
 * the mode. A press in onMouseDown sets pressed and changes value as the mode asks, and onMouseUp
 * finishes the modes that act on release. An attached externalValue or stateSource overrides the
 * stored state: update notices a difference and marks the button dirty, and shownValue copies the
 * new state into value during the next draw. currentFrame turns state, press and hover into a
 * filmstrip frame. Clicks that go to the option menu return before pressed is set.
 */
#include "OTLib/gui/OTButton.h"

#include <cmath>
#include <cstring>

#include "OTLib/gui/OTColours.h"
#include "OTLib/gui/OTCondition.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
// A frame or list index from a value; values that are no number count as 0.
int toIndex(float v) { return std::isfinite(v) && v > -1e9f && v < 1e9f ? static_cast<int>(v) : 0; }
}  // namespace

OTButton::OTButton(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* text,
                   bool initialState, int mode)
    : OTControl(size, listener, tag, frame, nullptr), mode(mode)
{
    setType(kOTButton);
    textColor = OTCol[kOTColour1];
    if (text && *text) {
        this->text = text;
        hasText = true;
    }
    value = initialState ? 1.0f : 0.0f;
}

OTButton::~OTButton() { delete stateSource; }

void OTButton::setButtonText(const char* newText)
{
    if (!newText || !*newText)
        return;
    text = newText;
    hasText = true;
    setDirty(true);
}

void OTButton::setStateSource(OTCondition* condition)
{
    // Setting the same condition again must not delete it, as the pointer is kept.
    if (condition != stateSource)
        delete stateSource;
    stateSource = condition;
}

// A control that is not an option menu casts to null, which detaches the menu there was.
void OTButton::addMenu(OTControl* m) { menu = dynamic_cast<OTOptionMenu*>(m); }

void OTButton::onMenuOpen(OTOptionMenu*)
{
    value = 1.0f;
    setDirty(true);
}

void OTButton::onMenuClose(OTOptionMenu*)
{
    value = 0.0f;
    setDirty(true);
}

bool OTButton::isTypeOf(const char* name) const { return name && std::strcmp(name, "OTBUTTON") == 0; }

// The union of the button and its hover companions, so the result can be larger than size.
CRect OTButton::getSizeDirect()
{
    CRect r(size);
    for (OTControl* c : hoverCompanions)
        r.unite(c->getSizeDirect());
    return r;
}

void OTButton::setViewSize(CRect& rect, bool)
{
    size = rect;
    setDirty(true);
    // Clicks are tested against this widened area. It is computed here, so a changed mouseMargin
    // takes effect at the next call.
    mouseableArea = CRect(rect.left - mouseMargin[0], rect.top - mouseMargin[1], rect.right + mouseMargin[0],
                          rect.bottom + mouseMargin[1]);
}

// Pushes the hide time of the companions to one full delay from now.
void OTButton::holdCompanions()
{
    if (otFrame)
        hideTime = otFrame->getClock() + otFrame->getHideDelay();
}

void OTButton::update(CDrawContext*)
{
    if (isVisible()) {
        // The new value is not stored here. It keeps differing from value until a draw picks it up
        // through shownValue, after which this test goes quiet.
        if (externalValue && *externalValue != value) {
            setDirty(true);
            holdCompanions();
        } else if (stateSource && (stateSource->isTrue() ? 1.0f : 0.0f) != value) {
            setDirty(true);
        }
    }
    updateInfo();
}

float OTButton::shownValue()
{
    if (externalValue)
        value = *externalValue;
    if (stateSource)
        value = stateSource->isTrue() ? 1.0f : 0.0f;
    return value;
}

int OTButton::currentFrame() const
{
    // In this style the frames stand for normal, pressed and hovered, and the value plays no part.
    if (frameStyle & kFrameNormalPressedHover)
        return pressed ? 1 : hover ? 2 : 0;
    const float v = externalValue ? *externalValue : value;
    if (frameStyle & kFrameOffOnHover)
        return v != 0.0f ? 1 : hover ? 2 : 0;
    const int bit1 = (frameStyle & kFramePressed) ? 1 : 0;
    const int bit2 = (frameStyle & kFrameHover) ? 1 : 0;
    int extra = 0;
    if (bit1 && pressed)
        extra = 1;
    else if (bit2 && hover)
        extra = 1 + bit1;
    // The strip holds one group of frames per value, with a pressed and a hover frame in the group
    // where the style has them. With both bits, value 1 starts at frame 3, so pressed shows 4 and
    // hovered 5. With the hover bit alone, groups are two long and hovered shows 3.
    return toIndex(v) * (1 + bit1 + bit2) + extra;
}

void OTButton::drawText(CDrawContext* context, const char* shown)
{
    if (pictureFont) {
        const unsigned align = textAlignment == VSTGUI::kCenterText ? 1u
                               : textAlignment == VSTGUI::kRightText ? 3u
                                                                      : 0u;
        pictureFont->draw(context, size, shown, align, true, 0);
        return;
    }
    context->setFont(font, fontSize);
    context->setFontColor(textColor);
    context->drawStringUTF8(shown, size, textAlignment, true);
}

void OTButton::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    const float v = shownValue();
    // In this mode no background is drawn and the base class draw is skipped.
    if (colouredTextOnly) {
        if (!colouredTexts.empty() && v >= 0.0f)
            colouredTexts.draw(size, context, static_cast<unsigned>(toIndex(v)));
        setDirty(false);
        return;
    }
    if (pBackground) {
        // Frames are stacked downwards, each as high as the button: frame 5 of a button 20 high
        // starts at bitmap row 100.
        pBackground->draw(context, size, CPoint(0, static_cast<long>(currentFrame()) * size.height()));
    } else if (!(valueToText && externalValue)) {
        context->setFillColor(v != 0.0f ? OTCol[kOTColour10] : OTCol[kOTColour0]);
        context->fillRect(size);
        context->setFrameColor(OTCol[kOTColour1]);
        context->drawRect(size);
    } else {
        context->setFillColor(backColor);
        context->fillRect(size);
        char buffer[kTextCapacity] = {};
        valueToText(*externalValue, buffer);
        // Ends the text even if the function filled the whole buffer.
        buffer[kTextCapacity - 1] = 0;
        drawText(context, buffer);
    }
    // One text at most is drawn here: the button's own text, then the fallback, then the coloured
    // text picked by the value. It comes on top of a converted value drawn above.
    if (hasText)
        drawText(context, text.c_str());
    else if (fallbackText)
        drawText(context, fallbackText);
    else if (!colouredTexts.empty() && v >= 0.0f)
        colouredTexts.draw(size, context, static_cast<unsigned>(toIndex(v)));
    OTControl::draw(context);
    setDirty(false);
}

CMouseEventResult OTButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    if (!isVisible() && !clickableWhileHidden)
        return kMouseEventNotHandled;
    // Menu mode opens the menu and reports the click as unhandled. The value is left alone here;
    // it changes through onMenuOpen and onMenuClose when the button is the menu's callback.
    if (mode == kMenu && menu) {
        const CRect r = menu->getSizeDirect();
        CPoint anchor(r.left, r.top);
        menu->open(nullptr, anchor, nullptr, false);
        return kMouseEventNotHandled;
    }
    const bool right = (buttons & VSTGUI::kRButton) != 0;
    if (menu && (right || (buttons & VSTGUI::kApple))) {
        CRect area(mouseableArea);
        // Moves the menu's top left corner to the pointer, first across and then down, before it
        // is shown.
        if (menuAtPointer) {
            CRect r = menu->getViewSize();
            r.offset(where.x - r.left, 0);
            menu->setViewSize(r);
            r.offset(0, where.y - r.top);
            menu->setViewSize(r);
            menu->showModal(kOTModalCloseOutside, &where, tag, &area, false);
        } else {
            menu->showModal(kOTModalCloseOutside, nullptr, tag, &area, false);
        }
        menu->setAdditionalID(tag);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    OTBeginEdit();
    showInfo();
    pressed = true;
    switch (mode) {
    case kCycle: {
        // Counts on from the followed float when there is one, since value may lag behind it until
        // the next draw. With stateCount 3 the states run 0, 1, 2, 0, and a right click goes
        // straight back to 0.
        float next = (externalValue ? *externalValue : value) + 1.0f;
        if (next >= static_cast<float>(stateCount))
            next = 0.0f;
        if (stateCount >= 3 && right)
            next = 0.0f;
        value = next;
        reportValue();
        break;
    }
    case kActOnRelease:
        // Changes the look without a report; the listener hears of the click when the button is
        // released.
        value = 1.0f;
        break;
    case kToggle:
        // A nonzero state goes to 0 with either button. From 0, a right click gives 2 instead of
        // 1, so a listener can tell them apart.
        value = value == 0.0f ? (right ? 2.0f : 1.0f) : 0.0f;
        reportValue();
        break;
    case kCycleOnRelease:
        break;
    default:
        // The remaining modes, and menu mode with no menu attached, report 1 on the press.
        value = 1.0f;
        reportValue();
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTButton::onMouseUp(CPoint& where, const long& buttons)
{
    pressed = false;
    holdCompanions();
    switch (mode) {
    case kPush:
        // A value that is already 0 is not reported a second time.
        if (value != 0.0f) {
            value = 0.0f;
            reportValue();
        }
        holdCompanions();
        break;
    case kPushUntilEmptyRelease:
        // With two buttons held, letting go of one keeps the value at 1.
        if (buttons == 0) {
            value = 0.0f;
            reportValue();
        }
        break;
    case kHold:
        value = 0.0f;
        reportValue();
        if (!size.pointInsideWithEdges(where))
            holdCompanions();
        break;
    case kActOnRelease:
        value = 0.0f;
        reportValue();
        break;
    case kCycleOnRelease:
        // The release must fall inside the button itself, without the mouse margin, so dragging
        // off and letting go leaves the value as it was.
        if (buttons == 0 && size.pointInsideWithEdges(where)) {
            value += 1.0f;
            if (value >= static_cast<float>(stateCount))
                value = 0.0f;
            reportValue();
        }
        break;
    default:
        break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTButton::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed)
        return kMouseEventNotHandled;
    if (mode == kHold && value == 1.0f && !(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)))
        reportValue();
    // Keeps the hover look in step with the pointer during a drag, and redraws only when it
    // crosses the edge.
    if (mode == kCycleOnRelease) {
        const bool inside = mouseableArea.pointInsideWithEdges(where);
        if (inside != hover) {
            hover = inside;
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult OTButton::onMouseEntered(CPoint& where, const long& buttons)
{
    OTControl::onMouseEntered(where, buttons);
    hover = true;
    // The other styles have no hover frame, so a redraw would show the same picture.
    if (frameStyle & (kFrameHover | kFrameNormalPressedHover | kFrameOffOnHover))
        setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTButton::onMouseExited(CPoint& where, const long& buttons)
{
    OTControl::onMouseExited(where, buttons);
    hover = false;
    if (frameStyle & (kFrameHover | kFrameNormalPressedHover | kFrameOffOnHover))
        setDirty(true);
    return kMouseEventHandled;
}

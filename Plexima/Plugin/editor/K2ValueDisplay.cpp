/*
 * Shows a bound float as text made by its effect and edits it by drag or wheel. attach() must
 * supply both the float and the formatter before anything is drawn; the mouse and wheel handlers
 * need only the float. Each edit starts from the current source value and is reported, not written
 * back here. draw() records the value it formatted, and update() asks for a redraw when the source
 * differs from it.
 */
#include "editor/K2ValueDisplay.h"

#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTPictureFont.h"
#include "editor/ControlSupport.h"

namespace cs = control_support;

K2ValueDisplay::K2ValueDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool centred)
    : OTControl(size, listener, tag, frame, nullptr), centred(centred)
{
}

void K2ValueDisplay::attach(float* source, OTEffect* formatter, unsigned int index)
{
    valueSource = source;
    effect = formatter;
    parameterIndex = index;
    // A value far outside 0..1, so the next update() finds a difference even if the new source
    // equals the old one.
    lastDrawnValue = 1000.345f;
}

// With the pointers null, drawing, polling and new edits all stop, so the old float and effect are
// no longer touched through this display.
void K2ValueDisplay::detach()
{
    valueSource = nullptr;
    effect = nullptr;
}

void K2ValueDisplay::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource || !effect)
        return;
    // Recorded from the same read that is formatted, so the poll compares against exactly what the
    // text shows.
    lastDrawnValue = cs::read(valueSource);
    // The formatters write at most 32 bytes; the rest is headroom.
    char text[128] = {};
    effect->getParameterValueString(parameterIndex, lastDrawnValue, text);
    text[sizeof(text) - 1] = '\0';
    if (pictureFont)
        pictureFont->draw(context, size, text, centred ? 1 : 0, false, 1);
    setDirty(false);
}

CMouseEventResult K2ValueDisplay::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !valueSource || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    value = cs::read(valueSource);
    dragging = true;
    lastMouse = where;
    if (editListener)
        editListener->controlBeginEdit(this);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult K2ValueDisplay::onMouseMoved(CPoint& where, const long& buttons)
{
    // The dragging flag ties moves to a press accepted here; a button held down from elsewhere
    // changes nothing.
    if (!isVisible() || !(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)) || !dragging || !valueSource)
        return VSTGUI::kMouseEventNotHandled;
    value = cs::clamp(cs::read(valueSource) + static_cast<float>(where.y - lastMouse.y) * cs::dragFactor(buttons),
                      getMin(), getMax());
    lastMouse = where;
    cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult K2ValueDisplay::onMouseUp(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return VSTGUI::kMouseEventNotHandled;
    dragging = false;
    if (editListener)
        editListener->controlEndEdit(this);
    return VSTGUI::kMouseEventHandled;
}

bool K2ValueDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    // Each wheel event is a whole edit, with begin and end around its report. A distance of 1
    // moves the value by 0.0175 before the clamp.
    value = cs::clamp(cs::read(valueSource) + distance * 0.0175f, getMin(), getMax());
    if (editListener)
        editListener->controlBeginEdit(this);
    cs::report(this);
    if (editListener)
        editListener->controlEndEdit(this);
    setDirty();
    return true;
}

void K2ValueDisplay::update(CDrawContext* context)
{
    if (isVisible() && valueSource && cs::read(valueSource) != lastDrawnValue)
        setDirty();
}

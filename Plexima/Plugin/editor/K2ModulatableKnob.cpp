/*
 * Draws a knob from up to four filmstrip layers and turns mouse input into new base values. Base
 * and modulated values are read through pointers at every draw, poll and edit; the methods here
 * report a changed base value but never write the source themselves. layers() is shared by both
 * draw paths and remembers the offsets it used, which update() compares with fresh ones to decide
 * on a redraw. The mark and needle rectangles come from setViewSize(), so they must be laid out
 * before drawing.
 */
#include "editor/K2ModulatableKnob.h"

#include "editor/ControlSupport.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

K2ModulatableKnob::K2ModulatableKnob(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame, nullptr)
{
}

void K2ModulatableKnob::init(CBitmap* knob, CBitmap* needleStrip, unsigned int frames)
{
    setBackground(knob);
    needle = needleStrip;
    frameCount = frames;
}

// Picks the frame by cutting off the fraction: with 127 frames, 0.5 gives 63.5 and so frame 63.
// The same rule serves all four layers, which keeps marks, needle and knob in step for equal
// values.
long K2ModulatableKnob::stripOffset(const CBitmap* strip, long height, float v) const
{
    return cs::frameOffset(strip, height, cs::truncIndex(static_cast<double>(frameCount) * v));
}

long K2ModulatableKnob::knobOffset(float base) const { return stripOffset(getBackground(), size.height(), base); }

long K2ModulatableKnob::needleOffset(float modulated) const
{
    return stripOffset(needle, needleRect.height(), modulated);
}

void K2ModulatableKnob::layers(Layer out[4])
{
    out[0] = {getBackground(), size, knobOffset(cs::read(valueSource))};
    out[1] = {upperMark, rangeMarkRect, stripOffset(upperMark, rangeMarkRect.height(), rangeUpper)};
    out[2] = {lowerMark, rangeMarkRect, stripOffset(lowerMark, rangeMarkRect.height(), rangeLower)};
    // Without a modulation source the needle's bitmap is null, and the draw loops skip that layer.
    out[3] = {modulationSource ? needle : nullptr, needleRect,
              modulationSource ? needleOffset(cs::read(modulationSource)) : 0};
    // These must be the offsets actually drawn, since update() takes them as what is on screen.
    lastKnobOffset = static_cast<int>(out[0].offset);
    if (modulationSource)
        lastNeedleOffset = static_cast<int>(out[3].offset);
}

void K2ModulatableKnob::draw(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    Layer l[4];
    layers(l);
    for (const Layer& layer : l)
        if (layer.bitmap)
            layer.bitmap->draw(context, layer.dest, CPoint(0, layer.offset));
    setDirty(false);
}

void K2ModulatableKnob::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !valueSource)
        return;
    Layer l[4];
    layers(l);
    for (const Layer& layer : l) {
        if (!layer.bitmap || !layer.dest.rectOverlap(updateRect))
            continue;
        // Only the overlap is drawn, and the strip position moves along with it: if a layer starts
        // at y 10 and the update at y 14, the source starts 4 rows further down within the frame.
        CRect part(layer.dest);
        part.bound(updateRect);
        layer.bitmap->draw(context, part,
                           CPoint(part.left - layer.dest.left, layer.offset + part.top - layer.dest.top));
    }
    setDirty(false);
}

CMouseEventResult K2ModulatableKnob::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !valueSource)
        return VSTGUI::kMouseEventNotHandled;
    // With no menu attached, a right press falls through and starts a drag; onMouseMoved() accepts
    // the right button as well.
    if ((buttons & (VSTGUI::kRButton | VSTGUI::kApple)) && learnMenu) {
        cs::openLearnMenu(learnMenu, where, tag);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The reset is a complete edit of its own: begin, report, end. The return code asks for no
    // release event, so onMouseUp() does not close the edit a second time.
    if (buttons & VSTGUI::kDoubleClick) {
        value = defaultValue;
        if (editListener)
            editListener->controlBeginEdit(this);
        cs::report(this);
        if (editListener)
            editListener->controlEndEdit(this);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    value = cs::read(valueSource);
    dragging = true;
    lastMouse = where;
    beginEdit();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult K2ModulatableKnob::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)) || !dragging || !valueSource)
        return VSTGUI::kMouseEventNotHandled;
    // The step goes onto the source's current value, so automation during the drag is kept.
    const float step = static_cast<float>(where.y - lastMouse.y) * dragSensitivity * cs::dragFactor(buttons);
    // The sum is clamped at each move and lastMouse follows the pointer, so after hitting an end
    // the knob responds at once when the drag turns back.
    value = cs::clamp(cs::read(valueSource) + step, 0.0f, 1.0f);
    lastMouse = where;
    cs::report(this);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult K2ModulatableKnob::onMouseUp(CPoint& where, const long& buttons)
{
    dragging = false;
    endEdit();
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

bool K2ModulatableKnob::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !valueSource)
        return false;
    // Like a drag, the wheel starts from the source, not from the control's old value. A distance
    // of 2 on a source of 0.4 gives 0.435, limited to the control's own range.
    value = cs::clamp(cs::read(valueSource) + distance * 0.0175f, getMin(), getMax());
    if (getBeginEndEdit())
        beginEdit();
    cs::report(this);
    if (getBeginEndEdit())
        endEdit();
    setDirty();
    return true;
}

void K2ModulatableKnob::update(CDrawContext* context)
{
    if (!isVisible() || !valueSource)
        return;
    // Offsets are compared instead of values, so a change that stays within one frame costs no
    // redraw.
    const long k = knobOffset(cs::read(valueSource));
    if (k != lastKnobOffset) {
        lastKnobOffset = static_cast<int>(k);
        setDirty();
    }
    // The needle's movement is not polled during a drag, where each move already asks for a
    // redraw. Its new offset is not stored here; layers() does that when the needle is drawn.
    if (!dragging && modulationSource && needleOffset(cs::read(modulationSource)) != lastNeedleOffset)
        setDirty();
}

// The margin k comes from the width alone and is used vertically too, so the mark is square only
// in a square control. A width of 41 with mark size 27 gives k = 7, and d = 1 cancels the -1,
// leaving 7 pixels on each side. Size 37 shifts the mark up by 2 and the needle up by 2; other
// sizes shift the needle down by 1. rangeMarkSize and the insets are read only here, so a later
// change to them waits for the next call.
void K2ModulatableKnob::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    const long m = rangeMarkSize;
    const long k = (rect.right - rect.left - m) / 2;
    const long d = m == 37 ? -1 : 1;
    const long e = m == 37 ? -2 : 1;
    rangeMarkRect = CRect(rect.left + k, rect.top + k - 1 + d, rect.right - k, rect.bottom - k - 1 + d);
    needleRect = CRect(rect.left + needleInsetX, rect.top + needleInsetY + e, rect.right - needleInsetX,
                       rect.bottom - needleInsetY + e);
}

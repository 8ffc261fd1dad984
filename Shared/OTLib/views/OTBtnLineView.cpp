/*
 * Edits one layer of a step row with the mouse and redraws it when the model moves on. The mouse
 * and wheel handlers take the layer's value array from values() and the step index from
 * otstepline::cellAt, and change nothing when either is missing. A press sets paintValue,
 * pressedStep and the flags moved and toggled; onMouseMoved paints from them, and onMouseUp uses
 * them to tell a plain click from a drag.
 */
#include "OTLib/views/OTBtnLineView.h"

#include "OTLib/models/OTBtnLine.h"
#include "OTLib/views/OTStepLineViewParts.h"

using namespace VSTGUI;

OTBtnLineView::OTBtnLineView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

OTBtnLineView::~OTBtnLineView() = default;

void OTBtnLineView::valueChanged(CControl*) { setDirty(true); }

// Null without a model or layer table, or when the current layer is past the last. Callers check
// the result before they touch the row, and a non-null result also proves that the model is there.
float* OTBtnLineView::values() const
{
    if (!model || !model->layers || model->currentLayer >= model->layerCount)
        return nullptr;
    return model->layers[model->currentLayer];
}

void OTBtnLineView::changed()
{
    if (notifyListener)
        reportValue();
    setDirty(true);
}

void OTBtnLineView::oneHot(long step)
{
    float* v = values();
    if (!v)
        return;
    // Taken before the row is cleared, with the fraction cut off. A lit step at 1 gives 1 - 1 = 0,
    // so a second press leaves the whole row dark; a step at 0 becomes 1.
    const float was = static_cast<float>(static_cast<long>(v[step]));
    for (std::uint64_t k = 0; k < model->steps; ++k)
        v[k] = 0.0f;
    v[step] = 1.0f - was;
}

void OTBtnLineView::draw(CDrawContext* context)
{
    if (isVisible() && model)
        otstepline::drawSteps(context, size, *model, stepBitmap, highlightBitmap, drawZeroFrame ? 0 : 1);
    setDirty(false);
}

CMouseEventResult OTBtnLineView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !model)
        return kMouseEventNotHandled;
    moved = false;
    const long i = otstepline::cellAt(mouseableArea, model->steps, where);
    float* v = values();
    if (i < 0 || !v)
        return kMouseEventHandled;
    showInfo();
    OTBeginEditChunkClass(model);
    // A one-hot press is complete at once: it returns before dragging is set.
    if (mode == 1) {
        oneHot(i);
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & (kRButton | kApple)) {
        if ((buttons & kShift) && menu) {
            otstepline::openStepMenu(menu, getTag(), i, where, size);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        v[i] = 0.0f;
        paintValue = 0.0f;
        moved = true;
        changed();
    } else if (buttons & kLButton) {
        if (model->max != 1.0f) {
            // The step keeps its value here: a drag paints it onwards, and a release without a
            // drag steps it up in onMouseUp.
            paintValue = v[i];
        } else {
            // With a maximum of 1 the press itself flips the step, 0 to 1 or 1 to 0; toggled stops
            // onMouseUp from stepping it again.
            toggled = true;
            v[i] = v[i] < 1.0f ? v[i] + 1.0f : 0.0f;
            paintValue = v[i];
            changed();
        }
    }
    pressedStep = static_cast<std::uint64_t>(i);
    dragging = true;
    return kMouseEventHandled;
}

CMouseEventResult OTBtnLineView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!dragging || !model)
        return kMouseEventHandled;
    float* v = values();
    const long j = otstepline::cellAt(mouseableArea, model->steps, where);
    if (!v || j < 0 || static_cast<std::uint64_t>(j) == pressedStep)
        return kMouseEventHandled;
    if (buttons & kRButton) {
        v[j] = 0.0f;
    } else {
        const long press = static_cast<long>(pressedStep);
        const long dir = j < press ? 1 : -1;
        // Fills back from the pointer to the pressed step, so a fast move leaves no gaps: pressed
        // at 3 and now at 6, it writes 6, 5 and 4.
        for (long k = j; k != press; k += dir)
            v[k] = paintValue;
    }
    moved = true;
    changed();
    return kMouseEventHandled;
}

CMouseEventResult OTBtnLineView::onMouseUp(CPoint& where, const long&)
{
    if (!dragging)
        return kMouseEventHandled;
    float* v = values();
    const long i = model ? otstepline::cellAt(mouseableArea, model->steps, where) : -1;
    if (v && i >= 0 && !moved && !toggled) {
        v[i] = otstepline::stepUp(v[i], model->max);
        if (notifyListener)
            reportValue();
    }
    dragging = false;
    toggled = false;
    setDirty(true);
    return kMouseEventHandled;
}

bool OTBtnLineView::onWheel(const CPoint& where, const float& distance, const long&)
{
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where))
        return false;
    float* v = values();
    const long i = v ? otstepline::cellAt(mouseableArea, model->steps, where) : -1;
    if (i >= 0) {
        // The wheel's direction does not matter in a one-hot row.
        if (mode == 1)
            oneHot(i);
        else
            v[i] = distance > 0 ? otstepline::stepUp(v[i], model->max) : otstepline::stepDown(v[i], model->max);
        changed();
    }
    return true;
}

void OTBtnLineView::update(CDrawContext* context)
{
    if (model) {
        if (static_cast<std::int64_t>(model->playPosition) != positionSeen) {
            positionSeen = static_cast<std::int64_t>(model->playPosition);
            setDirty(true);
        }
        if (static_cast<std::int64_t>(model->currentLayer) != layerSeen) {
            layerSeen = static_cast<std::int64_t>(model->currentLayer);
            setDirty(true);
        }
    }
    OTControl::update(context);
}

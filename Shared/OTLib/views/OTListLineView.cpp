/*
 * Edits one list entry per step of a model's current layer, on the row of steps itself or through
 * a grid of entries that pops up for one step. The grid does not store a pick: it calls
 * owner->valueChanged, and the row writes the value at popup->step. onMouseDown picks the gesture
 * and leaves its state in dragValue, pressedStep, dragState and tracking, which onMouseMoved and
 * onMouseUp then read. openPopup puts the grid into the frame as a modal view, and looseFocus
 * undoes that.
 */
#include "OTLib/views/OTListLineView.h"

#include <algorithm>
#include <cstdlib>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/models/OTListLine.h"
#include "OTLib/views/OTStepLineViewParts.h"
#include "vstgui/CBitmap.h"

using namespace VSTGUI;

// ---- the grid pop-up ----

OTListLineViewMenu::OTListLineViewMenu(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

OTListLineViewMenu::~OTListLineViewMenu() = default;

// Entries run from left to right, then down. With 4 columns, 10 by 10 cells and the origin at 0,0,
// entry 6 is in column 2 of row 1, so its cell is 20,10 to 30,20.
void OTListLineViewMenu::getRect(CRect& out, unsigned long k) const
{
    // Zero columns count as one, which keeps the division and the remainder below defined.
    const unsigned long cols = columns ? columns : 1;
    const long column = static_cast<long>(k % cols), row = static_cast<long>(k / cols);
    const long left = static_cast<std::int32_t>(originX) + column * cellWidth;
    const long top = static_cast<std::int32_t>(originY) + row * cellHeight;
    out = CRect(left, top, left + cellWidth, top + cellHeight);
}

long OTListLineViewMenu::entryAt(const CPoint& where, const CPoint& origin) const
{
    const CPoint p(where.x - origin.x, where.y - origin.y);
    for (unsigned long k = 0; k < columns * rows; ++k) {
        CRect r;
        getRect(r, k);
        // Neighbouring cells share an edge: with 10-pixel cells from 0, x = 10 lies in entries 0
        // and 1, and the lower one is returned.
        if (r.pointInsideWithEdges(p))
            return static_cast<long>(k);
    }
    return -1;
}

void OTListLineViewMenu::draw(CDrawContext* context)
{
    // Cleared ahead of the early return, so that a hidden pop-up, or one without a background,
    // does not stay dirty.
    setDirty(false);
    if (!isVisible() || !backgroundBitmap)
        return;
    backgroundBitmap->draw(context, size, CPoint(0, 0));
    const CPoint origin(size.left, size.top);
    // The selected and hover images share the background's layout, so a cell's place in the pop-up
    // is also its place in the image. The source point has to be taken before the cell is moved to
    // where the pop-up stands.
    auto copyCell = [&](CBitmap* from, long entry) {
        CRect cell;
        getRect(cell, static_cast<unsigned long>(entry));
        const CPoint source(cell.left, cell.top);
        cell.offset(origin.x, origin.y);
        from->draw(context, cell, source);
    };
    if (selectedBitmap && model && model->layers && model->currentLayer < model->layerCount && step >= 0 &&
        static_cast<std::uint64_t>(step) < model->steps) {
        // With valueOffset the model counts entries from 1: a stored 3 marks cell 2, and a stored
        // 0 becomes -1 and marks no cell.
        const long entry = static_cast<long>(model->layers[model->currentLayer][step]) - (valueOffset ? 1 : 0);
        if (entry >= 0)
            copyCell(selectedBitmap, entry);
    }
    // Drawn last, so the hover image covers the selected one when both fall on the same entry.
    if (hover >= 0 && hoverBitmap)
        copyCell(hoverBitmap, hover);
}

void OTListLineViewMenu::choose(const CPoint& where, bool snapshot)
{
    // Hit-tests against the mouseable area, which openPopup sets to the same rectangle as the
    // view.
    const CPoint p(where.x - mouseableArea.left, where.y - mouseableArea.top);
    for (unsigned long k = 0; k < columns * rows; ++k) {
        CRect r;
        getRect(r, k);
        if (!r.pointInsideWithEdges(p))
            continue;
        if (snapshot)
            OTBeginEditChunkClass(model);
        // The owner reads the pick back with getValue, so the value has to be set before the call.
        setValue(static_cast<float>(k));
        if (owner)
            owner->valueChanged(this);
    }
}

// Any press that arrives here closes the pop-up; one inside the grid reports its entry first,
// while the pop-up is still in place.
CMouseEventResult OTListLineViewMenu::onMouseDown(CPoint& where, const long&)
{
    if (mouseableArea.pointInsideWithEdges(where))
        choose(where, true);
    looseFocus();
    return kMouseEventHandled;
}

CMouseEventResult OTListLineViewMenu::onMouseUp(CPoint& where, const long&)
{
    // A release outside the grid picks nothing and leaves the pop-up open.
    if (mouseableArea.pointInsideWithEdges(where)) {
        choose(where, false);
        looseFocus();
    }
    return kMouseEventHandled;
}

void OTListLineViewMenu::looseFocus()
{
    setDirty(true);
    if (owner) {
        owner->popupOpen = false;
        owner->armHideTime();
        // Picked up by the owner's next update, which marks the frame dirty once more.
        owner->frameRedrawPending = true;
    }
    if (!otFrame)
        return;
    // The frame's own reference goes with it; the owner's keeps the pop-up.
    const bool wasChild = otFrame->removeView(this, false);
    // The modal slot is handed back only while this pop-up still holds it, so a view that became
    // modal in the meantime keeps it.
    if (otFrame->getModalControl() == this)
        otFrame->setModalControl(previousModal);
    previousModal = nullptr;
    otFrame->setDirty(true);
    // Balances the remember() in openPopup. Tying it to the result of removeView keeps a second
    // close from dropping the owner's reference as well.
    if (wasChild)
        forget();
}

void OTListLineViewMenu::update(CDrawContext*)
{
    CPoint mouse;
    if (!otFrame || !otFrame->getCurrentMouseLocation(mouse))
        return;
    const long entry = entryAt(mouse, CPoint(size.left, size.top));
    // Off the grid entry is -1 and the last hovered cell stays lit until the mouse reaches another
    // one.
    if (entry >= 0 && entry != hover) {
        hover = static_cast<std::int32_t>(entry);
        setDirty(true);
    }
}

// ---- the step line ----

OTListLineView::OTListLineView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noPopup)
    : OTControl(size, listener, tag, frame)
{
    // The size given here is provisional, as openPopup sets the real rectangle. A view made with
    // noPopup and given no pop-up later handles no presses, since onMouseDown asks for one.
    if (!noPopup)
        popup = new OTListLineViewMenu(size, nullptr, 0, frame);
}

OTListLineView::~OTListLineView()
{
    if (!popup)
        return;
    // An open pop-up belongs to the frame and is its modal view: hand both back before it goes,
    // so that nothing later reaches the freed pop-up through the frame.
    if (popupOpen)
        popup->looseFocus();
    // Cleared before the reference is dropped, so that a pop-up someone else still holds cannot
    // call back into this view.
    popup->owner = nullptr;
    popup->forget();
}

void OTListLineView::armHideTime()
{
    if (otFrame)
        hideTime = otFrame->getClock() + otFrame->getHideDelay();
}

// Returns null without a model, without layers or when the current layer is out of range. A
// non-null result therefore also tells callers that model is set.
float* OTListLineView::values() const
{
    if (!model || !model->layers || model->currentLayer >= model->layerCount)
        return nullptr;
    return model->layers[model->currentLayer];
}

float OTListLineView::normalised(float value) const
{
    // The half taken off here is added back by the rounding in verticalDrag, so a drag starts on
    // the entry it found: with max 5, entry 3 gives 2.5 / 4 = 0.625, and 4 * 0.625 + 0.5 is 3
    // again.
    return model->max > 1.0f ? (value - 0.5f) / (model->max - 1.0f) : 0.0f;
}

void OTListLineView::valueChanged(CControl* sender)
{
    float* v = values();
    // The step is checked again because the model may have changed while the pop-up was open. With
    // valueOffset cell 2 is stored as 3; the pop-up's own valueOffset has to match, or it would
    // mark a different cell from the one picked.
    if (v && popup && popup->step >= 0 && static_cast<std::uint64_t>(popup->step) < model->steps)
        v[popup->step] = sender->getValue() + (valueOffset ? 1.0f : 0.0f);
    armHideTime();
    setDirty(true);
}

void OTListLineView::draw(CDrawContext* context)
{
    if (isVisible() && model)
        otstepline::drawSteps(context, size, *model, stepBitmap, highlightBitmap, valueOffset ? 1 : 0);
    setDirty(false);
}

// Needs a pop-up with a background bitmap, which both callers check; the bitmap's size becomes the
// size of the pop-up.
void OTListLineView::openPopup(const CPoint& where, long step, bool fitFrame)
{
    const long w = static_cast<long>(popup->backgroundBitmap->getWidth());
    const long h = static_cast<long>(popup->backgroundBitmap->getHeight());
    long left;
    // Without an x offset the pop-up is centred on the mouse and pushed back into the row. At 100
    // wide over a row from 0 to 400, a click at 30 gives left 0 instead of -20, and a click at 380
    // gives 300 instead of 330.
    if (popupOffsetX == 0) {
        left = static_cast<long>(where.x) - w / 2;
        if (left + w <= mouseableArea.right)
            left = std::max(left, static_cast<long>(mouseableArea.left));
        else
            left = static_cast<long>(mouseableArea.right) - w;
    } else {
        left = static_cast<long>(where.x) + popupOffsetX;
    }
    long top = static_cast<long>(where.y) + popupOffsetY;
    long bottom = top + h;
    // Replaces the horizontal position found above and centres the pop-up on the step: step 3 with
    // 20-pixel cells and a 100-pixel pop-up starts 60 + 10 - 50 = 20 from the left of the view.
    if (popupAlign == 1) {
        const long cell = model ? otstepline::hitCellWidth(mouseableArea, model->steps) : 0;
        left = static_cast<long>(size.left) + step * cell + cell / 2 - w / 2;
    }
    if (fitFrame && otFrame) {
        const long frameHeight = static_cast<long>(otFrame->getViewSize().height());
        // Moves the pop-up up by what sticks out below: with a frame 600 high, a bottom of 640
        // lifts it by 40.
        if (frameHeight < bottom) {
            top -= bottom - frameHeight;
            bottom = frameHeight;
        }
    }
    CRect r(left, top, left + w, bottom);
    popup->setMouseableArea(r);
    popup->setViewSize(r, false);
    // The step has to be known before the pop-up draws or reports a pick, and the hover cell of
    // the previous opening must not show.
    popup->step = step;
    popup->hover = -1;
    popup->showModal(kOTModalCloseOutside);
    // While shown the frame holds a reference of its own, so that whichever of the frame and this
    // view lets go first, the other still finds the pop-up whole.
    if (otFrame && !popup->isAttached()) {
        popup->remember();
        otFrame->appendOnTop(popup);
    }
    popup->setDirty(true);
    popupOpen = true;
    showInfo();
}

void OTListLineView::verticalDrag(const CPoint& where, float sensitivity)
{
    const float dy = static_cast<float>(where.y - lastPoint.y);
    lastPoint = where;
    // Upward travel raises the value, as y grows downward. dragValue keeps the fraction between
    // moves, so slow drags add up: at 0.01 per pixel and max 5, 25 pixels make one entry.
    dragValue = std::clamp(dragValue - sensitivity * dy, 0.0f, 0.99f);
    if (float* v = values(); v && pressedStep < model->steps)
        v[pressedStep] = static_cast<float>(static_cast<long>((model->max - 1.0f) * dragValue + 0.5f));
}

// The order of the tests sets their priority: shift with the left button paints, control steps the
// entry, a plain press opens the pop-up or starts a drag, and the right button or kApple restores
// the default.
CMouseEventResult OTListLineView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !model || !popup || !popup->backgroundBitmap)
        return kMouseEventNotHandled;
    dragState = 0;
    const long i = otstepline::cellAt(mouseableArea, model->steps, where);
    float* v = values();
    if (i < 0 || !v) {
        setDirty(true);
        return kMouseEventHandled;
    }
    if ((buttons & kLButton) && (buttons & kShift)) {
        // Here dragValue is the raw entry to paint with, not the 0 to 1 position that a vertical
        // drag keeps in it. The press itself changes nothing.
        dragValue = v[i];
        pressedStep = static_cast<std::uint64_t>(i);
        tracking = true;
        return kMouseEventHandled;
    }
    if (buttons & kControl) {
        OTBeginEditChunkClass(model);
        v[i] = (buttons & kLButton) ? otstepline::entryUp(v[i], model->max) : otstepline::entryDown(v[i], model->max);
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kRButton | kApple))) {
        if (!(buttons & kLButton) || dragMode == 0) {
            openPopup(where, i, false);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        OTBeginEditChunkClass(model);
        dragValue = normalised(v[i]);
        lastPoint = where;
        pressedStep = static_cast<std::uint64_t>(i);
        // In drag mode 2 this lets onMouseUp open the pop-up if the press never turns into a drag.
        plainPress = true;
        tracking = true;
    } else {
        if ((buttons & kShift) && menu) {
            otstepline::openStepMenu(menu, getTag(), i, where, size);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        OTBeginEditChunkClass(model);
        v[i] = model->defaultValue;
        plainPress = false;
        // Tracking stays on so that moving with the right button held resets each step the mouse
        // crosses.
        tracking = true;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTListLineView::onMouseMoved(CPoint& where, const long& buttons)
{
    float* v = values();
    if (!tracking || !v)
        return kMouseEventHandled;
    const long at = otstepline::cellAt(mouseableArea, model->steps, where);
    if ((buttons & kLButton) && (buttons & kShift)) {
        if (at >= 0)
            v[at] = dragValue;
    } else if (buttons & kRButton) {
        if (at >= 0)
            v[at] = model->defaultValue;
    } else if (buttons & kLButton) {
        if (dragMode == 1) {
            verticalDrag(where, 0.01f);
        } else if (dragMode == 2) {
            // Mode 2 stays undecided until the mouse leaves the pressed cell sideways, which
            // paints, or travels more than dragThreshold vertically, which drags; with a threshold
            // of 3 that takes 4 pixels. If one move does both, the vertical test comes later and
            // wins. The choice holds until the next press.
            if (dragState == 0) {
                const long cell = otstepline::hitCellWidth(mouseableArea, model->steps);
                const long left = static_cast<long>(mouseableArea.left) + static_cast<long>(pressedStep) * cell;
                if (where.x < left || where.x > left + cell) {
                    dragState = 1;
                    // Painting copies the raw entry, while the vertical case below needs it
                    // normalised.
                    dragValue = v[pressedStep];
                }
                if (std::abs(static_cast<long>(where.y - lastPoint.y)) > static_cast<long>(dragThreshold)) {
                    dragState = 2;
                    dragValue = normalised(v[pressedStep]);
                }
            }
            if (dragState == 1 && at >= 0)
                v[at] = dragValue;
            else if (dragState == 2)
                verticalDrag(where, dragSensitivity);
        } else {
            return kMouseEventHandled;
        }
    } else {
        return kMouseEventHandled;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTListLineView::onMouseUp(CPoint& where, const long&)
{
    if (!mouseableArea.pointInsideWithEdges(where) || !isVisible() || !model)
        return kMouseEventNotHandled;
    // A mode 2 press that never chose a direction was a click, so the pop-up opens on release,
    // this time fitted to the frame.
    if (dragMode == 2 && dragState == 0) {
        const long i = otstepline::cellAt(mouseableArea, model->steps, where);
        const bool opens = plainPress && model->steps > 0 && i >= 0 && popup && popup->backgroundBitmap;
        plainPress = false;
        if (opens) {
            tracking = false;
            openPopup(where, i, true);
            return kMouseEventHandled;
        }
    }
    tracking = false;
    return kMouseEventHandled;
}

bool OTListLineView::onWheel(const CPoint& where, const float& distance, const long&)
{
    if (!isVisible() || !mouseableArea.pointInsideWithEdges(where))
        return false;
    float* v = values();
    const long i = v ? otstepline::cellAt(mouseableArea, model->steps, where) : -1;
    if (i >= 0) {
        // Each event moves one entry, however large the distance.
        v[i] = distance > 0 ? otstepline::entryUp(v[i], model->max) : otstepline::entryDown(v[i], model->max);
        setDirty(true);
    }
    // The wheel counts as handled anywhere inside the area, even when no step was changed.
    return true;
}

void OTListLineView::update(CDrawContext* context)
{
    OTControl::update(context);
    if (frameRedrawPending) {
        frameRedrawPending = false;
        if (otFrame)
            otFrame->setDirty(true);
    }
    if (model) {
        // The play position shows only through the highlight strip, so without that bitmap a
        // moving position causes no redraw.
        if (highlightBitmap && static_cast<std::int64_t>(model->playPosition) != positionSeen) {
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

/*
 * Draws and edits one lane of key-frame steps that live in the handler, not in the view. A press
 * picks the step, records an undo snapshot and chooses between moving the key and changing its
 * value; moves then act on currentStep until the release. Presses and drags call the handler's
 * calculateValues() after touching keys, so the steps without keys follow. Changes made elsewhere
 * arrive through the handler's changed flag, which update() polls.
 */
#include "editor/KeyFrameHandlerView.h"

#include <algorithm>

#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTFrame.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "editor/EffectCategory.h"
#include "engine/KeyFrameHandler.h"
#include "engine/OTCommandRememberVedoraveChunk.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

// Bitmap ids of the key marks and the cell strips, one per category in category order.
constexpr int kFirstKeyImage = 1098;   // "Main Vedorave KEY Amp.png"
constexpr int kFirstCellImage = 1106;  // "Main Vedorave Sonogram Amp.png"
constexpr int kLevels = 16;

// A step value as one of the strip's 16 levels; anything not above 0 (NaN too) is level 0.
int level(float value)
{
    if (!(value > 0.0f))
        return 0;
    // The factor 15.9 keeps 1.0 at level 15 without the limit, and 0.5 gives 7.95, level 7. The
    // minimum matters only for values above 1.
    return std::min(kLevels - 1, static_cast<int>(value * 15.9f));
}

}  // namespace

KeyFrameHandlerView::KeyFrameHandlerView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                         KeyFrameHandler* handler)
    : OTControl(size, listener, tag, frame), handler(handler)
{
}

KeyFrameHandlerView::~KeyFrameHandlerView() = default;

// A point 40 pixels below the top is in row 40 / 17 = 2, which is step 14. Points above the lane
// give step 16 and points below it step 0.
int KeyFrameHandlerView::stepAt(const CPoint& where) const
{
    const long dy = std::max<long>(0, where.y - size.top);
    return std::clamp(16 - static_cast<int>(dy / kRowHeight), 0, KeyFrameHandler::kNumSteps - 1);
}

CRect KeyFrameHandlerView::cellRect(int step) const
{
    // Each cell is 17 pixels high, so the top of one step's cell is the bottom of the next one's.
    return CRect(size.left + 6, size.bottom - 24 - kRowHeight * step, size.left + 12,
                 size.bottom - 7 - kRowHeight * step);
}

CRect KeyFrameHandlerView::keyRect(int step) const
{
    // The 7 pixels under step 0's edge leave room for the lower part of its key mark. At the full
    // height of 287, step 16's mark begins exactly at the top: 7 + 16 * 17 + 8 = 287.
    const long edge = size.bottom - 7 - kRowHeight * step;
    return CRect(size.left, edge - 8, size.left + kWidth, edge + 7);
}

bool KeyFrameHandlerView::takesPoint(const CPoint& where) const
{
    return handler && isVisible() && size.pointInsideWithEdges(where);
}

void KeyFrameHandlerView::draw(CDrawContext* context)
{
    if (!handler || !isVisible())
        return;
    // The fallback colours for a lane with no plug-in object, no valid slot, an empty slot or an
    // effect without a category.
    int category = kCategoryDelay;
    if (plugin && lane >= 0 && lane < OTUniClient::kNumSlots)
        if (const OTEffect* effect = plugin->getSlot(lane).getEffect())
            if (const EffectCategory c = effectCategory(effect->type); c != kNoCategory)
                category = c;
    CBitmap* cells = control_support::editorBitmap(otFrame, kFirstCellImage + category);
    CBitmap* keys = control_support::editorBitmap(otFrame, kFirstKeyImage + category);
    // The strip's real length bounds the cell index, whatever the values say.
    const int lastCell = cells ? static_cast<int>(cells->getHeight()) / kRowHeight - 1 : -1;

    for (int s = 0; s < KeyFrameHandler::kNumSteps; ++s) {
        const KeyFrameStep& step = handler->steps[s];
        // A cell covers the stretch from its step to the next one, so the last step has none. A
        // step at 0 gets a cell only if it is a key.
        if (cells && lastCell >= 0 && s < KeyFrameHandler::kNumSteps - 1 && !step.hold &&
            (step.value != 0.0f || step.key)) {
            // The strip holds a picture for each pair of levels, with the next step's level
            // choosing the block of 16. A step at 0.5 followed by one at 1.0 gives 16 * 15 + 7 =
            // 247.
            const int cell = std::min(lastCell, kLevels * level(handler->steps[s + 1].value) + level(step.value));
            cells->draw(context, cellRect(s), CPoint(0, kRowHeight * cell));
        }
        if (keys && step.key)
            keys->draw(context, keyRect(s), CPoint(0, 0));
    }
}

// Must run before the lane is changed, or undo would bring back the edited state. Without a
// plug-in object the edit goes ahead unrecorded.
void KeyFrameHandlerView::pushSnapshot()
{
    if (plugin)
        plugin->getUndoManager().addCommand(new OTCommandRememberVedoraveChunk(plugin));
}

CMouseEventResult KeyFrameHandlerView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!takesPoint(where))
        return VSTGUI::kMouseEventNotHandled;
    currentStep = stepAt(where);
    moveMode = false;
    KeyFrameStep& step = handler->steps[currentStep];
    if (buttons & (VSTGUI::kRButton | VSTGUI::kDoubleClick)) {
        // Nothing to remove, so the press is taken without leaving an empty undo entry.
        if (!step.key)
            return VSTGUI::kMouseEventHandled;
        pushSnapshot();
        // The lane recomputes the step's value; clearing it here would show the morph a 0.
        step.key = false;
        handler->deleteIfOnlyOneKey();
    } else {
        pushSnapshot();
        // A new key starts at 0.5; an existing key keeps its value when pressed.
        if (!step.key) {
            step.key = true;
            step.value = 0.5f;
        }
        moveMode = !(buttons & VSTGUI::kShift);
        pressY = static_cast<int>(where.y);
        dragging = true;
        if (listener)
            listener->controlBeginEdit(this);
    }
    handler->calculateValues();
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KeyFrameHandlerView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!dragging || !handler)
        return VSTGUI::kMouseEventHandled;
    if (moveMode) {
        if (size.pointInsideWithEdges(where)) {
            const int target = stepAt(where);
            KeyFrameStep& from = handler->steps[currentStep];
            KeyFrameStep& to = handler->steps[target];
            // Another key stops the dragged one until the pointer reaches a free step beyond it.
            if (target != currentStep && !to.key) {
                // The value must be copied before the recalculation below, which may overwrite the
                // old step once it is no longer a key. Moving currentStep along makes the next
                // move start from the new place.
                to.value = from.value;
                to.key = true;
                from.key = false;
                currentStep = target;
            }
        }
    } else {
        // The value follows from the distance to the press, not from the step's earlier value: at
        // the press height d is 80 and the value 0.5, 40 pixels higher d is 40 and the value 0.75.
        // Outside the band the last value stays.
        const long d = where.y + kValueBand - pressY;
        if (d >= 0 && d <= 2 * kValueBand) {
            KeyFrameStep& step = handler->steps[currentStep];
            step.value = 1.0f - kValuePerPixel * static_cast<float>(d);
            step.key = true;
        }
    }
    handler->calculateValues();
    setDirty(true);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult KeyFrameHandlerView::onMouseUp(CPoint& where, const long& buttons)
{
    if (listener)
        listener->controlEndEdit(this);
    dragging = false;
    return VSTGUI::kMouseEventHandled;
}

bool KeyFrameHandlerView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isVisible() || !handler)
        return false;
    if (size.pointInsideWithEdges(where)) {
        KeyFrameStep& step = handler->steps[stepAt(where)];
        const float v = step.value + kWheelStep * distance;
        // Written so that NaN ends as 0, like negative results; 0.98 plus one wheel step of 0.05
        // is held at 1.
        step.value = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        step.key = true;
        handler->calculateValues();
    }
    setDirty(true);
    return true;
}

void KeyFrameHandlerView::update(CDrawContext* context)
{
    // The flag is cleared only when the view is visible, so a change made while it is hidden still
    // causes a redraw at the first poll after it is shown.
    if (handler && isVisible() && handler->changed) {
        setDirty(true);
        handler->changed = false;
    }
}

/*
 * Shows the program slots as a scrolling list in which a click picks a slot, a drag moves one to
 * another place, and a preset dropped from the result list is loaded into the slot under the
 * mouse. The scroll position is kept as a fraction in scrollPos, and the conversion methods
 * translate between it, rows and slots. onMouseDown only records the press, onMouseMoved turns it
 * into a drag, and onMouseUp decides what happened. While a drag is on, update scrolls the list at
 * its upper and lower ends.
 */
#include "OTLib/views/OTPrgChangeList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "OTLib/gui/OTColorFunctions.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetNames.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTViewDrawing.h"
#include "OTLib/views/OTViewInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/VSTGUIDefs.h"

namespace {
constexpr float kRowLift = 1e-3f;
}

OTPrgChangeList::OTPrgChangeList(const CRect& r, CControlListener* l, int tag, OTFrame* frame, OTPresetStorage* s,
                                 OTPresetBrowserView* b)
    : OTControl(r, l, tag, frame), storage(s), browser(b)
{
}

// Falls back to 14 without a browser or a positive height there, so the divisions by it never meet
// zero.
int OTPrgChangeList::rowHeight() const { return browser && browser->rowHeight > 0 ? browser->rowHeight : 14; }

int OTPrgChangeList::visibleRows() const { return static_cast<int>(size.height()) / rowHeight(); }

// Counts rows on the screen from the control's top, without the scroll position; onMouseDown adds
// firstVisible to get the slot.
int OTPrgChangeList::ypixtoindex(int y) const { return (y - static_cast<int>(size.top)) / rowHeight(); }

// Turns a scroll position into the first row shown: with a span of 100, 0.25 gives row 25 and 1
// gives row 100, the cap that also absorbs the lift. If all slots fit, the answer is 0.
int OTPrgChangeList::relToAbs(float position) const
{
    const int span = kSlots - visibleRows();
    // A position stored as row / span comes back a hair below the row in float; the small
    // lift keeps the round trip on the row, so that stepping by one row never sticks.
    return span > 0 ? std::min(span, static_cast<int>(static_cast<float>(span) * position + kRowLift)) : 0;
}

float OTPrgChangeList::scrollRange() const
{
    return static_cast<float>(kSlots) - static_cast<float>(size.height() / rowHeight());
}

float OTPrgChangeList::absToRel(int row) const
{
    const float span = scrollRange();
    return span > 0.0f ? static_cast<float>(row) / span : 0.0f;
}

long OTPrgChangeList::getVirtualHeight() { return static_cast<long>(kSlots) * rowHeight(); }

// Returns the slot at a height in the frame, or -1 above the list and past the last slot. The
// control's lower edge is not tested, so a point below it still yields a slot while there are any
// left.
int OTPrgChangeList::slotAt(long y) const
{
    const long d = y - static_cast<long>(size.top);
    // Must come before the division, which rounds toward zero: 5 pixels above the list would
    // otherwise give row 0.
    if (d < 0)
        return -1;
    const long k = d / rowHeight();
    const long slot = firstVisible() + k;
    return k < kSlots && slot < kSlots ? static_cast<int>(slot) : -1;
}

void OTPrgChangeList::draw(CDrawContext* context)
{
    if (!isVisible() || !context || !storage) {
        setDirty(false);
        return;
    }
    const int h = rowHeight();
    context->setFont(VSTGUI::kSystemFont, 12);
    context->setFontColor(VSTGUI::kWhiteCColor);
    context->setFrameColor(VSTGUI::MakeCColor(127, 127, 127, 255));
    const int first = firstVisible();
    for (int slot = first; slot < kSlots; ++slot) {
        const CRect row(size.left, size.top + 1 + (slot - first) * h, size.right, size.top + 1 + (slot - first + 1) * h);
        // Only whole rows are drawn; the first one that would cross the lower edge ends the list.
        if (row.bottom > size.bottom)
            break;
        // Goes by the slot number and not the place on the screen, so the stripes move with the
        // slots when the list scrolls.
        if (slot % 2 == 0 && stripeBitmap)
            drawContinues(context, stripeBitmap, CRect(row.left + 3, row.top, row.right, row.bottom));
        if (slot == highlightRow && selectionBitmapLeft && selectionBitmapMiddle && selectionBitmapRight)
            drawLeftMiddleRight(context, selectionBitmapLeft, selectionBitmapMiddle, selectionBitmapRight, row);
        if (slot == dropTargetRow) {
            context->setFrameColor(VSTGUI::MakeCColor(255, 0, 0, 255));
            CRect frameRect = row;
            context->drawRect(frameRect.offset(-2, -1));
        }
        char number[16];
        std::snprintf(number, sizeof(number), "%d", slot + 1);
        const CRect text(row.left + 4, row.top + 2, row.right, row.bottom + 2);
        if (!numberFont)
            context->setFont(VSTGUI::kSystemFont, 12);
        OTDrawClippedText(context, text, number, numberFont);
        const std::string name = OTPresetDisplayName(storage->programList.slots[slot].name);
        CRect nameRect = text;
        nameRect.offset(24, 0);
        if (!pictureFont)
            context->setFont(VSTGUI::kSystemFont, 12);
        OTDrawClippedText(context, nameRect, name.c_str(), pictureFont, true);
    }
    setDirty(false);
}

CMouseEventResult OTPrgChangeList::onMouseDown(CPoint& where, const long&)
{
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    pressedRow = ypixtoindex(static_cast<int>(where.y));
    pressedSlot = firstVisible() + pressedRow;
    mouseDownPoint = where;
    dragState = 0;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTPrgChangeList::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !(buttons & viewinput::kAnyButton))
        return VSTGUI::kMouseEventNotHandled;
    // Any movement away from the press point starts a drag; there is no minimum distance.
    if (where.x != mouseDownPoint.x || where.y != mouseDownPoint.y) {
        dragSource = pressedSlot;
        dragState = 2;
    }
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTPrgChangeList::onMouseUp(CPoint& where, const long&)
{
    const bool inside = size.pointInsideWithEdges(where);
    const bool reset = (!inside || dragSource < 0) && pressedSlot < 0;
    if (!reset && storage && where.x >= size.left && where.x <= size.right) {
        const int target = slotAt(static_cast<long>(where.y));
        if (target >= 0) {
            // Tested before the drag, so a press that wandered a little but ended on its own slot
            // still counts as a click. The value is set before the listener is called, so that the
            // listener finds the new slot in the control.
            if (target == pressedSlot) {
                setValue(static_cast<float>(target));
                if (listener)
                    listener->valueChanged(this);
            } else if (dragSource >= 0) {
                storage->programList.move(dragSource, target);
            }
        }
    }
    setDirty(true);
    // Ends the drag; left set, it would keep update scrolling and redrawing.
    dragSource = -1;
    dropTargetRow = -1;
    return VSTGUI::kMouseEventHandled;
}

bool OTPrgChangeList::onWheel(const CPoint&, const float& distance, const long& buttons)
{
    if (!isVisible())
        return false;
    const float s = (buttons & VSTGUI::kShift) ? distance * 20.0f : distance;
    // A positive distance scrolls toward the first slot. From row 10 a distance of 1 leads to row
    // 9, and with shift held to -10, which becomes the top of the list. Fractions are cut off, so
    // 0.5 moves nothing.
    const int n = firstVisible() - static_cast<int>(s);
    const float range = scrollRange();
    if (n < 0 || range <= 0.0f)
        scrollPos = 0.0f;
    else
        scrollPos = static_cast<float>(n) <= range ? static_cast<float>(n) / range : 1.0f;
    scrollPos = std::min(scrollPos, 1.0f);
    setDirty(true);
    return true;
}

void OTPrgChangeList::update(CDrawContext* context)
{
    OTControl::update(context);
    // Scrolling is needed for two kinds of drag: a preset coming from the result list, and a slot
    // of this list.
    const bool presetDragged = browser && browser->resultList && browser->resultList->draggedPreset >= 0;
    if (!presetDragged && dragSource == -1)
        return;
    CPoint where;
    if (!otFrame || !otFrame->getCurrentMouseLocation(where) || !size.pointInsideWithEdges(where)) {
        setDirty(true);
        return;
    }
    int first = firstVisible();
    if (first < kSlots) {
        const int h = rowHeight();
        const int k = static_cast<int>(where.y - size.top) / h;
        if (k >= 0 && first + k < kSlots) {
            // Scrolls by one row per call when the mouse is on the last whole row or below it, or
            // on the first. With rows of 14 in a height of 140, row 9 gives 154 > 140 and scrolls,
            // while row 8 gives 140 and does not. Going above the first slot is caught by the
            // clamp below.
            if (size.top + (k + 2) * h > size.bottom)
                ++first;
            else if (k == 0)
                --first;
        }
    }
    const float range = scrollRange();
    scrollPos = range > 0.0f ? std::clamp(static_cast<float>(first) / range, 0.0f, 1.0f) : 0.0f;
    setDirty(true);
}

// Handles the "drop" message. The message brings no position, so the slot is found from the
// current mouse location, and the preset is the one the result list reports as dragged. The return
// value is 1 in every case and does not tell whether a preset was loaded.
long OTPrgChangeList::notify(CView*, const char* message)
{
    if (!message || std::strcmp(message, "drop") != 0 || !isVisible() || !storage)
        return 1;
    CPoint where;
    if (!otFrame || !otFrame->getCurrentMouseLocation(where))
        return 1;
    if (firstVisible() > kSlots - 1 || where.x < size.left || where.x > size.right)
        return 1;
    const int slot = slotAt(static_cast<long>(where.y));
    if (slot < 0)
        return 1;
    const int preset = browser && browser->resultList ? browser->resultList->draggedPreset : -1;
    if (preset >= 0)
        OTLoadPresetIntoSlot(*storage, static_cast<std::uint32_t>(preset), slot);
    setDirty(true);
    dropTargetRow = -1;
    return 1;
}

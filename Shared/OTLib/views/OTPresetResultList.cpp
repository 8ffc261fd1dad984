/*
 * Draws, scrolls and sorts the browser's result and turns clicks into picks. The storage's
 * resultIndices maps a list position to a preset index, and selectedResult is such a position, not
 * a preset; code that reorders the list therefore remembers the preset and looks up its new
 * position. scrollPos runs from 0 to 1, and firstVisible turns it into the row from which drawing,
 * hit testing and the wheel start. A single click is decided in onMouseUp, since only then is it
 * known that no drag began.
 */
#include "OTLib/views/OTPresetResultList.h"

#include <algorithm>
#include <cmath>

#include "OTLib/gui/OTColorFunctions.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetNames.h"
#include "OTLib/views/OTViewDrawing.h"
#include "OTLib/views/OTViewInput.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/VSTGUIDefs.h"

OTPresetResultList::OTPresetResultList(const CRect& r, CControlListener* l, int tag, OTFrame* frame,
                                       OTPresetStorage* s, OTPresetBrowserView* b)
    : OTControl(r, l, tag, frame), storage(s), browser(b)
{
}

// The fallback to 14 also covers a height of zero or less, so divisions by the row height cannot
// divide by zero.
int OTPresetResultList::rowHeight() const { return browser && browser->rowHeight > 0 ? browser->rowHeight : 14; }

int OTPresetResultList::entryCount() const { return storage ? static_cast<int>(storage->resultIndices.size()) : 0; }

// scrollPos covers only the rows that do not fit. With 100 entries, a height of 280 and 14-pixel
// rows, 20 rows fit and the span is 80, so 0.5 gives row 40 and 1.0 gives row 80, which shows the
// last entry at the bottom.
int OTPresetResultList::firstVisible() const
{
    const int n = entryCount();
    const int rows = static_cast<int>(size.height()) / rowHeight();
    // Lifted a little so that a position stored as row / span reads back as that row.
    const int span = std::max(0, n - rows);
    return std::min(span, static_cast<int>(static_cast<float>(span) * scrollPos + 1e-3f));
}

// Counts from the top of the view, not of the list, so the caller adds firstVisible. With 14-pixel
// rows, 30 pixels below the top is row 2.
int OTPresetResultList::ypixtoindex(int y) const { return (y - static_cast<int>(size.top)) / rowHeight(); }

// Turns a scroll position into a first row: with a span of 80, 0.25 gives 20. A list that fits the
// view gives 0.
unsigned OTPresetResultList::relToAbs(float rel) const
{
    const int span = entryCount() - static_cast<int>(size.height()) / rowHeight();
    return span > 0 ? static_cast<unsigned>(static_cast<float>(span) * rel) : 0u;
}

// The way back from a row to a scroll position: row 20 of a span of 80 gives 0.25.
float OTPresetResultList::absToRel(int row) const
{
    const float span = static_cast<float>(entryCount()) - static_cast<float>(size.height() / rowHeight());
    return span > 0.0f ? static_cast<float>(row) / span : 0.0f;
}

// The result is negative when the selection lies above the view: entry 5 with row 40 on top gives
// -35. That is why "no selection" needs a value as far off as kNoSelection.
int OTPresetResultList::getSelectedPresetPosition() const
{
    const int n = entryCount();
    if (n == 0 || !storage || storage->selectedResult < 0 || storage->selectedResult >= n)
        return kNoSelection;
    return storage->selectedResult - firstVisible();
}

long OTPresetResultList::getVirtualHeight() { return static_cast<long>(entryCount()) * rowHeight(); }

std::int64_t OTPresetResultList::selectedPreset() const
{
    if (!storage || storage->selectedResult < 0 || storage->selectedResult >= entryCount())
        return -1;
    return storage->resultIndices[static_cast<std::size_t>(storage->selectedResult)];
}

// Looks the preset up by its index, because its position changes with every sort or filter. A
// preset that is no longer in the result clears the selection; a negative argument leaves it
// alone.
void OTPresetResultList::reselect(std::int64_t preset)
{
    if (preset < 0)
        return;
    storage->selectedResult = -1;
    const auto& r = storage->resultIndices;
    const auto it = std::find(r.begin(), r.end(), static_cast<std::uint32_t>(preset));
    if (it != r.end())
        storage->selectedResult = static_cast<std::int32_t>(it - r.begin());
}

void OTPresetResultList::setResult(const std::vector<std::uint32_t>* indices)
{
    if (!storage)
        return;
    g_presetStorage = storage;
    // Read before the indices are replaced, since selectedResult means something only together
    // with the old list.
    const std::int64_t kept = selectedPreset();
    if (!indices) {
        storage->resultIndices.resize(storage->descriptionCount);
        // Without a filter the result is every preset index from 0 up.
        for (std::uint32_t k = 0; k < storage->descriptionCount; ++k)
            storage->resultIndices[k] = k;
    } else if (indices != &storage->resultIndices) {
        storage->resultIndices = *indices;
    }
    scrollPos = 0.0f;
    // keepSelection is false because selectedResult still counts in the old list and would name a
    // wrong preset here; reselect puts it right below.
    sortList(ascending, false);
    storage->resultChanged = true;
    reselect(kept);
    setDirty(true);
}

// Sorts by the browser's column, or by name without a browser; a column other than 0 to 2 keeps
// the present order. The direction is used for this call only and is not stored in ascending.
void OTPresetResultList::sortList(bool up, bool keepSelection)
{
    if (!storage)
        return;
    g_presetStorage = storage;
    const std::int64_t kept = keepSelection ? selectedPreset() : -1;
    bool (*compare)(std::uint32_t, std::uint32_t) = nullptr;
    switch (browser ? browser->sortColumn : 0) {
    case 0:
        compare = up ? sortAlphaUp : sortAlphaDown;
        break;
    case 1:
        compare = up ? sortAuthorUp : sortAuthorDown;
        break;
    case 2:
        compare = up ? sortRatingUp : sortRatingDown;
        break;
    default:
        break;
    }
    if (compare)
        std::sort(storage->resultIndices.begin(), storage->resultIndices.end(), compare);
    if (keepSelection)
        reselect(kept);
    scrollToSelection();
}

void OTPresetResultList::scrollselectedToMiddle() { scrollToSelection(); }

// Puts the selection 20 rows below the top where the list allows it. With 100 entries, 40 visible
// rows and entry 50 selected, the position is (50 - 20) / 60 = 0.5, so row 30 comes first. Entry
// 10 would give a negative position, which is clamped to 0. Lists under 36 entries keep their
// position, and this test also ends the call when there is no storage.
void OTPresetResultList::scrollToSelection()
{
    const int n = entryCount();
    if (n < 36 || storage->selectedResult < 0)
        return;
    const int a = storage->selectedResult < n ? storage->selectedResult - 20 : 0;
    const float span = static_cast<float>(n) - static_cast<float>(size.height() / rowHeight());
    scrollPos = span > 0.0f ? std::max(std::min(static_cast<float>(a) / span, 1.0f), 0.0f) : 0.0f;
    setDirty(true);
}

void OTPresetResultList::draw(CDrawContext* context)
{
    if (!isVisible() || !context || !storage) {
        setDirty(false);
        return;
    }
    const int h = rowHeight();
    const int n = entryCount();
    const int rows = static_cast<int>(size.height()) / h;
    const int first = firstVisible();
    if (!pictureFont)
        context->setFont(VSTGUI::kSystemFont, h - 2);
    context->setFontColor(VSTGUI::kWhiteCColor);

    // The stripe follows the entry's number, not its place on screen, so stripes move along with
    // their rows while scrolling. Only rows that fit completely get one.
    for (int k = 0; k < rows && size.top + (k + 1) * h <= size.bottom; ++k)
        if ((first + k) % 2 == 0 && stripeBitmap)
            drawContinues(context, stripeBitmap,
                          CRect(size.left + 2, size.top + k * h, size.right, size.top + (k + 1) * h));

    for (int i = first; i < n; ++i) {
        const CRect row(size.left, size.top + (i - first) * h, size.right, size.top + (i - first + 1) * h);
        if (rowDrawCallback) {
            // Bit 2 is set for the last entry and also once no further full row fits below this
            // one.
            int flags = (i == first ? 1 : 0) | (i == n - 1 || row.bottom + h > size.bottom ? 2 : 0);
            rowDrawCallback(context, row, "empty", i, &flags, rowDrawUserData);
            continue;
        }
        if (row.bottom > size.bottom)
            break;
        const std::uint32_t preset = storage->resultIndices[static_cast<std::size_t>(i)];
        // An index beyond the descriptions leaves its row blank instead of reading past them.
        if (preset >= storage->descriptionCount)
            continue;
        const OTPresetDescription& d = storage->descriptions[preset];
        if (i == storage->selectedResult && selectionBitmapLeft)
            drawLeftMiddleRight(context, selectionBitmapLeft, selectionBitmapMiddle, selectionBitmapRight, row);
        const std::string name = OTPresetDisplayName(d.name);
        OTDrawClippedText(context, CRect(row.left + 4, row.top + 1, row.left + 124, row.bottom + 1), name.c_str(),
                          pictureFont);
        OTDrawClippedText(context, CRect(row.left + 124, row.top + 1, row.left + 198, row.bottom + 1),
                          d.author.substr(0, 127).c_str(), pictureFont);
        // The bitmap holds one picture per rating, stacked at the row height: with 14-pixel rows,
        // rating 3 starts 42 pixels down.
        if (ratingBitmap)
            ratingBitmap->draw(context, CRect(row.left + 198, row.top + 1, row.left + 258, row.bottom + 1),
                               CPoint(0, static_cast<double>(h) * d.rating));
    }
    setDirty(false);
}

// Only remembers what was pressed, because the press may turn into a drag; onMouseUp makes the
// pick. The exception is a double click in list style 1, which picks at once and hides the
// browser. Its return value asks for no move or up events, so the pick is not reported twice.
CMouseEventResult OTPresetResultList::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled() || !storage)
        return VSTGUI::kMouseEventNotHandled;
    pressedRow = static_cast<std::uint32_t>(std::max(0, ypixtoindex(static_cast<int>(where.y))));
    const int n = entryCount();
    const int at = firstVisible() + static_cast<int>(pressedRow);
    if ((buttons & VSTGUI::kDoubleClick) && browser && browser->listStyle == 1) {
        if (at < n) {
            setValue(static_cast<float>(storage->resultIndices[static_cast<std::size_t>(at)]));
            storage->selectedResult = at;
            if (listener)
                listener->valueChanged(this);
            browser->setVisible(false);
        }
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (at < n)
        pressedPreset = static_cast<std::int32_t>(storage->resultIndices[static_cast<std::size_t>(at)]);
    mouseDownPoint = where;
    dragState = 0;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTPresetResultList::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || !(buttons & viewinput::kAnyButton))
        return VSTGUI::kMouseEventNotHandled;
    // Moves of less than 4 pixels in both directions still count as a click.
    if (std::fabs(where.x - mouseDownPoint.x) < 4 && std::fabs(where.y - mouseDownPoint.y) < 4)
        return VSTGUI::kMouseEventHandled;
    draggedPreset = pressedPreset;
    // The state lasts until the button is released, so moving back to the start does not turn the
    // drag into a click again.
    dragState = 2;
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTPresetResultList::onMouseUp(CPoint& where, const long& buttons)
{
    const bool inside = size.pointInsideWithEdges(where);
    // A drag counts as a drop only when it ends outside the list. draggedPreset is still set
    // during notify and is cleared at the end.
    if (!inside && draggedPreset >= 0 && dragState == 2 && browser) {
        if (browser->prgChangeList)
            browser->prgChangeList->notify(this, "drop");
        if (browser->dragLabel)
            browser->dragLabel->setVisible(false);
        browser->setDirty(true);
    }
    const int n = entryCount();
    if (isVisible() && inside && getMouseEnabled() && dragState == 0 && n > 0) {
        const int h = rowHeight();
        const long d = static_cast<long>(where.y - size.top);
        long r = d / h;
        if (r > 0 && d % h == 0)
            --r;  // a boundary belongs to the upper row
        const int at = firstVisible() + static_cast<int>(r);
        if (d >= 0 && r < n && at < n) {
            const std::uint32_t preset = storage->resultIndices[static_cast<std::size_t>(at)];
            setValue(static_cast<float>(preset));
            storage->selectedResult = at;
            // The selection follows the release, but the listener hears of it only when press and
            // release hit the same preset.
            if (static_cast<std::int32_t>(preset) == pressedPreset && listener)
                listener->valueChanged(this);
            setDirty(true);
        }
    }
    draggedPreset = -1;
    pressedPreset = -1;
    dragState = 0;
    return VSTGUI::kMouseEventHandled;
}

// Returns false when the whole list fits, leaving the event unhandled. Otherwise a positive
// distance moves up by whole rows, and Shift makes it 20 times as far. From row 40 with a span of
// 80, a distance of 3 leads to row 37, stored as 37 / 80.
bool OTPresetResultList::onWheel(const CPoint&, const float& distance, const long& buttons)
{
    const int n = entryCount();
    const int h = rowHeight();
    if (!isVisible() || static_cast<float>(size.height()) / static_cast<float>(h) > static_cast<float>(n))
        return false;
    const float step = (buttons & VSTGUI::kShift) ? distance * 20.0f : distance;
    const int next = firstVisible() - static_cast<int>(step);
    const float span = static_cast<float>(n) - static_cast<float>(size.height() / h);
    if (next < 0 || span <= 0.0f)
        scrollPos = 0.0f;
    else
        scrollPos = span >= static_cast<float>(next) ? static_cast<float>(next) / span : 1.0f;
    scrollPos = std::min(scrollPos, 1.0f);
    setDirty(true);
    return true;
}

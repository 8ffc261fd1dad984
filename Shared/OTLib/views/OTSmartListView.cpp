/*
 * Lists tags, authors or folders in columns and turns clicks into a preset selection for the
 * browser's result list. setupTagMap builds the rows from the storage, a click changes either the
 * storage's tag flags or the control value with selectedName, and setResult or applyFilter then
 * passes on the matching presets. The selected tags live in the storage, not in the view. The two
 * functions hand over to each other by listMode, each for the modes it does not serve itself, so
 * they cannot loop.
 */
#include "OTLib/views/OTSmartListView.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "OTLib/gui/OTColorFunctions.h"
#include "vstgui/CBitmap.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTViewDrawing.h"

OTSmartListView::OTSmartListView(const CRect& r, CControlListener* l, int tag, OTFrame* frame, OTPresetStorage* s,
                                 OTPresetBrowserView* b)
    : OTControl(r, l, tag, frame), storage(s), browser(b)
{
    // listMode is still 0 here, so this fills in the tags; after a change of mode or of the
    // storage's lists, setupTagMap has to run again.
    setupTagMap();
}

int OTSmartListView::rowHeight() const { return browser && browser->rowHeight > 0 ? browser->rowHeight : 14; }

int OTSmartListView::rowsPerColumn() const
{
    // A view lower than one row still shows one row per column.
    return std::max(1, static_cast<int>(size.height()) / rowHeight());
}

int OTSmartListView::columns() const
{
    const int p = rowsPerColumn();
    const int n = static_cast<int>(entries.size());
    // Rounds up: 25 entries at 10 rows per column give (25 + 9) / 10 = 3 columns. The minimum of 1
    // covers an empty list and keeps columnWidth from dividing by zero.
    return std::max(1, (n + p - 1) / p);
}

int OTSmartListView::columnWidth() const { return static_cast<int>(size.width()) / columns(); }

CRect OTSmartListView::entryRect(std::size_t i) const
{
    // Entries run down a column before moving to the next: with 10 rows per column, entry 13 lands
    // in column 1, row 3.
    const int p = rowsPerColumn();
    const int w = columnWidth();
    const int h = rowHeight();
    const double left = size.left + static_cast<double>(static_cast<int>(i) / p) * w;
    const double top = size.top + static_cast<double>(static_cast<int>(i) % p) * h;
    return CRect(left, top, left + w, top + h);
}

void OTSmartListView::setupTagMap()
{
    entries.clear();
    if (!storage)
        return;
    if (listMode == 0 || listMode == 1) {
        const auto& list = listMode == 0 ? storage->tagList : storage->authorList;
        const std::uint32_t count = listMode == 0 ? storage->tagCount : storage->authorCount;
        for (std::uint32_t k = 0; k < count && k < list.size(); ++k) {
            OTTagInfo info;
            info.name = list[k].name;
            // Tag counts stay 0 until applyFilter works them out.
            info.count = listMode == 0 ? 0 : list[k].presets.size();
            // Sorting below moves the rows, so index keeps the way back to the storage's own
            // order.
            info.index = k;
            entries.push_back(info);
        }
        std::sort(entries.begin(), entries.end(), MyTagDataSortalpha);
    } else if (listMode == 2) {
        // The map merges equal folder names and yields them in sorted order, so this mode needs no
        // sort.
        std::map<std::string, std::uint32_t> folders;
        for (std::uint32_t k = 0; k < storage->descriptionCount; ++k)
            ++folders[storage->descriptions[k].folder];
        for (const auto& [name, count] : folders) {
            OTTagInfo info;
            info.name = name;
            info.count = count;
            entries.push_back(info);
        }
    }
}

void OTSmartListView::setResult(const std::vector<std::string>* names)
{
    OTPresetResultList* result = browser ? browser->resultList : nullptr;
    if (!names && storage) {
        const float v = getValue();
        // A value of -1 means no choice. With no entries the upper bound is -1 as well, so nothing
        // can count as chosen.
        const bool chosen = v >= 0.0f && v <= static_cast<float>(entries.size()) - 1.0f;
        if (listMode == 0) {
            applyFilter();
        } else if (listMode == 1) {
            if (chosen) {
                // The author is looked up by name because the row number refers to the sorted
                // entries, not to authorList.
                for (std::uint32_t k = 0; k < storage->authorCount; ++k)
                    if (storage->authorList[k].name == selectedName) {
                        if (result)
                            result->setResult(&storage->authorList[k].presets);
                        break;
                    }
            } else if (result) {
                result->setResult(nullptr);
            }
        } else if (listMode == 2) {
            std::vector<std::uint32_t> presets;
            // With no folder chosen every preset is listed, and the placeholder name keeps draw
            // from lighting the previous folder.
            if (!chosen)
                selectedName = "nOtHing";
            for (std::uint32_t k = 0; k < storage->descriptionCount; ++k)
                if (!chosen || storage->descriptions[k].folder == selectedName)
                    presets.push_back(k);
            if (result)
                result->setResult(&presets);
        }
    }
    setDirty(true);
    if (result)
        result->setDirty(true);
}

void OTSmartListView::applyFilter()
{
    if (listMode != 0) {
        setResult(nullptr);
        return;
    }
    if (!storage)
        return;
    std::vector<std::uint32_t> result;
    bool any = false;
    for (std::uint32_t k = 0; k < storage->tagCount; ++k) {
        OTTagListEntry& tag = storage->tagList[k];
        if (!tag.selected)
            continue;
        // A selected tag without presets would empty the whole intersection, so it is deselected
        // and skipped.
        if (tag.presets.empty()) {
            tag.selected = false;
            continue;
        }
        // The first selected tag seeds the result and each further one narrows it: {1, 4, 7} with
        // {4, 7, 9} leaves {4, 7}.
        if (!any) {
            result = tag.presets;
            any = true;
        } else {
            std::vector<std::uint32_t> both;
            resultInBoth(result, tag.presets, both);
            result.swap(both);
        }
    }
    // Counts are rebuilt from the filtered presets, so each tag shows how many of the current
    // result carry it.
    for (OTTagInfo& e : entries)
        e.count = 0;
    OTPresetResultList* list = browser ? browser->resultList : nullptr;
    if (any) {
        for (std::uint32_t p : result) {
            if (p >= storage->descriptionCount)
                continue;
            const OTPresetDescription& d = storage->descriptions[p];
            raiseCount(entries, d.tag1, d.tag2, d.tag3, d.tag4);
        }
        if (list)
            list->setResult(&result);
    } else {
        // With no tag selected, each row shows its tag's full number of presets.
        for (OTTagInfo& e : entries)
            if (e.index < storage->tagCount)
                e.count = storage->tagList[e.index].presets.size();
        if (list)
            list->setResult(nullptr);
    }
    setDirty(true);
    if (list)
        list->setDirty(true);
}

void OTSmartListView::draw(CDrawContext* context)
{
    if (!isVisible() || !context) {
        setDirty(false);
        return;
    }
    const int h = rowHeight();
    const int p = rowsPerColumn();
    const int c = columns();
    const int w = columnWidth();
    // Stripes go on every second row, and only where a whole row fits above the bottom edge.
    if (h <= size.height() && stripeBitmap)
        for (int r = 0; r < p && size.top + (r + 1) * h <= size.bottom; ++r)
            if (r % 2 == 0)
                drawContinues(context, stripeBitmap,
                              CRect(size.left + 1, size.top + r * h, size.right - 1, size.top + (r + 1) * h));
    if (!pictureFont) {
        context->setFont(font ? font : VSTGUI::kSystemFont, fontSize);
        context->setFontColor(textColor);
    }
    // A tile of height 0 would never advance the loop below, hence the check.
    if (columnSeparatorBitmap && columnSeparatorBitmap->getHeight() > 0) {
        const int tile = static_cast<int>(columnSeparatorBitmap->getHeight());
        const int sw = static_cast<int>(columnSeparatorBitmap->getWidth());
        for (int k = 1; k < c; ++k) {
            const double x = size.left + k * w - (browser && browser->listStyle != 0 ? 0 : 4);
            const double end = size.bottom - 2;
            for (double y = size.top; y < end; y += tile)
                columnSeparatorBitmap->draw(context, CRect(x, y, x + sw, std::min(y + tile, end)));
        }
    }
    const int textOffset = browser ? browser->textOffset : 0;
    const float v = getValue();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OTTagInfo& e = entries[i];
        bool lit = static_cast<float>(i) == v;
        // Several tags can be lit at once through their flags in the storage; the other modes go
        // by the chosen name.
        if (listMode == 0)
            lit = lit || (storage && e.index < storage->tagCount && storage->tagList[e.index].selected);
        else
            lit = lit || e.name == selectedName;
        const CRect row = entryRect(i);
        if (lit && selectionBitmapLeft && selectionBitmapMiddle && selectionBitmapRight)
            drawLeftMiddleRight(context, selectionBitmapLeft, selectionBitmapMiddle, selectionBitmapRight,
                                CRect(row.left + 1, row.top, row.right, row.bottom));
        char text[160];
        // The name is cut at 127 bytes, so that with the bracketed count the text always fits the
        // buffer.
        std::snprintf(text, sizeof(text), "%.127s(%d)", e.name.c_str(), static_cast<int>(e.count));
        OTDrawClippedText(context,
                          CRect(row.left + 4, row.top + textOffset + 1, row.right, row.bottom + textOffset), text,
                          pictureFont, false, pictureFont && e.count == 0 ? 125 : 255);
    }
    setDirty(false);
}

CMouseEventResult OTSmartListView::onMouseDown(CPoint& where, const long&)
{
    if (!isVisible() || entries.empty())
        return VSTGUI::kMouseEventNotHandled;
    std::size_t hit = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entryRect(i).pointInsideWithEdges(where)) {
            // Neighbouring rows share an edge; the first match wins, so a click there goes to the
            // earlier entry.
            hit = i;
            break;
        }
    if (hit == entries.size())
        return VSTGUI::kMouseEventNotHandled;
    if (listMode == 1 || listMode == 2) {
        // Clicking the chosen row again takes the choice back.
        setValue(getValue() == static_cast<float>(hit) ? -1.0f : static_cast<float>(hit));
        selectedName = getValue() == -1.0f ? "NoThInG" : entries[hit].name;
        setResult(nullptr);
    } else if (listMode == 0) {
        // A tag with count 0 has no presets within the current result, so a click does not toggle
        // it.
        if (entries[hit].count != 0 && storage && entries[hit].index < storage->tagCount)
            storage->tagList[entries[hit].index].selected = !storage->tagList[entries[hit].index].selected;
        applyFilter();
    }
    if (otFrame && browser)
        otFrame->invalidRect(browser->getViewSize());
    return VSTGUI::kMouseEventHandled;
}

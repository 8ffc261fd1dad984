/*
 * Builds a preset browser panel from child views and acts as their listener, so their events
 * arrive in valueChanged and are dispatched there by tag. The children work on one shared
 * OTPresetStorage, which holds the descriptions, the filter selections, the result indices and the
 * MIDI program list. A pick in the result list is stored in pickedPreset and passed on to this
 * view's own listener. Program lists are loaded, saved or filled from the current results, while
 * update moves a label with the mouse during a drag and marks the row under it. Child pointers can
 * be null, so the methods test them before use.
 */
#include "OTLib/views/OTPresetBrowserView.h"

#include <cstring>
#include <string>
#include <tuple>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetDescriptionScreen.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "OTLib/views/OTSmartListView.h"

// Returns false, with the slot untouched, for an index out of range, a path that cannot be built
// or a file that does not load. On success the buffer is handed over to the slot rather than
// copied.
bool OTLoadPresetIntoSlot(OTPresetStorage& storage, std::uint32_t preset, int slot)
{
    if (preset >= storage.descriptionCount || slot < 0 || slot >= OTMidiPrgList::kSlots)
        return false;
    OTPresetDescription& d = storage.descriptions[preset];
    char path[OTPresetDescription::kPathCapacity] = {0};
    if (!d.getFinalPath(path, storage.presetExtension.c_str()))
        return false;
    // The chunk loader takes the file's words before it checks the type: load into a scratch
    // chunk so that a refused file never replaces what the slot held.
    OTChunk scratch;
    if (!scratch.LoadFromFile(path, false))
        return false;
    // Read before takeBuffer, while scratch still holds the buffer they describe.
    const unsigned int words = scratch.getBufferWords();
    const bool borrowed = scratch.isBorrowed();
    unsigned int* data = scratch.takeBuffer();
    OTMidiPrgList::Slot& target = storage.programList.slots[slot];
    target.chunk.setBuffer(data, data ? words : 0, borrowed);
    // Rewinds the chunk so that the next reader starts at its first word.
    target.chunk.position = 0;
    target.chunk.measureOnly = false;
    target.name = d.name;
    return true;
}

OTPresetBrowserView::OTPresetBrowserView(const CRect& r, CControlListener* l, int tag, OTFrame* frame,
                                         OTPresetStorage* s, bool withChildren)
    : OTViewContainer(r, l, tag, frame), storage(s)
{
    // Without children the view is an empty container around the storage.
    if (!withChildren)
        return;
    setStyle(kStyleFill);
    const int w = static_cast<int>(size.width());
    const int h = static_cast<int>(size.height());
    // The top 20 pixels are for the buttons, the left half for the results and the right half for
    // two stacked panes. For 800 by 420, q and m are both 200: the upper pane runs from y 20 to
    // 210 and the cloud from 210 to 410.
    const int q = w / 4;
    const int m = (h - 20) / 2;

    resultList = new OTPresetResultList(CRect(0, 0, 2 * q - 20, h - 20), this, kResultList, frame, storage, this);
    addControl(resultList, 0, 20);
    resultList->setResult(nullptr);
    resultList->doSetup();

    // Built from the list's scrollPos and linked back to it, so the list has to exist first; the
    // cloud and its scrollbar follow the same order.
    resultScrollbar = new OTScrollbarX(CRect(0, 0, 20, h - 20), this, kResultScroll, frame, resultScrollSize,
                                       resultList->scrollPos);
    resultScrollbar->attachedControl = resultList;
    addControl(resultScrollbar, 2 * q - 20, 20);

    tagCloud = new OTPresetTagCloud(CRect(0, 0, 2 * q - 5, m), this, kTagCloud, frame, storage, this);
    addControl(tagCloud, 2 * q, m + 10);
    tagCloud->initalSetup();
    tagCloud->applyFilter();

    cloudScrollbar = new OTScrollbarX(CRect(0, 0, 20, m), this, kCloudScroll, frame, cloudScrollSize,
                                      tagCloud->scrollPos);
    cloudScrollbar->attachedControl = tagCloud;
    addControl(cloudScrollbar, 4 * q - 20, m + 10);

    descriptionScreen = new OTPresetDescriptionScreen(CRect(0, 0, 2 * q - 5, m - 10), this, kDescription, frame, this,
                                                      storage);
    addControl(descriptionScreen, 2 * q, 20);
    descriptionScreen->doSetup();

    // Occupies the same rectangle as the description screen.
    prgChangeList = new OTPrgChangeList(CRect(0, 0, 2 * q - 5, m - 10), this, kPrgList, frame, storage, this);
    addControl(prgChangeList, 2 * q, 20);

    // CLOSE is a push button because its handler waits for the release value 0; PrgList cycles, so
    // its single report per click is enough.
    for (const auto& [buttonTag, text, mode, x] :
         {std::tuple<int, const char*, int, int>{kClose, "CLOSE", OTButton::kPush, 2 * q},
          {kPrgListButton, "PrgList", OTButton::kCycle, 2 * q + 80}}) {
        auto* button = new OTButton(CRect(0, 0, 70, 15), this, buttonTag, frame, text, false, mode);
        button->setTextColor(VSTGUI::kWhiteCColor);
        button->textAlignment = VSTGUI::kCenterText;
        addControl(button, x, 0);
    }

    // Starts hidden, and update sets the real text before showing it. The mouse is disabled
    // because the label follows the cursor during a drag and must not take the events meant for
    // the lists.
    dragLabel = new OTDisplay(CRect(0, 0, 120, 20), this, kDragLabel, frame, "hallo", false);
    dragLabel->setVisible(false);
    dragLabel->setTextColor(VSTGUI::MakeCColor(0, 255, 0, 255));
    dragLabel->setMouseEnabled(false);
    addControl(dragLabel, 0, 0);
}

// Makes a run of buttons behave as a radio group: the chosen tag gets 1 and the others 0. The tags
// must be consecutive; one without a control is skipped.
void OTPresetBrowserView::setButtons(long first, long last, long chosen)
{
    for (long t = first; t <= last; ++t)
        if (OTControl* b = getControlByTag(t)) {
            b->setValue(t == chosen ? 1.0f : 0.0f);
            b->setDirty(true);
        }
}

namespace {

// A button that reports both its press and its release (push, hold) sorts once per click, on
// the release's 0; buttons that report a click once (cycle, toggle, set, act on release) sort
// on that report.
bool completesClick(CControl* control, float value)
{
    const auto* button = dynamic_cast<OTButton*>(control);
    if (!button)
        return true;
    switch (button->mode) {
    case OTButton::kPush:
    case OTButton::kPushUntilEmptyRelease:
    case OTButton::kHold:
        return value == 0.0f;
    default:
        return true;
    }
}

} // namespace

// Choosing the current column again flips the direction, while a new column keeps the direction
// last used. Columns are offsets from kSortName, so the sort tags must stay consecutive and in
// column order.
void OTPresetBrowserView::sortBy(int column)
{
    if (!resultList)
        return;
    if (sortColumn == column)
        resultList->ascending = !resultList->ascending;
    setButtons(kSortName, kSortRating, kSortName + column);
    // Stored before sorting, because sortList is not passed the column.
    sortColumn = column;
    resultList->sortList(resultList->ascending, true);
}

void OTPresetBrowserView::layoutCloud()
{
    if (tagCloud)
        tagCloud->refilter();
}

// Press and release can both arrive here, so the actions that open a file dialog, fill the list or
// close the view wait for the value 0. After the switch the result list and this view are marked
// for redraw, whichever tag came in.
void OTPresetBrowserView::valueChanged(CControl* control)
{
    if (!control)
        return;
    const long t = control->getTag();
    const float v = control->getValue();
    switch (t) {
    case kDescription:
        lastEvent = 1;
        break;
    case kResultList:
        lastEvent = 2;
        // The preset index travels as a float, which is exact for whole numbers up to 16777216. It
        // is stored before the listener is called, so the listener can read it from this view.
        pickedPreset = static_cast<std::int32_t>(v);
        if (listener)
            listener->valueChanged(this);
        break;
    case kSortName:
    case kPrgListButton:
    case kSortAuthor:
    case kSortRating:
        // The PrgList button sorts by column 0, as kSortName does; the others use their distance
        // from kSortName.
        if (completesClick(control, v))
            sortBy(t == kPrgListButton ? 0 : static_cast<int>(t - kSortName));
        break;
    case kLoadPrgList:
        if (v == 0.0f)
            loadProgramList();
        break;
    case kSavePrgList:
        if (v == 0.0f)
            saveProgramList();
        break;
    case kFillPrgList:
        if (v == 0.0f)
            fillProgramList();
        break;
    case kShowCloud:
        // The cloud and the smart list are alternatives: showing one hides the other, and the four
        // buttons mirror the choice.
        setButtons(kShowCloud, kShowFolders, kShowCloud);
        if (OTControl* cloud = getControlByTag(kTagCloud))
            cloud->setVisible(true);
        layoutCloud();
        if (OTControl* smart = getControlByTag(kSmartList))
            smart->setVisible(false);
        break;
    case kShowTags:
    case kShowAuthors:
    case kShowFolders:
        setButtons(kShowCloud, kShowFolders, t);
        if (OTControl* cloud = getControlByTag(kTagCloud))
            cloud->setVisible(false);
        if (smartList) {
            // The old selection is dropped and listMode changed before setupTagMap, so the map is
            // built under the new mode. The mode is the tag's distance from kShowTags, so the
            // order of these tags matters.
            smartList->setValue(-1.0f);
            smartList->listMode = static_cast<std::uint32_t>(t - kShowTags);
            smartList->setupTagMap();
            smartList->setResult(nullptr);
        }
        if (OTControl* smart = getControlByTag(kSmartList))
            smart->setVisible(true);
        break;
    case kResetFilter:
        resetFilter();
        break;
    case kClose:
        if (v == 0.0f) {
            looseFocus();
            setVisible(false);
            if (auto* button = dynamic_cast<OTButton*>(control)) {
                // The button vanishes under the cursor, so it is told that the mouse has left,
                // with a point outside the view, instead of relying on a later exit event.
                CPoint outside(-1, -1);
                button->onMouseExited(outside, 0);
            }
        }
        break;
    default:
        break;
    }
    if (resultList)
        resultList->setDirty(true);
    setDirty(true);
}

void OTPresetBrowserView::setFont_Col_Sizes(CFontDesc* f, CColor colour, int s0, int s1, int s2, int s3, int s4)
{
    if (tagCloud)
        tagCloud->setFont_Col_Sizes(f, colour, s0, s1, s2, s3, s4);
}

// Sets the cloud up again in either case, then refreshes only the side in use: the smart list
// while the cloud is hidden, otherwise the cloud's layout.
void OTPresetBrowserView::rebuild()
{
    if (!tagCloud)
        return;
    tagCloud->initalSetup();
    if (!tagCloud->isVisible()) {
        if (smartList) {
            smartList->setupTagMap();
            smartList->applyFilter();
        }
    } else {
        layoutCloud();
    }
}

void OTPresetBrowserView::resetFilter()
{
    if (tagCloud)
        for (const auto& r : tagCloud->drawList)
            if (static_cast<std::size_t>(r.index) < tagCloud->words.size())
                tagCloud->words[static_cast<std::size_t>(r.index)].visible = true;
    // The selections are cleared before the smart list and the cloud are filtered again below, so
    // both work from the empty selection.
    if (storage) {
        for (auto& e : storage->tagList)
            e.selected = false;
        for (auto& e : storage->authorList)
            e.selected = false;
    }
    if (smartList) {
        smartList->applyFilter();
        smartList->setValue(-1.0f);
    }
    layoutCloud();
    if (otFrame)
        otFrame->invalidRect(size);
}

void OTPresetBrowserView::loadProgramList()
{
    if (!storage)
        return;
    char start[OTRegistry::kTextCapacity] = {0};
    // A content path of "/data" gives "/data/Midi Prg List/"; without a stored path the folder
    // name is used on its own.
    std::string folder = getkeyvalue("contentpath", start) ? start : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "Midi Prg List";
    if (folder.back() != '/')
        folder += '/';
    OTFileChooser chooser(otFrame ? otFrame->getPlugin() : nullptr, nullptr, nullptr);
    char path[OTFileChooser::kLongPath] = {0};
    // path is both the starting folder and the chooser's result. Copying one byte less than its
    // size keeps the final zero in place.
    std::strncpy(path, folder.c_str(), sizeof(path) - 1);
    if (!chooser.load(path, "otmp", nullptr, nullptr, sizeof(path)) || std::strcmp(path, "EMPTY") == 0)
        return;
    OTChunk chunk;
    // Only a program-list file is read as a list: a preset (or any other accepted chunk
    // type) would be parsed as slots.
    if (chunk.LoadFromFile(path, false) && chunk.type == OTChunk::kTypePlain)
        storage->programList.read(chunk, false);
}

void OTPresetBrowserView::saveProgramList()
{
    if (!storage)
        return;
    OTFileChooser chooser(otFrame ? otFrame->getPlugin() : nullptr, nullptr, nullptr);
    chooser.addFileType("MIDI Program List", "otmp");
    std::string path;
    // Besides a refused dialog, the marker text "EMPTY" and a path shorter than two characters
    // count as no choice.
    if (!chooser.save(path, "midiprglistpath", "Save File", "Default") || path == "EMPTY" || path.size() < 2)
        return;
    OTStreamChunk stream;
    if (!stream.WriteToFile(path.c_str(), false))
        return;
    // Set only once the file is open, so a failed open leaves the list's old name in place.
    storage->programList.listName = getFileNameWithExtension(path);
    storage->programList.write(stream);
}

void OTPresetBrowserView::fillProgramList()
{
    if (!storage || storage->resultIndices.empty())
        return;
    int slot = 0;
    for (std::uint32_t p : storage->resultIndices) {
        if (slot >= OTMidiPrgList::kSlots)
            break;
        // The slot advances only on success, so a preset that fails leaves no gap: results 7, 9,
        // 12 with 9 failing put 7 in slot 0 and 12 in slot 1. Slots beyond the last one loaded
        // keep their contents.
        if (OTLoadPresetIntoSlot(*storage, p, slot))
            ++slot;
    }
}

// Finds the program list row under the mouse and stores it as an absolute row. With the list's top
// at 20, height 14 and y 50, k is 2, so a first visible row of 10 gives 12. Outside the rows the
// previous target stays.
void OTPresetBrowserView::trackDropTarget(const CPoint& where)
{
    if (!prgChangeList || !dragLabel || !dragLabel->isVisible())
        return;
    const CRect& list = prgChangeList->getViewSize();
    if (where.x < list.left || where.x > list.right)
        return;
    const int h = rowHeight > 0 ? rowHeight : 14;
    for (int k = 0; k < OTPrgChangeList::kSlots; ++k) {
        const double top = list.top + k * h;
        // Both edges count, so a point exactly between two rows belongs to the upper one.
        if (where.y >= top && where.y <= top + h) {
            prgChangeList->dropTargetRow = k + prgChangeList->firstVisible();
            return;
        }
    }
}

// Polls the drag state of both lists, with the result list taking precedence. The label's text is
// set only while it is hidden, so it stays fixed for the length of a drag.
void OTPresetBrowserView::update(CDrawContext* context)
{
    CPoint where;
    const bool located = otFrame && otFrame->getCurrentMouseLocation(where);
    bool named = false;
    if (dragLabel && showDragLabel && storage) {
        if (resultList && resultList->draggedPreset >= 0) {
            if (!dragLabel->isVisible()) {
                const auto p = static_cast<std::uint32_t>(resultList->draggedPreset);
                // An index beyond the descriptions shows an empty label instead of reading past
                // them.
                dragLabel->setstr(p < storage->descriptionCount ? storage->descriptions[p].name.c_str() : "");
                dragLabel->setVisible(true);
                dragLabel->setDirty(true);
            }
            named = true;
        } else if (prgChangeList && prgChangeList->dragSource >= 0 &&
                   prgChangeList->dragSource < OTPrgChangeList::kSlots) {
            if (!dragLabel->isVisible()) {
                dragLabel->setstr(storage->programList.slots[prgChangeList->dragSource].name.c_str());
                dragLabel->setVisible(true);
            }
            named = true;
        }
    }
    // Here named means that a drag is in progress. The label is already visible by now, which
    // trackDropTarget requires.
    if (named) {
        if (located) {
            setControlPositionAbsolut(where, kDragLabel);
            trackDropTarget(where);
        }
        setDirty(true);
    } else if (dragLabel && dragLabel->isVisible()) {
        dragLabel->setVisible(false);
        // The label may have been anywhere in the view, so the whole area is redrawn to remove it.
        if (otFrame)
            otFrame->invalidRect(size);
    }
    // Runs last, so the container updates with the label's new text, position and visibility.
    OTViewContainer::update(context);
}

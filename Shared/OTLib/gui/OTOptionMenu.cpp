// Option menu: construction, entries, current entry, value and reports. Folder scans and stepping
// live in OTOptionMenuFolders.cpp, the pop-up in OTOptionMenuPopup.cpp, drawing in
// OTOptionMenuDrawing.cpp.
#include "OTLib/gui/OTOptionMenu.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "vstgui/COffscreenContext.h"

namespace {
// Only a lone "-" is a separator, but any text that begins with "-T" counts as a title.
bool isSeparatorOrTitle(const std::string& text)
{
    return text == "-" || text.compare(0, 2, "-T") == 0;
}

// Copies text into a caller buffer; false (and "") when it does not fit.
bool copyOut(const std::string& text, char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return false;
    // The extra byte is the terminator: a text of 8 characters needs a capacity of 9.
    if (text.size() + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}
}  // namespace

OTOptionMenu::OTOptionMenu(CRect size, CControlListener* listener, long tag, OTFrame* frame, const char* name,
                           int style)
    : OTControl(size, listener, tag, frame), menuStyle(static_cast<uint32_t>(style))
{
    setType(kOTOptionMenu);
    textColor = VSTGUI::MakeCColor(255, 255, 255, 255);
    // hasMenuName keeps a null name apart from an empty one.
    if (name) {
        menuName = name;
        hasMenuName = true;
    }
    // The scroll bar reports to this menu under tag 0, so valueChanged recognises it by its
    // pointer. The reference from new belongs to the menu until the destructor.
    scrollBar = new OTScrollbarY(CRect(size.right - 13, size.top + 19, size.right - 2, size.bottom - 18),
                                 asListener(), 0, frame, scrollZoom, scrollPosition);
    scrollBar->zoomDrag = false;
    scrollBar->setVisible(false);
    scrollBar->setBackColor(VSTGUI::MakeCColor(0, 0, 0, 255));
    menuHelper = new OTMenuHelper(CRect(0, 0, 0, 0), asListener(), -1, frame, this);
}

OTOptionMenu::~OTOptionMenu()
{
    // Closing comes first, while the entries, the helper and the scroll bar still exist.
    if (isOpen)
        close();
    removeAllEntry();
    if (menuHelper) {
        // The view is taken out of the frame without dropping a reference; the forget below gives
        // up the menu's own.
        if (menuHelper->isAttached() && otFrame)
            otFrame->removeView(menuHelper, false);
        menuHelper->forget();
    }
    if (scrollBar)
        scrollBar->forget();
    delete listCache;
}

// ---------------------------------------------------------------- look

void OTOptionMenu::copyGuiSetinngs(OTOptionMenu* target)
{
    if (!target)
        return;
    // Only the look is copied. Entries, style and value of the target stay, and bitmaps and fonts
    // are handed over as pointers that both menus then share.
    target->subMenuArrow = subMenuArrow;
    target->scrollBarColour = scrollBarColour;
    target->scrollThumbColour = scrollThumbColour;
    target->setTextColor(textColor);
    target->listColour = listColour;
    target->highlightColour = highlightColour;
    target->highlightTextColour = highlightTextColour;
    target->setFontSize(fontSize);
    target->setFont(font);
    target->topMargin = topMargin;
    target->bottomMargin = bottomMargin;
    target->textIndent = textIndent;
    target->rightMargin = rightMargin;
    target->setPictureFont(pictureFont);
    target->displayPictureFont = displayPictureFont;
    target->rowPictureFont = rowPictureFont;
    target->titlePictureFont = titlePictureFont;
    target->listFrame = listFrame;
    target->rowExtra = rowExtra;
    target->rowGap = rowGap;
    target->arrowGap = arrowGap;
    target->scrollBarWidth = scrollBarWidth;
    target->scrollBar->topPiece = scrollBar->topPiece;
    target->scrollBar->middlePiece = scrollBar->middlePiece;
    target->scrollBar->bottomPiece = scrollBar->bottomPiece;
    // The spacing is not taken from this menu; the target gets 0.
    target->setFontSpacing(0);
}

int OTOptionMenu::rowPitch() const
{
    // Extra 4, font size 12 and gap 2 give 18. Sums below 1 are raised to 1, so a pitch is never
    // zero or negative.
    const int pitch = rowExtra + fontSize + rowGap;
    return pitch < 1 ? 1 : pitch;
}

int OTOptionMenu::fileChoiceValue() const
{
    // The value that stands for a chosen file: 1, 2 or 3 depending on how many of the two preset
    // entries are present. valueChanged treats smaller values as the fixed entries in front of the
    // folders.
    return 1 + (hasStyle(kSavePresetEntry) ? 1 : 0) + (hasStyle(kLoadPresetEntry) ? 1 : 0);
}

// ---------------------------------------------------------------- entries

bool OTOptionMenu::doAllocate(int n)
{
    // capacity is the menu's own count, separate from the vector's. Zero together with no entries
    // is what getCurrent takes for an empty menu.
    capacity += n;
    entries.reserve(static_cast<size_t>(capacity));
    return true;
}

bool OTOptionMenu::addEntry(const char* text, int position, bool isTitle, int* outIndex, bool fromSecondFolder)
{
    const int count = getNbEntries();
    if (count >= kMaxEntries)
        return false;
    if (count >= capacity)
        doAllocate(32);
    OTOptionMenuEntryInfo record;
    record.text = text ? text : "";
    record.isTitle = isTitle;
    record.fromSecondFolder = fromSecondFolder;
    int index = count;
    // A negative position, or one at or past the end, appends. An insertion at or before the
    // current entry moves current along, so the same entry stays current: current 2 with an
    // insertion at 1 becomes 3.
    if (position >= 0 && position < count) {
        index = position;
        if (current >= position)
            ++current;
    }
    // Inserting may move the records, so pointers obtained from getEntry must not be kept across
    // it.
    entries.insert(entries.begin() + index, record);
    if (outIndex)
        *outIndex = index;
    // The first entry added to an empty menu becomes the current one.
    if (current < 0 || current > getNbEntries() - 1)
        current = 0;
    return true;
}

bool OTOptionMenu::addEntry(OTOptionMenu* subMenu, const char* text, bool fromSecondFolder)
{
    // On success the entry takes over the caller's reference to the sub-menu, which is forgotten
    // when the entry is removed; on failure the caller keeps it. The entry goes to the end and
    // current is left alone.
    if (!subMenu || !text)
        return false;
    if (getNbEntries() >= capacity)
        doAllocate(32);
    OTOptionMenuEntryInfo record;
    record.subMenu = subMenu;
    record.text = text;
    record.fromSecondFolder = fromSecondFolder;
    entries.push_back(record);
    return true;
}

bool OTOptionMenu::addEntryData(const char* text, int position, int data)
{
    int index = -1;
    // The data object is created only after the entry exists, so a refused entry leaves nothing to
    // free.
    if (!addEntry(text, position, false, &index, false))
        return false;
    entries[static_cast<size_t>(index)].userEntry = new OTOptionMenuUserEntryLong(data);
    return true;
}

bool OTOptionMenu::addUserEntryData(const char* text, int position, OTOptionMenuUserEntry* entry)
{
    int index = -1;
    if (!addEntry(text, position, false, &index, false)) {
        delete entry;  // the menu took it over
        return false;
    }
    entries[static_cast<size_t>(index)].userEntry = entry;
    return true;
}

void OTOptionMenu::fillByVector(std::vector<std::string>& texts)
{
    // Removing the old entries first makes each position equal the current count, so the texts are
    // appended in order. Those past kMaxEntries are dropped silently.
    removeAllEntry();
    for (size_t i = 0; i < texts.size(); ++i)
        addEntry(texts[i].c_str(), static_cast<int>(i), false, nullptr, false);
}

bool OTOptionMenu::removeEntry(int index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    OTOptionMenuEntryInfo& record = entries[static_cast<size_t>(index)];
    if (record.subMenu) {
        // The open and the last used sub-menu are held as plain pointers, so both are let go
        // before the reference is dropped.
        if (record.subMenu == openSubMenu)
            closeSubMenu();
        if (record.subMenu == lastSubMenu)
            lastSubMenu = nullptr;
        record.subMenu->forget();
    }
    delete record.userEntry;
    entries.erase(entries.begin() + index);
    // Removing the current entry makes the one before it current; if it was row 0, current becomes
    // -1 even when other entries remain.
    if (current >= index)
        --current;
    if (entries.empty())
        current = -1;
    return true;
}

bool OTOptionMenu::removeAllEntry()
{
    // The open sub-menu is closed before its entry gives up the reference to it.
    if (openSubMenu)
        closeSubMenu();
    for (OTOptionMenuEntryInfo& record : entries) {
        if (record.subMenu)
            record.subMenu->forget();
        delete record.userEntry;
    }
    entries.clear();
    entries.shrink_to_fit();
    lastSubMenu = nullptr;
    current = -1;
    // Back to the state getCurrent reports as "Empty". Removing entries one at a time leaves
    // capacity as it was and does not lead there.
    capacity = 0;
    return true;
}

OTOptionMenuEntryInfo* OTOptionMenu::getEntry(int index)
{
    if (index < 0 || index >= getNbEntries())
        return nullptr;
    // The pointer is good only until entries are added or removed.
    return &entries[static_cast<size_t>(index)];
}

bool OTOptionMenu::getEntry(int index, std::string* outText)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    if (!record)
        return false;
    if (outText)
        *outText = record->text;
    return true;
}

bool OTOptionMenu::getEntry(int index, char* outText, size_t capacityBytes)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    if (!record)
        return false;
    // With a null buffer the call only tells whether the entry exists.
    if (!outText)
        return true;
    // The texts are promised to callers in 1024-byte buffers.
    if (record->text.size() > 1023)
        return false;
    // A text that doesn't fit capacityBytes leaves "" in the buffer, while one refused by the
    // check above leaves the buffer untouched.
    return copyOut(record->text, outText, capacityBytes);
}

bool OTOptionMenu::setEntry(int index, const char* text)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    if (!record)
        return false;
    // A null text keeps the old one and still counts as success.
    if (text)
        record->text = text;
    return true;
}

OTOptionMenu* OTOptionMenu::getSubMenu(int index)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    return record ? record->subMenu : nullptr;
}

OTOptionMenuUserEntry* OTOptionMenu::getUserEntry(int index)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    return record ? record->userEntry : nullptr;
}

int OTOptionMenu::getUserData(int index)
{
    // A bad index, an entry without data and data of another kind all give 0, which can't be told
    // from a stored 0.
    auto* data = dynamic_cast<OTOptionMenuUserEntryLong*>(getUserEntry(index));
    return data ? data->value : 0;
}

bool OTOptionMenu::hasSubmenu()
{
    for (const OTOptionMenuEntryInfo& record : entries)
        if (record.subMenu)
            return true;
    return false;
}

int OTOptionMenu::getAbsoluteIndex(OTOptionMenu* subMenu)
{
    // Counts the rows in front of subMenu, each sub-menu by its direct entries: a plain row, a
    // sub-menu of 3 and another plain row give 5. A null or unknown sub-menu yields the total.
    int sum = 0;
    for (const OTOptionMenuEntryInfo& record : entries) {
        if (subMenu && record.subMenu == subMenu)
            return sum;
        sum += record.subMenu ? record.subMenu->getNbEntries() : 1;
    }
    return sum;
}

bool OTOptionMenu::getSubmenuStack(OTOptionMenu* subMenu, std::vector<int>& path)
{
    if (!subMenu)
        return false;
    for (int i = 0; i < getNbEntries(); ++i) {
        OTOptionMenu* sub = entries[static_cast<size_t>(i)].subMenu;
        if (!sub)
            continue;
        // Rows are appended on the way back from the recursion, so the innermost comes first: a
        // menu at row 2 of the sub-menu at row 4 gives 2, 4. The path is not cleared here, and a
        // failed search adds nothing.
        if (sub == subMenu || sub->getSubmenuStack(subMenu, path)) {
            path.push_back(i);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- current entry and search

int OTOptionMenu::getCurrent(std::string* outText, bool absolute)
{
    if (capacity == 0 && entries.empty()) {
        if (outText)
            *outText = "Empty";
        current = -1;
        return -1;
    }
    if (current < 0)
        return -1;
    // current can lie past the entries, since setValue takes over numbers without looking at the
    // count.
    const bool inside = current < getNbEntries();
    if (outText && inside)
        *outText = entries[static_cast<size_t>(current)].text;
    if (absolute)
        return current;
    // The relative index leaves out separators and titles: with rows "-T Files", "a", "-", "b" and
    // current 3 the result is 1.
    int selectable = 0;
    for (int i = 0; i < current && i < getNbEntries(); ++i)
        if (!isSeparatorOrTitle(entries[static_cast<size_t>(i)].text))
            ++selectable;
    return selectable;
}

int OTOptionMenu::getCurrent(char* outText, size_t capacityBytes, bool absolute)
{
    // Outside the entries the caller's text stays as it was, as with the string form.
    const bool writes = (capacity == 0 && entries.empty()) || (current >= 0 && current < getNbEntries());
    std::string text;
    const int result = getCurrent(outText ? &text : nullptr, absolute);
    // If the text doesn't fit, the caller gets "" and still the correct index.
    if (outText && writes)
        copyOut(text, outText, capacityBytes);
    return result;
}

bool OTOptionMenu::setCurrent(int index, bool absolute)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    if (absolute) {
        // An absolute index is refused on a separator but accepted on a title.
        if (entries[static_cast<size_t>(index)].text == "-")
            return false;
        current = index;
    } else {
        int selectable = 0;
        // Starts at the last row, which is the result when there are fewer selectable rows than
        // index asks for. With rows "-T Files", "a", "-", "b", index 1 finds row 3.
        int found = getNbEntries() - 1;
        for (int i = 0; i < getNbEntries(); ++i) {
            if (isSeparatorOrTitle(entries[static_cast<size_t>(i)].text))
                continue;
            if (selectable == index) {
                found = i;
                break;
            }
            ++selectable;
        }
        current = found;
    }
    // Only current has changed; value stays as it was and nothing is reported.
    setDirty(true);
    return true;
}

bool OTOptionMenu::setCurrent(const char* text)
{
    const int index = getIndex(text);
    if (index < 0)
        return false;
    // Moves current without marking the control dirty, unlike the index form.
    current = index;
    return true;
}

int OTOptionMenu::getIndex(const char* text)
{
    if (!text)
        return -1;
    // The comparison is exact and the first match wins, so later duplicates can't be found by
    // text.
    for (int i = 0; i < getNbEntries(); ++i)
        if (entries[static_cast<size_t>(i)].text == text)
            return i;
    return -1;
}

int OTOptionMenu::getIndexNoExtension(const char* text)
{
    if (!text)
        return -1;
    // Only the entry's extension is removed, so the caller must pass the text without one.
    for (int i = 0; i < getNbEntries(); ++i)
        if (getFileNameWithoutExtension(entries[static_cast<size_t>(i)].text) == text)
            return i;
    return -1;
}

int OTOptionMenu::searchEntry(const char* text)
{
    if (!text)
        return -1;
    // The search starts behind the fixed entries, so a file that shares a fixed entry's text is
    // still found.
    const int first = getFirstValidIndex();
    for (int i = first; i < getNbEntries(); ++i)
        if (entries[static_cast<size_t>(i)].text == text)
            return i;
    return -1;
}

bool OTOptionMenu::checkEntry(int index, bool checked)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    if (!record)
        return false;
    record->checked = checked;
    return true;
}

bool OTOptionMenu::enableEntry(int index, bool enabled)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    if (!record)
        return false;
    record->enabled = enabled;
    return true;
}

bool OTOptionMenu::checkEntryAlone(int index)
{
    // Checked before anything is cleared, so a bad index leaves the existing marks alone.
    if (!getEntry(index))
        return false;
    for (OTOptionMenuEntryInfo& record : entries)
        record.checked = false;
    entries[static_cast<size_t>(index)].checked = true;
    return true;
}

bool OTOptionMenu::isCheckEntry(int index)
{
    OTOptionMenuEntryInfo* record = getEntry(index);
    return record && record->checked;
}

// ---------------------------------------------------------------- value

void OTOptionMenu::setValue(float v)
{
    // value is stored even when the test below fails; current then stays at its old row.
    value = v;
    // Truncation of a value that is no number or beyond int would be undefined.
    if (v >= 0.0f && v < static_cast<float>(INT_MAX)) {
        current = static_cast<int>(v);
        setDirty(true);
    }
}

void OTOptionMenu::nextEntry(CDrawContext*)
{
    float next = value + 1.0f;
    // With 5 entries, 4 steps to 5 and wraps to 0. Separators and titles are not skipped.
    if (static_cast<int>(next) >= getNbEntries())
        next = 0.0f;
    setValue(next);
    report(this);
}

void OTOptionMenu::prevEntry(CDrawContext*)
{
    float previous = value - 1.0f;
    // Below 1 the step goes to the last entry. In an empty menu that is -1, which setValue stores
    // without moving current.
    if (value < 1.0f)
        previous = static_cast<float>(getNbEntries() - 1);
    setValue(previous);
    report(this);
}

void OTOptionMenu::getFont(std::string& outName, int* outSize, CColor* outListColour, CColor* outTextColour)
{
    outName = font ? font->getName() : "ArialMT";
    if (outSize)
        *outSize = fontSize;
    if (outListColour)
        *outListColour = listColour;
    if (outTextColour)
        *outTextColour = textColor;
}

// ---------------------------------------------------------------- reports

void OTOptionMenu::report(CControl* control)
{
    // The flag is up while the listener runs, so code called from there can tell that a report is
    // under way.
    reporting = true;
    if (listener)
        listener->valueChanged(control);
    reporting = false;
}

int OTOptionMenu::flatIndexBefore(int row)
{
    // Flat numbering counts the direct entries of sub-menus in place of their rows: for "a", a
    // sub-menu of 3 and "b", row 2 has flat index 4.
    int sum = 0;
    for (int i = 0; i < row && i < getNbEntries(); ++i) {
        const OTOptionMenu* sub = entries[static_cast<size_t>(i)].subMenu;
        sum += sub ? static_cast<int>(sub->entries.size()) : 1;
    }
    return sum;
}

const std::string* OTOptionMenu::flatEntryText(int index)
{
    if (index < 0)
        return nullptr;
    // The reverse of flatIndexBefore: for "a", a sub-menu of 3 and "b", index 2 leaves 1 after "a"
    // and finds the sub-menu's second entry. An empty sub-menu takes up no number.
    int remaining = index;
    for (OTOptionMenuEntryInfo& record : entries) {
        if (record.subMenu) {
            const int n = record.subMenu->getNbEntries();
            if (remaining < n)
                return &record.subMenu->entries[static_cast<size_t>(remaining)].text;
            remaining -= n;
        } else {
            if (remaining == 0)
                return &record.text;
            --remaining;
        }
    }
    return nullptr;
}

void OTOptionMenu::valueChanged(CControl* source)
{
    if (!source)
        return;
    // Any report that arrives here postpones the hide time, the scroll bar's included.
    if (otFrame)
        hideTime = otFrame->getClock() + otFrame->getHideDelay();

    // The scroll bar is told apart by identity: a menu whose own tag is 0 shares its tag.
    if (source == scrollBar) {
        // Scrolling only redraws the list, which the helper draws; nothing is reported to the
        // listener.
        listDirty = true;
        menuHelper->setDirty(true);
        return;
    }
    // A source with another tag is one of the controls around the menu. Those that pass share the
    // menu's tag: the menu itself or a sub-menu.
    if (source->getTag() != tag) {
        const float sourceValue = source->getValue();
        switch (source->getTag()) {
        case kTagNext:
        case kTagPrevious: {
            // The arrows act when their value is 0, so one press and release makes one step.
            if (sourceValue != 0.0f)
                return;
            const bool forward = source->getTag() == kTagNext;
            // Catches up with the linked value first, so the step starts from what is set there
            // and not from an outdated row.
            if (linkedValue && static_cast<int>(*linkedValue) != current)
                setValue(*linkedValue);
            if (hasStyle(kStepping)) {
                changePreset(forward);
                return;
            }
            float next;
            if (forward) {
                next = value + 1.0f;
                // Forward wraps to 0 without preset entries, to 1 with one and to 2 with both;
                // backward wraps to the last row.
                if (static_cast<int>(next) >= getNbEntries())
                    next = static_cast<float>(fileChoiceValue() - 1);
            } else {
                next = value - 1.0f;
                if (next < 0.0f)
                    next = static_cast<float>(getNbEntries() - 1);
            }
            setValue(next);
            report(this);
            return;
        }
        case kTagThird:
            if (sourceValue == 0.0f) {
                // The tag number itself becomes the menu's value, which is how the listener
                // recognises this button.
                setValue(static_cast<float>(kTagThird));
                report(this);
            }
            return;
        case kTagRandom:
            // Value 0 is reported by tag number like the button above, while value 1 starts a
            // random change.
            if (sourceValue == 0.0f) {
                setValue(static_cast<float>(kTagRandom));
                report(this);
            } else if (sourceValue == 1.0f) {
                changePresetRandom();
            }
            return;
        case 0:
            listDirty = true;
            menuHelper->setDirty(true);
            return;
        default:
            OTMSGBOX("%s", "unknown value in OTOptionMenu::valueChanged : val:");
            return;
        }
    }

    auto* sourceMenu = dynamic_cast<OTOptionMenu*>(source);
    // A sub-menu with either style is passed to the listener as the source; otherwise this menu is
    // reported in its place.
    const bool sourceReportsItself =
        sourceMenu && sourceMenu != this && (sourceMenu->menuStyle & (kCustomFolders | kSubReportsItself));
    CControl* reported = sourceReportsItself ? source : this;

    if (source == this && hasStyle(kFolderMenu) && hasStyle(kSubFolders)) {
        // Only the fixed entries are choices in a folder menu's own list; a folder row marks the
        // control dirty without a report.
        if (value < static_cast<float>(fileChoiceValue()))
            report(source);
        setDirty(true);
        return;
    }
    if (source == this && hasStyle(kSelectFolderEntry)) {
        report(source);
        setDirty(true);
        return;
    }
    if (!hasStyle(kSubFolders)) {
        if (hasStyle(kFlatNumbering)) {
            if (source == this) {
                // value is written directly so that current keeps the row: row 2 behind a plain
                // row and a sub-menu of 3 gives value 4.
                value = static_cast<float>(flatIndexBefore(current));
            } else {
                int row = 0;
                for (int i = 0; i < getNbEntries(); ++i)
                    if (entries[static_cast<size_t>(i)].subMenu == source)
                        row = i;
                // The sub-menu's own value is added to the flat index of its row: entry 2 of a
                // sub-menu at row 1 behind one plain row gives 3.
                value = static_cast<float>(flatIndexBefore(row)) + source->getValue();
            }
        }
        report(reported);
        setDirty(true);
        return;
    }

    // A file was chosen in one of the sub-folder menus.
    if (!sourceMenu)
        return;
    float newValue;
    const bool custom = (sourceMenu->menuStyle & kCustomFolders) != 0;
    // A file (not a custom folder's "Select Folder"): the arrows step on in its folder.
    if ((!custom || source->getValue() > 0.0f) && getSubMenu(openSubRow) == sourceMenu)
        lastSubMenu = sourceMenu;
    // A value above 0 in a custom folder menu becomes 1 here, or 2 with kSelectFolderEntry; the
    // other choices become fileChoiceValue().
    if (custom && source->getValue() > 0.0f) {
        sourceMenu->getFilePath(chosenPath, "");
        newValue = hasStyle(kSelectFolderEntry) ? 2.0f : 1.0f;
    } else {
        sourceMenu->getFilePath(chosenPath, extension.c_str());
        // setValue also moves the source's current row, so the path is fetched before it.
        if (custom)
            source->setValue(100.0f);
        newValue = static_cast<float>(fileChoiceValue());
    }
    // Path, name and value are all in place before the report, so the listener finds them
    // consistent.
    chosenName = getFileNameWithoutExtension(chosenPath);
    setName(chosenName.c_str());
    setValue(newValue);
    if (hasStyle(kOneMark)) {
        // Clears the marks in the other sub-menus, so the mark stays in the folder just used.
        for (int i = 0; i < getNbEntries(); ++i) {
            OTOptionMenu* sub = entries[static_cast<size_t>(i)].subMenu;
            if (sub && i != openSubRow)
                sub->markedRow = -1;
        }
        markedRow = openSubRow;
    }
    report(reported);
    setDirty(true);
}

void OTOptionMenu::selectCallBack(int action, int index, int subIndex, std::string path, std::string name)
{
    // The caller's index counts from the first row behind the fixed entries, so this offset turns
    // it into a row.
    const int fixed = getFirstValidIndex();
    switch (action) {
    case 0:
        if (!hasStyle(kSubFolders)) {
            if (hasStyle(kFlatNumbering)) {
                // Flat index counted from the first row behind the fixed entries: a sub-menu of 4
                // and a plain row before the chosen one, with subIndex 1, give 5 + 1 = 6.
                int sum = 0;
                for (int i = fixed; i < fixed + index && i < getNbEntries(); ++i) {
                    const OTOptionMenu* sub = entries[static_cast<size_t>(i)].subMenu;
                    sum += sub ? static_cast<int>(sub->entries.size()) : 1;
                }
                setValue(static_cast<float>(sum + subIndex));
            } else {
                setValue(static_cast<float>(fixed + index));
            }
        } else {
            OTOptionMenu* sub = getSubMenu(fixed + index);
            // A row without a sub-menu ends the call with nothing changed and nothing reported.
            if (!sub)
                return;
            // The sub-menu is set to the chosen row before it is asked for the path.
            sub->setValue(static_cast<float>(subIndex));
            lastSubMenu = sub;
            sub->getFilePath(chosenPath, (sub->menuStyle & kCustomFolders) ? "" : extension.c_str());
            chosenName = getFileNameWithoutExtension(chosenPath);
            setName(chosenName.c_str());
            setValue(static_cast<float>(fileChoiceValue()));
        }
        break;
    case 1:
        // The select-folder entry, when present, takes value 0 and moves this one to 1.
        setValue(hasStyle(kSelectFolderEntry) ? 1.0f : 0.0f);
        break;
    case 2: {
        // A copy, so the pointer passed on stays valid even if the scan assigns the member.
        const std::string ext = extension;
        ScanFolder(nullptr, ext.c_str(), -1, true);
        if (otFrame && otFrame->getPlugin())
            otFrame->getPlugin()->rescanBankManager();
        // A rescan is no choice, so it skips the report below.
        return;
    }
    case 3:
        // An empty path keeps the previous choice, but the report below still goes out.
        if (!path.empty()) {
            chosenPath = path;
            chosenName = name;
            setName(chosenName.c_str());
            setValue(static_cast<float>(fileChoiceValue()));
        }
        break;
    default:
        break;
    }
    report(this);
}

/*
 * Builds and runs the panel that edits the storage's current preset. doSetup creates the labels,
 * text fields and menus; from then on children are found by control tag, so the tag numbers tie
 * the parts together. An edit arrives in valueChanged, which picks an apply method. That method
 * reads the control, changes the description, calls updatePreset and marks the browser dirty; for
 * author and tags it also moves the preset between the storage's lists and refreshes the smart
 * list. The free functions take a plain container, so the save dialog can use them too.
 */
#include "OTLib/views/OTPresetDescriptionScreen.h"

#include <algorithm>

#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetNames.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTSmartListView.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/VSTGUIDefs.h"

namespace {
// Longest text in bytes that is put into a text field; longer text is cut.
constexpr std::size_t kFieldCapacity = 1023;
// Longest text in bytes that fieldText hands on, so a longer entry is cut before it reaches a
// description.
constexpr std::size_t kEditCapacity = 127;
// Vertical positions of the four tag rows, 26 pixels apart.
constexpr int kTagRows[4] = {66, 92, 118, 144};
// Control tags of the change markers for tag 1 to tag 4, in that order. The numbers do not rise
// with the tag, so applyTag looks them up here.
constexpr int kTagMarkers[4] = {27, 28, 25, 26};

OTDisplay* whiteDisplay(OTFrame* frame, CControlListener* l, int tag, const char* text, int w)
{
    auto* d = new OTDisplay(CRect(0, 0, w, 15), l, tag, frame, text, false);
    d->setTextColor(VSTGUI::kWhiteCColor);
    // The 55-pixel labels hold "PresetName" only below the window's usual size.
    if (w <= 55)
        d->setFontSize(9);
    return d;
}

OTOptionMenu* menu(OTFrame* frame, CControlListener* l, int tag, const char* title, int style, int w)
{
    auto* m = new OTOptionMenu(CRect(0, 0, w, 15), l, tag, frame, title, style);
    m->setTextColor(VSTGUI::kWhiteCColor);
    m->valueTextColour = VSTGUI::kWhiteCColor;
    m->displayTextColour = VSTGUI::kWhiteCColor;
    m->setFont(VSTGUI::kSystemFont);
    m->displayFont = VSTGUI::kSystemFont;
    m->setFontSize(16);
    return m;
}

// Changes only the bytes a to z; the bytes of accented UTF-8 characters stay as they are.
void upperCase(std::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}
}  // namespace

void OTClearTextEntry(OTFrame* frame)
{
    if (frame && frame->getOTEditor())
        frame->getOTEditor()->setKeyGrab(false);
}

void OTFillDescriptionMenus(OTViewContainer& container, const OTPresetStorage& storage)
{
    if (auto* authors = dynamic_cast<OTOptionMenu*>(container.getControlByTag(2))) {
        authors->removeAllEntry();
        // Both bounds are checked, so a count larger than the list cannot read past its end.
        for (std::uint32_t k = 0; k < storage.authorCount && k < storage.authorList.size(); ++k)
            authors->addEntry(storage.authorList[k].name.c_str());
    }
    // The names are sorted in a copy, which leaves the order of the storage's own tag list
    // untouched.
    std::vector<std::string> names;
    for (std::uint32_t k = 0; k < storage.tagCount && k < storage.tagList.size(); ++k)
        names.push_back(storage.tagList[k].name);
    std::sort(names.begin(), names.end());
    for (long tag = 7; tag <= 10; ++tag)
        if (auto* tags = dynamic_cast<OTOptionMenu*>(container.getControlByTag(tag))) {
            tags->removeAllEntry();
            for (const std::string& n : names)
                tags->addEntry(n.c_str());
        }
}

bool OTCopyMenuChoiceToField(OTViewContainer& container, long menuTag, long fieldTag)
{
    auto* m = dynamic_cast<OTOptionMenu*>(container.getControlByTag(menuTag));
    auto* field = dynamic_cast<OTTextEdit*>(container.getControlByTag(fieldTag));
    if (!m || !field)
        return false;
    std::string text;
    // A negative return counts as no choice and leaves the field alone.
    if (m->getCurrent(&text, true) < 0)
        return false;
    if (text.size() > kFieldCapacity)
        text.resize(kFieldCapacity);
    if (text != field->getText()) {
        field->getField().setText(text.c_str());
        field->setDirty(true);
    }
    return true;
}

OTPresetDescriptionScreen::OTPresetDescriptionScreen(const CRect& r, CControlListener* l, int tag, OTFrame* frame,
                                                     OTPresetBrowserView* b, OTPresetStorage* s)
    : OTViewContainer(r, l, tag, frame), browser(b), storage(s)
{
    setStyle(kStyleNoBackground);
}

// The tag rows share one numbering scheme: for n from 0 to 3 the label is 15 + n, the text field
// 11 + n and the menu 7 + n. A menu's field is therefore the menu's tag plus 4, and valueChanged
// depends on that distance.
void OTPresetDescriptionScreen::doSetup()
{
    addControl(whiteDisplay(otFrame, this, 1, "PresetName", 55), 0, 14);
    addControl(whiteDisplay(otFrame, this, 0, "Invalid", 100), 60, 14);
    addControl(whiteDisplay(otFrame, this, 4, "Author", 55), 0, 40);
    addControl(new OTTextEdit(CRect(0, 0, 100, 15), this, 3, otFrame, nullptr, 0), 55, 40);
    addControl(menu(otFrame, this, 2, "<<", 0, 20), 155, 40);
    for (int n = 0; n < 4; ++n) {
        addControl(whiteDisplay(otFrame, this, 15 + n, "Tag", 55), 0, kTagRows[n]);
        addControl(new OTTextEdit(CRect(0, 0, 100, 15), this, 11 + n, otFrame, nullptr, 0), 55, kTagRows[n]);
        addControl(menu(otFrame, this, 7 + n, "<<", 0, 20), 155, kTagRows[n]);
    }
    addControl(whiteDisplay(otFrame, this, 5, "Rating", 55), 0, 170);
    OTOptionMenu* rating = menu(otFrame, this, 6, nullptr, 2, 100);
    for (const char* stars : {"*", "**", "***", "****", "*****"})
        rating->addEntry(stars);
    addControl(rating, 55, 170);
    auto* update = new OTButton(CRect(0, 0, 100, 15), this, 24, otFrame, "UPDATE", false, OTButton::kPush);
    update->setTextColor(VSTGUI::kWhiteCColor);
    update->textAlignment = VSTGUI::kCenterText;
    addControl(update, 55, 196);
    addControl(whiteDisplay(otFrame, this, 100, "Folder", 165), 0, 222);
    // Has to run after the menus are added, because it finds them by tag. The panel then stays
    // hidden until setCurrentPresetID shows it.
    updateMenuEntries();
    setVisible(false);
}

void OTPresetDescriptionScreen::updateMenuEntries()
{
    if (storage)
        OTFillDescriptionMenus(*this, *storage);
}

std::string OTPresetDescriptionScreen::fieldText(long tag) const
{
    auto* field = dynamic_cast<OTTextEdit*>(getControlByTag(tag));
    std::string t = field ? field->getText() : "";
    if (t.size() > kEditCapacity)
        t.resize(kEditCapacity);
    return t;
}

void OTPresetDescriptionScreen::setFieldText(long tag, const std::string& text)
{
    auto* field = dynamic_cast<OTTextEdit*>(getControlByTag(tag));
    if (!field)
        return;
    const std::string t = text.substr(0, kFieldCapacity);
    if (t != field->getText()) {
        field->getField().setText(t.c_str());
        field->setDirty(true);
    }
}

// Copies the description into the children and shows the panel. It does not set the storage's
// currentPreset, which is what valueChanged edits, so the caller has to keep the two in step. Null
// returns false and leaves the panel as it was.
bool OTPresetDescriptionScreen::setCurrentPresetID(OTPresetDescription* d)
{
    if (!d)
        return false;
    if (auto* name = dynamic_cast<OTDisplay*>(getControlByTag(0))) {
        name->setstr(OTPresetDisplayName(d->name).c_str());
        name->setDirty(true);
    }
    setFieldText(3, d->author);
    setFieldText(11, d->tag1);
    setFieldText(12, d->tag2);
    setFieldText(13, d->tag3);
    setFieldText(14, d->tag4);
    if (OTControl* rating = getControlByTag(6))
        rating->setValue(static_cast<float>(d->rating));
    setVisible(true);
    return true;
}

void OTPresetDescriptionScreen::clearTextEntry() { OTClearTextEntry(otFrame); }

void OTPresetDescriptionScreen::applyAuthor(OTPresetDescription& d)
{
    const std::string t = fieldText(3);
    if (browser && browser->markChanges)
        if (OTControl* marker = getControlByTag(30))
            marker->setVisible(true);
    // Called while d still holds the old author; the new name is stored and listed only after
    // that.
    const bool removed = storage->removeAuthorPreset(&d);
    d.author = t;
    storage->updatePreset(&d);
    storage->addTagToAuthorList(d.index, t);
    if (browser && browser->smartList) {
        browser->smartList->setupTagMap();
        // Mode 1 lists authors. After a removal the old choice may no longer match the rebuilt
        // list, so the value goes to -1.
        if (removed && browser->smartList->listMode == 1)
            browser->smartList->setValue(-1.0f);
        browser->smartList->setResult(nullptr);
    }
    if (browser)
        browser->setDirty(true);
}

// n runs from 1 to 4 and gives both the field, 10 + n, and the array index, n - 1. valueChanged
// derives it as tag - 6 for a menu and tag - 10 for a field: menu 9 and field 13 both give 3.
void OTPresetDescriptionScreen::applyTag(OTPresetDescription& d, int n)
{
    std::string t = fieldText(10 + n);
    if (browser && browser->markChanges)
        if (OTControl* marker = getControlByTag(kTagMarkers[n - 1]))
            marker->setVisible(true);
    std::string* tags[4] = {&d.tag1, &d.tag2, &d.tag3, &d.tag4};
    const std::string old = *tags[n - 1];
    // The preset must stay listed under its old tag while another of its tags has the same text.
    // With PAD, BASS, PAD and STRINGS, changing the first to LEAD finds PAD again in the third, so
    // removeTagPreset is not called.
    bool shared = false;
    for (int k = 0; k < 4; ++k)
        if (k != n - 1 && *tags[k] == old)
            shared = true;
    const bool removed = shared ? false : storage->removeTagPreset(&d, old);
    // Unless keepCase is set, tags are stored in upper case, so that "pad" and "Pad" become the
    // same tag.
    if (!storage->keepCase)
        upperCase(t);
    *tags[n - 1] = t;
    storage->updatePreset(&d);
    storage->addTagToList(d.index, t, true);
    if (browser && browser->smartList) {
        browser->smartList->setupTagMap();
        if (removed && browser->smartList->listMode == 0)
            browser->smartList->setValue(-1.0f);
        browser->smartList->setResult(nullptr);
    }
    if (browser && browser->tagCloud) {
        // The cloud is set up again only now, when the storage's tag list already has the change.
        browser->tagCloud->initalSetup();
        browser->tagCloud->refilter();
    }
    if (browser)
        browser->setDirty(true);
}

void OTPresetDescriptionScreen::applyRating(OTPresetDescription& d)
{
    OTControl* rating = getControlByTag(6);
    if (!rating)
        return;
    const float v = rating->getValue();
    // The cast is defined only for values that fit 32 bits. Zero, negative values, NaN and
    // anything from 4294967040 up become 0; 3.0 becomes 3.
    const std::uint32_t r = v > 0.0f && v < 4294967040.0f ? static_cast<std::uint32_t>(v) : 0u;
    // An unchanged rating ends here, which spares a needless updatePreset.
    if (r == d.rating)
        return;
    d.rating = r;
    storage->updatePreset(&d);
    if (browser)
        browser->setDirty(true);
}

// Does nothing without a current preset; emptyDescription counts as none, so edits cannot land in
// it. Cases that break reach clearTextEntry at the end, while those that return leave the key grab
// as it is.
void OTPresetDescriptionScreen::valueChanged(CControl* control)
{
    if (!control || !storage || !storage->currentPreset || storage->currentPreset == &storage->emptyDescription)
        return;
    OTPresetDescription& d = *storage->currentPreset;
    const long tag = control->getTag();
    switch (tag) {
    case 2:
        // The result of the copy is not looked at: when nothing was chosen, the field's present
        // text is applied again.
        OTCopyMenuChoiceToField(*this, 2, 3);
        applyAuthor(d);
        break;
    case 3:
        applyAuthor(d);
        break;
    case 6:
        applyRating(d);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        OTCopyMenuChoiceToField(*this, tag, tag + 4);
        applyTag(d, static_cast<int>(tag) - 6);
        break;
    case 11:
    case 12:
    case 13:
    case 14:
        applyTag(d, static_cast<int>(tag) - 10);
        break;
    // Value 0 opens the author menu. Other values close it and hand the author field a left click
    // at its top left corner, as if the user had clicked there. The return keeps the key grab for
    // the text entry this may start.
    case 19: {
        auto* authors = dynamic_cast<OTOptionMenu*>(getControlByTag(2));
        if (control->getValue() == 0.0f) {
            if (authors)
                authors->showModal(kOTModalCloseOutside);
        } else {
            if (authors)
                authors->close();
            if (auto* field = dynamic_cast<OTTextEdit*>(getControlByTag(3))) {
                CPoint corner(field->getViewSize().left, field->getViewSize().top);
                field->onMouseDown(corner, VSTGUI::kLButton);
            }
        }
        return;
    }
    case 24:
        if (control->getValue() == 0.0f) {
            const std::string author = fieldText(3);
            for (std::uint32_t p : storage->resultIndices)
                if (p < storage->descriptionCount)
                    storage->descriptions[p].author = author;
            return;
        }
        break;
    default:
        break;
    }
    clearTextEntry();
}

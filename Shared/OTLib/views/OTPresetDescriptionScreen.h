#pragma once
// The browser's panel that shows and edits one preset's description: name, author, four tags
// and rating. An edit rewrites the preset file, keeps the storage's tag and author lists in step
// and refreshes the browser's smart list and tag cloud.

#include <string>

#include "OTLib/gui/OTViewContainer.h"

class OTPresetStorage;
class OTPresetBrowserView;
class OTPresetDescription;
class OTTextEdit;

class OTPresetDescriptionScreen : public OTViewContainer, public CControlListener {
public:
    OTPresetDescriptionScreen(const CRect& size, CControlListener* listener, int tag, OTFrame* frame,
                              OTPresetBrowserView* browser, OTPresetStorage* storage);
    ~OTPresetDescriptionScreen() override = default;

    void valueChanged(CControl* control) override;
    virtual void doSetup();
    void updateMenuEntries();
    bool setCurrentPresetID(OTPresetDescription* description);

    OTPresetBrowserView* browser;
    OTPresetStorage* storage;

private:
    // The field's text, at most 127 bytes.
    std::string fieldText(long tag) const;
    void setFieldText(long tag, const std::string& text);
    void applyAuthor(OTPresetDescription& d);
    void applyTag(OTPresetDescription& d, int n);
    void applyRating(OTPresetDescription& d);
    void clearTextEntry();
};

// Fills the author menu (tag 2) with the storage's authors in list order and the tag menus
// (tags 7 to 10) with its tag names in byte order; menus the container lacks are skipped.
void OTFillDescriptionMenus(OTViewContainer& container, const OTPresetStorage& storage);
// Copies the chosen entry of the menu with tag menuTag into the text field fieldTag, when the
// text differs; false when either child is missing.
bool OTCopyMenuChoiceToField(OTViewContainer& container, long menuTag, long fieldTag);
// Clears the editor's text-entry flag of the frame.
void OTClearTextEntry(OTFrame* frame);

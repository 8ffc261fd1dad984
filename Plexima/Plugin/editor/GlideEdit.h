#pragma once
// The editor panel of a glide step pattern: the step view over its background, a menu of the
// stored patterns and a save button that opens a name field. Patterns are files of their own in
// the "Stepsequencer" folder of the preset folder. The panel edits whatever pattern its owner
// attaches to the step view; nothing in the editor builds it.

#include <string>

#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class OTGlideTableView;
class OTOptionMenu;
class OTTextEdit;
class OTUniClient;

class GlideEdit : public OTViewContainer, public VSTGUI::CControlListener {
public:
    enum Tag { kTableView = 0, kBackground = 2, kPresetMenu = 3, kSaveButton = 4, kNameField = 5 };
    static constexpr int kViewWidth = 336;
    static constexpr int kViewHeight = 74;

    GlideEdit(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame);
    ~GlideEdit() override;

    // Stores the plug-in object and lists the patterns of its preset folder.
    void setEffect(OTUniClient* p);

    void setViewSize(CRect& rect, bool invalid = true) override { OTViewContainer::setViewSize(rect, invalid); }
    using OTControl::setViewSize;
    void update(CDrawContext* context) override;
    void valueChanged(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;

    // The folder of the patterns: the preset folder joined with "Stepsequencer"; empty without a
    // plug-in object or a preset folder.
    std::string patternFolder() const;
    // The file a typed name is stored as, one "/" between the parts; empty when there is no
    // folder or the name is refused (empty, holding a "/", or starting with ".", which would
    // leave the folder or hide the file).
    std::string patternPath(const std::string& name) const;

    OTGlideTableView* getTableView() const { return tableView; }
    OTOptionMenu* getPresetMenu() const { return presetMenu; }
    OTTextEdit* getNameField() const { return nameField; }
    const std::string& getPresetName() const { return presetName; }

private:
    void scanPresets();
    void loadChosen();
    void saveTyped();
    void openNameField();
    void setKeyGrab(bool grab);

    OTUniClient* plugin = nullptr;
    OTGlideTableView* tableView = nullptr;
    std::string presetName = "standart";
    OTOptionMenu* presetMenu = nullptr;
    OTTextEdit* nameField = nullptr;
    // What the name field shows when it opens: the last name committed.
    std::string typedName = "new preset";
};

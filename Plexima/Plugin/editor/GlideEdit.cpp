#include "editor/GlideEdit.h"

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTFolderHelpers.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/models/OTGlideTable.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "OTLib/views/OTGlideTableView.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "editor/MenuSkin.h"
#include "editor/OTUniClientEditor.h"
#include "vstgui/CBitmap.h"

namespace {

constexpr const char* kPatternExtension = "OTS";

// The folder with every trailing "/" cut, so that one "/" joins it to what follows.
std::string withoutTrailingSeparators(std::string folder)
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

GlideEdit::GlideEdit(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame)
    : OTViewContainer(size, listener, tag, frame)
{
    auto* editor = frame ? dynamic_cast<OTUniClientEditor*>(frame->getOTEditor()) : nullptr;

    CBitmap* bg = control_support::namedBitmap("GLIDEBG.bmp");
    const CRect bgRect(0, 0, bg ? static_cast<long>(bg->getWidth()) : 0, bg ? static_cast<long>(bg->getHeight()) : 0);
    auto* background = new OTBackgroundImage(bgRect, this, kBackground, frame, bg);
    background->setMouseEnabled(false);
    addControl(background, 0, 0);

    tableView = new OTGlideTableView(CRect(0, 0, kViewWidth, kViewHeight), this, kTableView, frame);
    CBitmap* marker = control_support::namedBitmap("GlideCurveBtn.png");
    if (marker && marker->getHeight() < kViewHeight) {
        tableView->stepBitmap = control_support::namedBitmap("GlideCurve.png");
        tableView->glideMarkerBitmap = marker;
        tableView->graphHeight = kViewHeight - static_cast<long>(marker->getHeight());
        tableView->lastPointX = -1;
        tableView->lastPointY = -1;
    }
    addControl(tableView, 5, 5);

    presetMenu = new OTOptionMenu(CRect(250, 0, 350, 17), this, kPresetMenu, frame, "default", 0x48);
    prepareOutlookMenu(presetMenu, editor);
    presetMenu->displayText = &presetName;
    addControl(presetMenu, 342, 15);

    auto* save = new OTButton(CRect(0, 0, 35, 14), this, kSaveButton, frame, "save", false, OTButton::kPush);
    save->textAlignment = VSTGUI::kCenterText;
    save->setTextColor(VSTGUI::MakeCColor(230, 232, 235, 255));
    save->setFontSize(10);
    addControl(save, 352, 35);

    nameField = new OTTextEdit(CRect(0, 0, 100, 17), this, kNameField, frame, nullptr, 0);
    nameField->getField().setFontColor(VSTGUI::kBlackCColor);
    nameField->getField().setBackColor(VSTGUI::kWhiteCColor);
    nameField->getField().setText(typedName.c_str());
    addControl(nameField, 342, 15);
    nameField->setVisible(false);
}

GlideEdit::~GlideEdit() = default;

void GlideEdit::setEffect(OTUniClient* p)
{
    plugin = p;
    scanPresets();
}

std::string GlideEdit::patternFolder() const
{
    if (!plugin)
        return std::string();
    char content[OTRegistry::kTextCapacity] = {};
    plugin->getPresetDir(content, -1);
    content[sizeof(content) - 1] = '\0';
    // Without a preset folder the patterns would land in the file system's root.
    const std::string folder = withoutTrailingSeparators(content);
    return folder.empty() ? folder : folder + "/Stepsequencer";
}

std::string GlideEdit::patternPath(const std::string& name) const
{
    const std::string folder = patternFolder();
    if (folder.empty() || name.empty() || name.front() == '.' || name.find('/') != std::string::npos)
        return std::string();
    return folder + "/" + name + "." + kPatternExtension;
}

void GlideEdit::scanPresets()
{
    const std::string folder = patternFolder();
    if (!folder.empty())
        presetMenu->ScanFolder(folder.c_str(), kPatternExtension, -1, true);
}

void GlideEdit::setKeyGrab(bool grab)
{
    if (otFrame && otFrame->getOTEditor())
        otFrame->getOTEditor()->setKeyGrab(grab);
}

void GlideEdit::openNameField()
{
    VSTGUI::CTextEdit& field = nameField->getField();
    field.setText(typedName.c_str());
    nameField->setVisible(true);
    nameField->takeFocus();
    setKeyGrab(true);
    // The field reports only a text that differs from its own: cleared beneath the open entry,
    // the same name committed again still saves.
    field.setText("");
    setDirty(true);
}

void GlideEdit::loadChosen()
{
    std::string path;
    if (!tableView->table || !presetMenu->getFilePath(path, kPatternExtension))
        return;
    // A file that does not load leaves the pattern, so the name stays with it.
    if (loadClassWithPath(tableView->table, path.c_str()))
        presetName = getFileNameWithoutExtension(path);
    setDirty(true);
}

void GlideEdit::saveTyped()
{
    typedName = nameField->getText();
    const std::string path = patternPath(typedName);
    if (path.empty()) {
        // The name stays in the open field for the user to mend.
        openNameField();
        return;
    }
    nameField->setVisible(false);
    // A fresh install has the preset folder but not yet its step-pattern folder.
    OT_createFolder(patternFolder().c_str());
    if (tableView->table && saveClassWithPath(tableView->table, path.c_str()))
        presetName = getFileNameWithoutExtension(path);
    scanPresets();
    setKeyGrab(false);
    setDirty(true);
}

void GlideEdit::valueChanged(VSTGUI::CControl* control)
{
    if (!control)
        return;
    switch (control->getTag()) {
    case kPresetMenu:
        loadChosen();
        break;
    case kSaveButton:
        if (control->getValue() == 0.0f)
            openNameField();
        break;
    case kNameField:
        saveTyped();
        break;
    default:
        break;
    }
}

void GlideEdit::controlEndEdit(VSTGUI::CControl* control)
{
    // A refused name has opened the entry again by now: it stays.
    if (control == &nameField->getField() && !nameField->getField().isEditing()) {
        nameField->setVisible(false);
        setDirty(true);
    }
}

void GlideEdit::update(CDrawContext* context)
{
    // An entry closed without a name (Escape) gives the menu beneath it back.
    if (nameField->isVisible() && !nameField->getField().isEditing()) {
        nameField->setVisible(false);
        setKeyGrab(false);
        setDirty(true);
    }
    OTViewContainer::update(context);
}

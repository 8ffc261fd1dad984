/*
 * Lays out the save panel and turns its children's reports into one value for the browser, where 1
 * asks for a save. Menus and their fields go through the functions shared with the description
 * screen and use the same control tags.
 */
#include "OTLib/views/OTPresetDesriptionSaveDialog.h"

#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetDescriptionScreen.h"
#include "OTLib/views/OTPresetTagCloud.h"

OTPresetDesriptionSaveDialog::OTPresetDesriptionSaveDialog(const CRect& r, CControlListener* l, int tag,
                                                           OTFrame* frame, OTPresetStorage* s)
    : OTViewContainer(r, l, tag, frame), storage(s)
{
    setStyle(kStyleFill);
    setBackColor(VSTGUI::MakeCColor(0, 0, 255, 255));
}

// Positions are worked out from the size at the time of the call. With a width of 200 both
// children start at x = (200 - 120) / 2 = 40; the button's top lies 35 pixels above the bottom
// edge, which leaves 10 below it.
void OTPresetDesriptionSaveDialog::doSetup()
{
    const int w = static_cast<int>(size.width());
    const int h = static_cast<int>(size.height());
    auto* save = new OTButton(CRect(0, 0, 120, 25), this, 24, otFrame, "save", false, OTButton::kPush);
    save->setTextColor(VSTGUI::kWhiteCColor);
    save->textAlignment = VSTGUI::kCenterText;
    addControl(save, (w - 120) / 2, h - 35);
    addControl(new OTTextEdit(CRect(0, 0, 120, 25), this, 0, otFrame, nullptr, 0), (w - 120) / 2, 25);
}

void OTPresetDesriptionSaveDialog::updateMenuEntries()
{
    if (storage)
        OTFillDescriptionMenus(*this, *storage);
}

void OTPresetDesriptionSaveDialog::valueChanged(CControl* control)
{
    if (!control)
        return;
    switch (control->getTag()) {
    case 2:
        OTCopyMenuChoiceToField(*this, 2, 3);
        setValue(0.0f);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        // A menu's field has the menu's tag plus 4, so menu 8 fills field 12.
        OTCopyMenuChoiceToField(*this, control->getTag(), control->getTag() + 4);
        setValue(0.0f);
        break;
    case 3:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14:
        setValue(0.0f);
        break;
    case 24:
        if (control->getValue() == 0.0f) {
            updateMenuEntries();
            // The value has to be 1 before the browser is called, because the browser is handed
            // the dialog itself. The cloud is set up after that call, so that it can take in tags
            // the save has added.
            setValue(1.0f);
            if (browser) {
                browser->valueChanged(this);
                if (OTPresetTagCloud* cloud = browser->tagCloud) {
                    cloud->initalSetup();
                    cloud->refilter();
                }
            }
        }
        break;
    default:
        break;
    }
    OTClearTextEntry(otFrame);
}

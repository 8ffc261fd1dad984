/*
 * Puts three controls on the about page: the version text, the manual button and a web link. They
 * all get the page as their listener, so a click on the button arrives in valueChanged, which
 * finds the editor through the frame and has it open the help.
 */
#include "editor/AboutView.h"

#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTWebLink.h"
#include "editor/ControlSupport.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "vstgui/CBitmap.h"

AboutView::AboutView(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : PicturePage(size, listener, tag, frame, "About BG.png")
{
    auto* editor = editorOf(frame);

    versionDisplay = new OTDisplay(CRect(0, 0, 40, 18), this, 10002, frame, kVersion, false);
    if (editor)
        versionDisplay->setPictureFont(editor->pictureFonts[8]);
    // Centred on its plate: set from the left, the first italic glyph leans out of it.
    versionDisplay->textAlignment = VSTGUI::kCenterText;
    addControl(versionDisplay, 369, 25);
    versionDisplay->setDirty(true);

    manualButton = new OnMouseOverButton(CRect(0, 0, 74, 153), this, static_cast<int>(kTagManual), frame);
    manualButton->setBackground(control_support::namedBitmap("About BTN Manual.png"));
    addControl(manualButton, 369, 163);
    // Set after addControl, because the button was built at 0, 0 and only then given its place.
    manualButton->setMouseableArea(manualButton->getViewSize());

    // No address: the maker's home page.
    auto* link = new OTWebLink(CRect(0, 0, 150, 20), this, 10004, frame, nullptr);
    link->hoverBitmap = control_support::namedBitmap("About BTN Orvik Tone Hovered.png");
    addControl(link, 137, 281);
}

void AboutView::valueChanged(VSTGUI::CControl* control)
{
    // The other two controls share this listener, so the tag decides; a null control is ignored
    // too.
    if (!control || control->getTag() != kTagManual)
        return;
    OTFrame* frame = getOTFrame();
    if (auto* editor = editorOf(frame))
        editor->openHelp();
}

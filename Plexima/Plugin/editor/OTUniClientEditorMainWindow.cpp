// The editor window's main page: the slot strips, the global section, the effect library and the
// hidden pages shown over it, built once per opening.

#include <string>

#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTViewContainer.h"
#include "UniClient/OTUniClient.h"
#include "editor/EditView.h"
#include "editor/MonsterView.h"
#include "editor/AboutView.h"
#include "editor/ActiveDrawer.h"
#include "editor/CasetteBackground.h"
#include "editor/ControlSupport.h"
#include "editor/DWFader.h"
#include "editor/ImageGreyOut.h"
#include "editor/MenuSkin.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "editor/SettingsView.h"
#include "engine/KnobEngine.h"

namespace {

VSTGUI::CBitmap* bitmapNamed(const char* file) { return control_support::namedBitmap(file); }

// Negative amounts shrink the rectangle, as the large knob's mouse area does with -3. With 3 and 3
// the bypass field (353, 174, 372, 193) becomes (350, 171, 375, 196).
CRect grown(const CRect& r, long dx, long dy) { return CRect(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy); }

// A slot strip rectangle given for column 0 in the top row (row0) and the bottom row (row1).
CRect stripRect(int slot, const CRect& row0, const CRect& row1)
{
    // Slots 0 to 3 take the top rectangle and higher slots the bottom one, with columns 120 pixels
    // apart. Slot 5 is column 1 of the bottom row, so the inner knob's left edge moves from 268 to
    // 388.
    CRect r = slot < 4 ? row0 : row1;
    r.offset(120 * (slot % 4), 0);
    return r;
}

// Menu style bits of the slot preset menus, the global preset menu and the learn menu.
constexpr int kSlotPresetMenuStyle = 0x200048;
// Without the no-fill bit (0x200000) of the other skinned menus: its rows, hovered or not, are
// set in the one display font, so only a filled row shows which one is under the pointer.
constexpr int kGlobalPresetMenuStyle = 0x0001e8;
// The hovered row's fill: a lifted shade of the menu body that the display font reads on.
constexpr VSTGUI::CColor kGlobalPresetHighlight = {84, 90, 100, 255};

}  // namespace

// Attaches the control and records it in mainControls, the list showEffectPage hides when a slot's
// page opens. Pages, the drop highlight and the drag ghost are attached directly instead, because
// their visibility is handled separately.
template <typename T>
T* OTUniClientEditor::addMain(T* control)
{
    getFrame()->addView(control);
    mainControls.push_back(control);
    return control;
}

// Views attached later lie above earlier ones, so the order of the builders is also the stacking
// order. learnMenu has to be set before this runs, because its pointer is copied into the controls
// as they are made.
void OTUniClientEditor::buildMainWindow()
{
    OTFrame* root = getFrame();
    auto* randomize = new OnMouseOverButtonWithState(CRect(187, 11, 222, 46), this, OTUniClient::kRandomize, root);
    randomize->setBackground(bitmapNamed("Main BTN Randomize.png"));
    randomize->momentary = true;
    randomize->threshold = 1.0f;
    randomize->learnMenu = learnMenu;
    addMain(randomize);

    for (int s = 0; s < kNumSlots; ++s)
        buildSlotStrip(s);
    buildGlobalSection();
    buildLibrary();

    // Both were created by the builders above but are attached only here, so that they lie over
    // the main controls they cover.
    root->addView(effectPage);
    root->addView(vedoravePanel);
    root->setBackground(bitmapNamed("background.bmp"));
    root->setDefaultFontSize(10);
    root->setDirty(true);
    // Has to come last: it uses vedoravePanel without a null check and may open the effect page,
    // which hides the controls collected so far.
    restorePages();
}

// The slot index doubles as the parameter index and tag of its two knobs, so valueChanged can hand
// the tag straight to setParameterAutomated. Several controls get the addresses of plug-in values,
// which have to stay valid as long as the controls use them.
void OTUniClientEditor::buildSlotStrip(int s)
{
    OTFrame* root = getFrame();
    KnobEngine& engine = plugin->getSlot(s);
    float* knobValue = plugin->getParameterAddress(s);
    // The dispatcher recognises a bypass by (tag - 12) % 29 == 5, so these constants have to give
    // 17, 46, 75 and so on. If the parameter layout changes, isBypassTag has to change with it, or
    // a press would no longer reach the history and the parameter.
    const int bypassTag = OTUniClient::kSlotParamBase + KnobEngine::kNumSlotParams * s + KnobEngine::kBypass;
    float* bypass = plugin->getParameterAddress(bypassTag);

    auto* cassette = new CasetteBackground(cassetteRects[s], this, static_cast<int>(kTagCassetteFirst) + s, root, &engine);
    cassettes[s] = addMain(cassette);

    // Covers the same area as the cassette and is attached after it, so it lies above it; the
    // knobs and buttons that follow lie above the handle in turn. It has no picture of its own,
    // since dragGhost shows what is being dragged.
    auto* handle = new OTDragImage(cassetteRects[s], this, static_cast<int>(kTagSlotHandleFirst) + s, root, nullptr);
    handle->setHoverAlpha(0);
    slotHandles[s] = addMain(handle);

    // Both knobs of a slot get the same tag and value address, so they are two views of one
    // parameter. Without an address the knob starts at 0.
    auto makeKnob = [&](const CRect& r, const char* file, int frameHeight) {
        auto* knob = new OTKnob(r, this, s, root, bitmapNamed(file), frameHeight, 128, 0.5f);
        knob->setDefaultValue(0.0f);
        knob->setValue(knobValue ? *knobValue : 0.0f);
        knob->externalValue = knobValue;
        knob->externalMinimum = 0.0f;
        knob->externalMaximum = 1.0f;
        knob->addMenu(learnMenu);
        return knob;
    };
    OTKnob* large = makeKnob(knobRects[s], "Main KNB Master.png", 99);
    large->setMouseableArea(grown(knobRects[s], -3, -3));
    addMain(large);
    OTKnob* inner = makeKnob(stripRect(s, CRect(268, 103, 349, 184), CRect(268, 407, 349, 488)),
                             "Main KNB Master IND Dj.png", 81);
    addMain(inner);
    cassette->indicator = inner;

    // Given the bypass value's address rather than a copy, as are the button and the active light
    // below.
    auto* dim = new ImageGreyOut(stripRect(s, CRect(277, 110, 340, 173), CRect(277, 414, 340, 477)), this, s, root,
                                 bitmapNamed("Main KNB Dimm.png"), bypass);
    dim->setDirty(true);
    dimOverlays[s] = addMain(dim);

    const CRect bypassRect = stripRect(s, CRect(353, 174, 372, 193), CRect(353, 398, 372, 417));
    auto* bypassButton = new OnMouseOverButtonWithState(bypassRect, this, bypassTag, root);
    bypassButton->setBackground(bitmapNamed("Main BTN Bypass.png"));
    bypassButton->toggleOnRelease = true;
    bypassButton->valueSource = bypass;
    bypassButton->threshold = 0.5f;
    bypassButton->learnMenu = learnMenu;
    bypassButton->setMouseableArea(grown(bypassRect, 3, 3));
    // Uses the same 0.5 threshold as the button: 0.7 starts as on, exactly 0.5 as off, and a
    // missing value as off.
    bypassButton->setValue(bypass && *bypass > 0.5f ? 1.0f : 0.0f);
    addMain(bypassButton);

    auto* active = new ActiveDrawer(stripRect(s, CRect(295, 130, 322, 157), CRect(295, 434, 322, 461)), this,
                                    static_cast<int>(kTagActiveFirst) + s, root, s, &engine.runLevel, bypass);
    active->setBackground(bitmapNamed("Main KNB Master VAL.png"));
    addMain(active);

    auto* edit = new OnMouseOverButton(stripRect(s, CRect(291, 268, 326, 290), CRect(291, 368, 326, 390)), this,
                                       static_cast<int>(kTagEditFirst) + s, root);
    edit->setBackground(bitmapNamed("Main FX BTN Edit Hovered.png"));
    edit->hoverOnly = true;
    addMain(edit);

    // Both rows of menus lie between the two rows of knobs: below the knob in the top row (237
    // against 184) and above it in the bottom row (356 against 407). That is why the rows differ
    // by 100 pixels here but by 304 for the inner knob.
    const CRect menuRect = stripRect(s, CRect(270, 237, 350, 256), CRect(270, 337, 350, 356));
    auto* menu = new OTOptionMenu(menuRect, this, kTagPresetMenuFirst + s, root, "default", kSlotPresetMenuStyle);
    prepareOutlookMenu(menu, this);
    menu->maxWidth = 0;
    menu->openOffsetX = -16;
    menu->openOffsetY = 18;
    menu->displayText = plugin->getSlotPresetNameAddress(s);
    // The cassette's light plate spans 2..75 of the field; a name keeps 3 pixels off its edges.
    menu->displayIndent = 2 + 3;
    // The field is 80 pixels wide, so the plate's end at 75 leaves 5 on the right, plus the same 3
    // pixels of clearance. The name therefore runs from 5 to 72.
    menu->displayRightIndent = 5 + 3;
    menu->prepareCallback = presetMenuPrepare;
    menu->prepareData = this;
    menu->setMouseableArea(grown(menuRect, 0, 2));
    slotPresetMenus[s] = addMain(menu);

    // Takes the top row's rectangle and derives the bottom one 100 pixels lower, matching the menu
    // between the arrows. The dispatcher subtracts the first tag to get the slot back, so each tag
    // range needs room for kNumSlots values.
    auto makeStep = [&](const CRect& r, long tag, const char* file) {
        auto* step = new OTButton(stripRect(s, r, CRect(r.left, r.top + 100, r.right, r.bottom + 100)), this,
                                  static_cast<int>(tag) + s, root, nullptr, false, 0);
        step->setBackground(bitmapNamed(file));
        step->setMouseableArea(grown(step->getViewSize(), 0, 4));
        addMain(step);
    };
    makeStep(CRect(255, 237, 272, 254), kTagPresetPreviousFirst, "left.png");
    makeStep(CRect(345, 237, 362, 254), kTagPresetNextFirst, "right.png");
}

void OTUniClientEditor::buildGlobalSection()
{
    OTFrame* root = getFrame();
    effectPage = makeEffectPage();

    auto* vedorave = new OTButton(CRect(477, 43, 500, 66), this, static_cast<int>(kTagVedorave), root, nullptr, false, 1);
    vedorave->setBackground(bitmapNamed("Main BTN Header.png"));
    vedorave->mouseMargin[0] = vedorave->mouseMargin[1] = 1;
    vedoraveButton = addMain(vedorave);

    auto* settings = new OTButton(CRect(477, 17, 500, 40), this, static_cast<int>(kTagSettings), root, nullptr, false, 0);
    settings->setBackground(bitmapNamed("Main BTN Header.png"));
    settings->mouseMargin[0] = settings->mouseMargin[1] = 1;
    addMain(settings);

    // Has to be a SettingsView, because valueChanged casts settingsPage to that type without a
    // check before calling syncGui.
    settingsPage = makeSettingsPage();
    root->addView(settingsPage);

    // An invisible hot area: coloured text only, with no coloured text to draw.
    auto* aboutArea = new OTButton(CRect(0, 0, 160, 80), this, static_cast<int>(kTagAbout), root, "about", false, 0);
    aboutArea->colouredTextOnly = true;
    addMain(aboutArea);

    // Shares its tag with the hot area above, so letting go of either one opens the about page.
    auto* logo = new OnMouseOverButton(CRect(569, 22, 704, 61), this, static_cast<int>(kTagAbout), root);
    logo->setBackground(bitmapNamed("Main Logo Orviktone Hovered.png"));
    logo->hoverOnly = true;
    addMain(logo);

    aboutPage = makeAboutPage();
    root->addView(aboutPage);

    globalPresetMenu = new OTOptionMenu(CRect(287, 21, 453, 41), this, kTagGlobalPresets, root, "default",
                                        kGlobalPresetMenuStyle);
    prepareOutlookMenu(globalPresetMenu, this);
    globalPresetMenu->setPictureFont(pictureFonts[2]);
    globalPresetMenu->displayPictureFont = pictureFonts[2];
    globalPresetMenu->rowPictureFont = pictureFonts[2];
    globalPresetMenu->highlightColour = kGlobalPresetHighlight;
    globalPresetMenu->titlePictureFont = pictureFonts[2];
    globalPresetMenu->setFontSize(20);
    globalPresetMenu->minWidth = 170;
    globalPresetMenu->maxWidth = 0;
    globalPresetMenu->openOffsetX = -18;
    globalPresetMenu->openOffsetY = 22;
    globalPresetMenu->topMargin = 12;
    globalPresetMenu->bottomMargin = 14;
    globalPresetMenu->textIndent = 14;
    globalPresetMenu->rightMargin = 8;
    globalPresetMenu->scrollBarWidth = 11;
    globalPresetMenu->displayText = plugin->getCurrentPresetNameAddress();
    // Recorded by hand instead of through addMain, because the menu is attached further down,
    // after the arrows. Their mouse areas reach into its field (the left one to 291, while the
    // menu starts at 287), so the menu has to lie above them.
    mainControls.push_back(globalPresetMenu);

    // The dispatcher passes this tag on as a parameter index, so kTagDryWet has to stand for the
    // same parameter as the kDryWet address given here.
    auto* dryWet = new DWFader(CRect(296, 48, 445, 61), this, static_cast<int>(kTagDryWet), root,
                               bitmapNamed("Main FDR DryWet.png"), plugin->getParameterAddress(OTUniClient::kDryWet));
    dryWet->learnMenu = learnMenu;
    dryWet->setMouseableArea(CRect(292, 45, 449, 64));
    addMain(dryWet);

    auto makeGlobalStep = [&](const CRect& r, long tag, const char* file) {
        auto* step = new OnMouseOverButton(r, this, static_cast<int>(tag), root);
        step->setBackground(bitmapNamed(file));
        step->setMouseableArea(grown(r, 2, 3));
        addMain(step);
    };
    makeGlobalStep(CRect(272, 22, 289, 39), kTagGlobalPrevious, "Main BTN Preset Previous.png");
    makeGlobalStep(CRect(453, 22, 470, 39), kTagGlobalNext, "Main BTN Preset Next.png");

    root->addView(globalPresetMenu);
    buildGlobalPresetMenu();
}

void OTUniClientEditor::buildGlobalPresetMenu()
{
    // Read into a cleared buffer: with no content folder the menu keeps its fixed entries only.
    char content[1024] = {};
    plugin->getPresetDir(content, -1);
    std::string folder;
    if (content[0]) {
        folder = content;
        // The check on content[0] guarantees that back() has a character to read. A content folder
        // of "/a" and one of "/a/" both give "/a/Global Presets".
        if (folder.back() != '/')
            folder += '/';
        folder += "Global Presets";
    }
    globalPresetMenu->ScanFolder(folder.c_str(), "otpg", 0, true);
}

void OTUniClientEditor::buildLibrary()
{
    OTFrame* root = getFrame();
    // The rectangle is only a start: highlightDropSlot moves the view to the target slot before
    // showing it. It is attached after the slot strips, so it lies above them, but before the
    // library entries.
    dropHighlight = new OTDisplay(CRect(0, 0, 137, 73), this, static_cast<int>(kTagDropHighlight), root, nullptr, false);
    dropHighlight->setBackground(bitmapNamed("Main FX Hovered.png"));
    dropHighlight->setVisible(false);
    root->addView(dropHighlight);

    VSTGUI::CBitmap* entries = bitmapNamed("Main FX Drag.png");
    for (int i = 0; i < kNumLibraryEntries; ++i) {
        // Twelve entries to a column, 32 pixels apart, with columns 104 apart: entry 13 is at left
        // 112, top 125. The pictures are larger than these steps and so overlap their neighbours.
        const long left = 8 + 104 * (i / 12);
        const long top = 93 + 32 * (i % 12);
        auto* entry = new OTDragImage(CRect(left, top, left + 137, top + 63), this,
                                      static_cast<int>(kTagLibraryFirst) + i, root, entries);
        // The bitmap holds one 63-pixel picture per entry, so entry 13 starts at 819. Its order
        // has to match GUILIST, since libraryDrag looks up the dropped effect there by the same
        // index.
        entry->setSourceOffsetY(63 * i);
        entry->setDragAlpha(200);
        entry->setAlphaBlend(true);
        entry->setHoverAlpha(250);
        entry->setMouseableArea(CRect(left + 15, top + 10, left + 137, top + 53));
        libraryEntries[i] = addMain(entry);
    }

    vedoravePanel = makeVedoravePanel();

    // slotSwapDrag calls placeDragGhost, which sets a 137 by 110 rectangle, before it shows the
    // ghost, so this starting rectangle is never the one seen in a drag.
    dragGhost = new OTDragImage(CRect(112, 477, 249, 687), this, static_cast<int>(kTagDragGhost), root,
                                bitmapNamed("Main FX Drag 03a.png"));
    dragGhost->setDragAlpha(200);
    dragGhost->setAlphaBlend(true);
    dragGhost->setHoverAlpha(0);
    // Drawn over the library while a slot is dragged; it never takes the pointer from the entries.
    dragGhost->setMouseEnabled(false);
    dragGhost->setVisible(false);
    root->addView(dragGhost);

    auto makeHistory = [&](const CRect& r, long tag, const char* file) {
        auto* button = new OnMouseOverButtonWithState(r, this, static_cast<int>(tag), root);
        button->setBackground(bitmapNamed(file));
        // The dispatcher runs undo and redo when the value is back at 0, so a press counts when it
        // is let go.
        button->momentary = true;
        button->threshold = 1.0f;
        button->setMouseableArea(grown(r, 0, 2));
        addMain(button);
    };
    makeHistory(CRect(172, 53, 204, 72), kTagUndo, "Main BTN Undo.png");
    makeHistory(CRect(205, 53, 237, 72), kTagRedo, "Main BTN Redo.png");
}

// Sets editView as well as returning the page: effectPage and editView are the same object, which
// lets bindEffectPage reach the EditView methods without a cast.
OTViewContainer* OTUniClientEditor::makeEffectPage()
{
    editView = new EditView(CRect(0, 0, kWidth, kHeight), this, static_cast<int>(kTagEffectPage), getFrame(), plugin);
    editView->setVisible(false);
    return editView;
}

OTViewContainer* OTUniClientEditor::makeVedoravePanel()
{
    auto* panel = new MonsterView(CRect(14, 93, 243, 500), this, static_cast<int>(kTagVedoravePanel), getFrame());
    panel->setEffect(plugin);
    panel->setVisible(false);
    return panel;
}

OTViewContainer* OTUniClientEditor::makeSettingsPage()
{
    auto* page = new SettingsView(CRect(228, 60, 549, 399), this, static_cast<int>(kTagSettingsPage), getFrame());
    page->setVisible(false);
    return page;
}

OTViewContainer* OTUniClientEditor::makeAboutPage()
{
    auto* page = new AboutView(CRect(175, 80, 624, 409), this, static_cast<int>(kTagAboutPage), getFrame());
    page->plugin = plugin;
    page->setVisible(false);
    return page;
}

OTViewContainer* OTUniClientEditor::hiddenPage(const CRect& area, long tag)
{
    auto* page = new OTViewContainer(area, this, static_cast<int>(tag), getFrame());
    page->setVisible(false);
    return page;
}

// With an EditView the page is set up for the slot; a plain container just stores the slot number
// as its additional ID. The caller has to check the range first, because a negative slot would
// turn into a huge unsigned one.
void OTUniClientEditor::bindEffectPage(int slot)
{
    if (editView)
        editView->initEngine(static_cast<unsigned int>(slot));
    else if (effectPage)
        effectPage->setAdditionalID(slot);
}

void OTUniClientEditor::showEffectPage(int slot)
{
    if (!getFrame() || !effectPage || !inSlots(slot))
        return;
    // Done before the check for an open page, so asking for another slot while the page is up just
    // rebinds and redraws it.
    bindEffectPage(slot);
    // Both conditions are needed: a page that is visible but no longer modal goes through the full
    // opening again.
    if (effectPage->isVisible() && getFrame()->getModalControl() == effectPage) {
        getFrame()->setDirty(true);
        return;
    }
    for (OTControl* control : mainControls)
        control->setVisible(false);
    effectPage->setVisible(true);
    effectPage->showModal(kOTModalCloseOutside);
    getFrame()->setDirty(true);
    // The ghost and the panel are not in mainControls, so the loop above misses them. The panel is
    // merely hidden here; the plug-in's flag for it keeps its value.
    dropDragGhost();
    if (vedoravePanel)
        vedoravePanel->setVisible(false);
}

// Opening goes through showEffectPage, so a slot out of range leaves the current page as it is.
// Closing does the steps of opening in reverse and ends with the main page shown again.
void OTUniClientEditor::restoreEffectPage(bool open, unsigned int slot)
{
    OTFrame* root = getFrame();
    if (!root || !effectPage)
        return;
    if (open) {
        showEffectPage(static_cast<int>(slot));
        return;
    }
    effectPage->looseFocus();
    // The modal state is cleared only when the effect page holds it, so another modal page that is
    // open keeps its hold.
    if (root->getModalControl() == effectPage)
        root->setModalControl(nullptr);
    effectPage->setVisible(false);
    bigShow(true);
    root->setDirty(true);
}

// The panel comes first because showEffectPage hides it again when a slot's page was open, while
// the plug-in still knows that it was switched on. A rememberedSlot of -1 means no slot page is to
// be reopened.
void OTUniClientEditor::restorePages()
{
    plugin->setVedoravePanelShown(vedoraveShown);
    vedoravePanel->setVisible(vedoraveShown);
    if (rememberedSlot == -1)
        return;
    showEffectPage(rememberedSlot);
}

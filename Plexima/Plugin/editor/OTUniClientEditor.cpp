#include "editor/OTUniClientEditor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTViewContainer.h"
#include "UniClient/OTUniClient.h"
#include "engine/OTCommandRememberChunk.h"
#include "editor/EditView.h"
#include "editor/MonsterView.h"
#include "editor/FXSelect.h"
#include "editor/MenuSkin.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/URLOpener.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

std::mutex openerMutex;

OTUniClientEditor::Opener& openerSlot()
{
    static OTUniClientEditor::Opener opener;
    return opener;
}

// Set once the user was told that the manual folder is missing; it stays missing for the
// process's life.
std::atomic<bool> toldManualMissing{false};

// The manual folder made absolute: a relative install folder is the current folder's, and its
// name may start with '-', which the opener would read as an option.
std::string absoluteFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] == '/')
        return folder;
    char here[4096];
    if (::getcwd(here, sizeof(here)) == nullptr)
        return "./" + folder;
    std::string result = here;
    if (result.back() != '/')
        result += '/';
    return result + folder;
}

// The folder as the opener takes it: the path itself, or, when the opener refuses the name (it
// holds a control character, such as a line break), a file:// URI whose escapes it decodes.
std::string openerTarget(const std::string& folder)
{
    return URLOpener::isAcceptable(folder) ? folder : URLOpener::fileUri(folder);
}

// Advance widths of the characters 32..126, one table per family of glyph strips.
constexpr unsigned char kAdvancesA[OTPictureFont::kGlyphCount] = {
    7, 5, 6,  9,  9,  12, 8, 4, 6, 5, 7, 7, 5, 7, 5, 8, 9,  6,  9, 9,  9,  9, 9, 9,
    9, 9, 3,  4,  6,  7,  6, 8, 10, 10, 10, 9, 10, 10, 9, 10, 10, 5, 10, 10, 9, 10, 10, 10,
    9, 10, 9, 9, 9, 9, 10, 10, 10, 10, 10, 7, 9, 10, 10, 10, 10, 9, 9, 8, 9, 9, 6, 9,
    10, 4, 6, 9, 6, 13, 9, 9, 9, 9, 6, 9, 7, 8, 9, 11, 9, 9, 9, 6, 5, 6, 10};
constexpr unsigned char kAdvancesB[OTPictureFont::kGlyphCount] = {
    9,  5,  8,  10, 9,  11, 11, 5,  7,  7,  7,  8,  5,  6,  5,  7,  9,  9,  9,  9, 9,  9, 9, 9,
    9,  9,  6,  6,  9,  9,  9,  8,  14, 11, 10, 11, 10, 10, 9,  11, 10, 5,  9,  10, 9, 12, 10, 11,
    10, 11, 10, 10, 9,  10, 10, 14, 10, 10, 10, 7,  6,  7,  9,  10, 5,  9,  9,  9,  9, 9,  6, 9,
    9,  5,  6,  9,  5,  13, 9,  9,  9,  9,  7,  9,  6,  9,  9,  12, 9,  9,  9,  8,  6, 8,  8};
constexpr unsigned char kAdvancesC[OTPictureFont::kGlyphCount] = {
    2, 5, 6, 9, 9, 10, 8, 4, 6, 5, 7, 7, 2, 4, 2, 8, 6, 5, 6, 6, 6, 6, 6, 6,
    6, 6, 2, 2, 5, 5, 5, 7, 9, 6, 6, 5, 6, 6, 6, 6, 6, 2, 6, 6, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 5, 5, 5, 6, 3, 5, 5, 5, 5, 5, 4, 5,
    5, 2, 3, 5, 3, 8, 5, 5, 5, 5, 3, 5, 4, 5, 5, 8, 5, 5, 5, 4, 3, 4, 10};
constexpr unsigned char kAdvancesD[OTPictureFont::kGlyphCount] = {
    2, 3, 4, 6, 6, 9, 7, 2, 4, 3, 3, 6, 3, 4, 3, 4, 6, 4, 6, 6, 6, 6, 6, 6,
    6, 6, 3, 4, 5, 6, 5, 6, 10, 8, 7, 7, 7, 6, 6, 7, 7, 3, 6, 7, 6, 8, 7, 7,
    6, 7, 7, 7, 7, 7, 7, 10, 7, 7, 8, 3, 6, 5, 4, 7, 3, 8, 7, 7, 7, 6, 6, 7,
    7, 3, 6, 7, 6, 8, 7, 7, 6, 7, 6, 7, 7, 7, 7, 10, 7, 7, 7, 5, 2, 5, 10};

struct PictureFontSpec {
    int bitmapId;
    int height;
    int spacing;
    int tighten;
    const unsigned char* advances;
};

// Index = the font's number on the pages.
constexpr PictureFontSpec kPictureFonts[OTUniClientEditor::kNumPictureFonts] = {
    {1078, 11, 0, 0, kAdvancesA},   // "FNT Euklid 9pt Black75.png"
    {1079, 11, 0, 0, kAdvancesA},   // "FNT Euklid 9pt Cream.png"
    {1077, 15, 0, 0, kAdvancesA},   // "FNT DSP.png"
    {1074, 15, -2, 0, kAdvancesB},  // "FNT Arial 9 Bold Italic.png"
    {1076, 13, 1, 1, kAdvancesC},   // "FNT DSP Small Red.png"
    {1075, 13, 1, 1, kAdvancesC},   // "FNT DSP Small Green.png"
    {1071, 11, 0, 0, kAdvancesD},   // "FNT Arial 7 Bold.png"
    {1073, 15, -2, 0, kAdvancesB},  // "FNT Arial 9 Bold Italic Red.png"
    {1072, 15, -2, 0, kAdvancesB},  // "FNT Arial 9 Bold Italic Black.png"
};

// The settings store the editor's own option lives in.
OTRegistry settingsStore() { return OTRegistry("Plexima", nullptr); }

// The main page's slot areas, for the hover highlight: slot s sits in column s mod 4 (120 pixels
// apart) and row s div 4; the top row has its knob above the cassette, the bottom row below.
CRect cassetteArea(int slot)
{
    const int dx = 120 * (slot % 4);
    return slot < 4 ? CRect(259 + dx, 206, 357 + dx, 285) : CRect(259 + dx, 306, 357 + dx, 385);
}

CRect knobArea(int slot)
{
    const int dx = 120 * (slot % 4);
    return slot < 4 ? CRect(259 + dx, 94, 358 + dx, 193) : CRect(259 + dx, 398, 358 + dx, 497);
}

// Edges count as inside.
bool containsInclusive(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

OTUniClientEditor::OTUniClientEditor(AudioEffect* effect)
    : AEffEditor(effect), OTEditorBase(effect), AEffGUIEditor(effect), plugin(static_cast<OTUniClient*>(effect)),
      timer(this, kTimerMs)
{
    if (effect)
        effect->setEditor(this);
    rect = ERect{0, 0, kHeight, kWidth};
    keyGrab.store(false);
    for (int i = 0; i < kNumPictureFonts; ++i) {
        auto* font = new OTPictureFont();
        font->setHeight(kPictureFonts[i].height);
        font->setSpacing(kPictureFonts[i].spacing);
        font->setTighten(kPictureFonts[i].tighten);
        font->setAdvances(kPictureFonts[i].advances);
        pictureFonts[i] = font;
    }
    for (int s = 0; s < kNumSlots; ++s) {
        cassetteRects[s] = cassetteArea(s);
        knobRects[s] = knobArea(s);
    }
    int display = 1;
    settingsStore().getkeyvalue("DynamicDisplay", &display);
    dynamicDisplay = display > 0;
    timer.start();
}

OTUniClientEditor::~OTUniClientEditor()
{
    timer.stop();
    if (getFrame())
        close();
    if (holdsBitmaps)
        OTBitmapFactory::release();
    for (OTPictureFont*& font : pictureFonts) {
        delete font;
        font = nullptr;
    }
    // The plug-in's end has normally written them already, and an unchanged value costs no
    // write; this one stands for an end that could not.
    settingsStore().setkeyvalues(storedOptions());
    std::vector<OTControl*>().swap(mainControls);
}

std::vector<std::pair<std::string, std::string>> OTUniClientEditor::storedOptions() const
{
    return {{"DynamicDisplay", dynamicDisplay ? "1" : "0"}};
}

OTFrame* OTUniClientEditor::getFrame() const
{
    return static_cast<OTFrame*>(frame);
}

bool OTUniClientEditor::getRect(ERect** out)
{
    if (!out)
        return false;
    *out = &rect;
    return true;
}

bool OTUniClientEditor::open(void* parent, void* second)
{
    if (openFlag.load())
        return true;
    if (!holdsBitmaps) {
        OTBitmapFactory::addRef();
        holdsBitmaps = true;
    }
    openFlag.store(true);
    systemWindow = parent;

    auto* root = new OTFrame(CRect(0, 0, kWidth, kHeight), parent, this, plugin, OTBitmapFactory::bitmaps);
    root->setDefaultFontSize(10);
    root->setShowDelay(2);
    root->setHideDelay(5);
    frame = root;

    for (int i = 0; i < kNumPictureFonts; ++i)
        pictureFonts[i]->setStrip(getBmp(kPictureFonts[i].bitmapId));

    buildLearnMenu();
    buildMainWindow();
    root->setDirty(true);
    return true;
}

void OTUniClientEditor::buildLearnMenu()
{
    OTFrame* root = getFrame();
    learnMenu = new OTOptionMenu(CRect(0, 19, 80, 34), this, kLearnMenuTag, root, "default", 0x200001);
    prepareOutlookMenu(learnMenu, this);
    learnMenu->setPictureFont(pictureFonts[5]);
    learnMenu->displayPictureFont = pictureFonts[5];
    learnMenu->rowPictureFont = pictureFonts[4];
    learnMenu->titlePictureFont = pictureFonts[5];
    learnMenu->minWidth = 70;
    learnMenu->maxWidth = 0;
    learnMenu->openOffsetX = 0;
    learnMenu->openOffsetY = 22;
    learnMenu->addEntry("Learn");
    learnMenu->addEntry("Clear");
    learnMenu->extraCallBack = this;
    root->addView(learnMenu);
}

void OTUniClientEditor::close()
{
    if (OTFrame* root = getFrame()) {
        vedoraveShown = vedoravePanel && vedoravePanel->isVisible();
        // The effect page's slot is its additional id once the page exists.
        rememberedSlot = effectPage && effectPage->isVisible() ? static_cast<int>(effectPage->getAdditionalID()) : -1;
        detachEffectSelector(root);
        // A page closed by its own button is out of the window's views; the window's
        // destruction would not reach it.
        // A page still shown stays one of the window's views: the window's destruction would
        // otherwise close it, which takes it out of the views as well.
        OTViewContainer* detached[] = {effectPage, settingsPage, aboutPage, vedoravePanel};
        // A pop-up over a page (the curve chooser) closes first, as the window's destruction
        // would close it; it hands the modal slot back to the page, which the loop below then
        // clears, so the page is not closed out of the window's views and lost.
        for (int i = 0; i < 8; ++i) {
            OTControl* modal = root->getModalControl();
            if (!modal || std::find(std::begin(detached), std::end(detached), modal) != std::end(detached))
                break;
            modal->looseFocus();
        }
        for (OTViewContainer*& page : detached) {
            if (page && root->getModalControl() == page)
                root->setModalControl(nullptr);
            if (page && page->isAttached())
                page = nullptr;
        }
        forgetViews();
        frame = nullptr;
        delete root;
        for (OTViewContainer* page : detached)
            delete page;
    }
    openFlag.store(false);
    systemWindow = nullptr;
    // The strips belong to the bitmap table, which the last window to close empties.
    for (OTPictureFont* font : pictureFonts)
        font->setStrip(nullptr);
    // Only a reference this editor took is given back: a second close (or a close without an
    // open) must not free the images another instance's window still draws with.
    if (holdsBitmaps) {
        holdsBitmaps = false;
        OTBitmapFactory::release();
    }
}

void OTUniClientEditor::detachEffectSelector(OTFrame* root)
{
    // The effect selector belongs to the effect page, never to the frame: an open selector
    // must leave the frame's list before the frame destroys what it holds.
    FXSelect* selector = editView ? editView->getEffectSelector() : nullptr;
    if (!selector)
        return;
    if (root->getModalControl() == selector)
        root->setModalControl(nullptr);
    root->removeView(selector, false);
}

void OTUniClientEditor::forgetViews()
{
    for (CasetteBackground*& cassette : cassettes)
        cassette = nullptr;
    effectPage = nullptr;
    editView = nullptr;
    vedoravePanel = nullptr;
    settingsPage = nullptr;
    aboutPage = nullptr;
    globalPresetMenu = nullptr;
    learnMenu = nullptr;
    dragGhost = nullptr;
    for (OTDragImage*& entry : libraryEntries)
        entry = nullptr;
    dropHighlight = nullptr;
    vedoraveButton = nullptr;
    for (int s = 0; s < kNumSlots; ++s) {
        slotPresetMenus[s] = nullptr;
        slotHandles[s] = nullptr;
        dimOverlays[s] = nullptr;
    }
    swapSource = -1;
    highlightedEntry = -1;
    mainControls.clear();
}

VSTGUI::CBitmap* OTUniClientEditor::getBmp(int id)
{
    return OTBitmapFactory::getBitmap(id);
}

bool OTUniClientEditor::onTimer()
{
    if (plugin && plugin->hasEditorTimer())
        idle();
    return true;
}

bool OTUniClientEditor::modalShown() const
{
    const OTFrame* root = getFrame();
    return root && root->getModalControl();
}

void OTUniClientEditor::idle()
{
    rebindAfterLoad();
    if (OTFrame* root = getFrame()) {
        if (plugin && plugin->takeRedrawRequest())
            root->setDirty(true);
        if (!isInsideIdleStuff())
            root->idle();
        if (modalShown())
            return;
        updateHoverHighlight();
    }
    runDeferredDuties();
}

void OTUniClientEditor::updateHoverHighlight()
{
    OTFrame* root = getFrame();
    if (!root || !plugin)
        return;
    // The frame knows no position once the pointer has left the window: a pointer out there is
    // over no slot, and the last position seen inside must not keep an entry lit.
    CPoint where;
    const bool inside = root->getCurrentMouseLocation(where);
    for (int s = 0; inside && s < kNumSlots; ++s) {
        if (!containsInclusive(cassetteRects[s], where) && !containsInclusive(knobRects[s], where))
            continue;
        const OTEffect* effect = plugin->getSlot(s).getEffect();
        if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
            return;
        const int entry = static_cast<int>(ENGINELIST[effect->type]);
        if (entry == highlightedEntry)
            return;
        if (OTDragImage* lit = libraryEntries[entry]) {
            // The entry lights only for a pointer inside its own area; the pointer itself is
            // over the slot, so the entry is told of a point in its middle.
            const CRect& area = lit->getMouseableArea();
            CPoint inside((area.left + area.right) / 2, (area.top + area.bottom) / 2);
            lit->onMouseEntered(inside, 0);
            // Damage now, not a dirty mark: the frame's idle that turns marks into damage has
            // already run in this step, and the entry is to show its light when this step ends.
            lit->invalid();
        }
        CPoint p = where;
        if (highlightedEntry >= 0 && libraryEntries[highlightedEntry]) {
            libraryEntries[highlightedEntry]->onMouseExited(p, 0);
            libraryEntries[highlightedEntry]->invalid();
        }
        highlightedEntry = entry;
        return;
    }
    if (highlightedEntry >= 0) {
        // An entry the pointer itself went onto is lit by the frame's own hover, which also
        // puts it out when the pointer leaves: it stays lit here.
        OTDragImage* lit = libraryEntries[highlightedEntry];
        if (lit && root->getMouseOverView() != lit) {
            lit->onMouseExited(where, 0);
            lit->invalid();
        }
        highlightedEntry = -1;
    }
}

void OTUniClientEditor::runDeferredDuties()
{
    rebindAfterLoad();
    if (!plugin || modalShown())
        return;
    if (randomizePending.exchange(false)) {
        plugin->clearRandomizePending();
        // bigRandom records the whole-state snapshot before it changes anything.
        plugin->bigRandom();
        for (int k = 0; k < OTUniClient::kNumSlots; ++k)
            plugin->setParameter(k, plugin->getParameter(k));
        if (OTFrame* root = getFrame())
            root->setDirty(true);
        rebindEffectPage();
    }
    if (bankLoadPending.exchange(false) && plugin->runMidiProgramChange())
        if (OTFrame* root = getFrame())
            root->setDirty(true);
}

void OTUniClientEditor::rebindAfterLoad()
{
    // A loaded state may have replaced the effect the page is bound to, and the page draws that
    // effect's value texts: waiting until no page or pop-up is shown would leave an open page
    // drawing an effect that is gone.
    if (plugin && reInitPending.exchange(false))
        rebindEffectPage();
}

void OTUniClientEditor::rebindEffectPage()
{
    if (getFrame() && editView)
        editView->initEngine(editView->getSlot());
}

bool OTUniClientEditor::changeEffect(int slot, int menuPosition)
{
    if (!plugin || !inSlots(slot) || menuPosition < 0 || menuPosition >= static_cast<int>(kNumMenuEffects))
        return false;
    plugin->getUndoManager().addCommand(new OTCommandRememberChunk(slot, plugin));
    const unsigned int type = GUILIST[menuPosition];
    if (!plugin->getSlot(slot).allocNewFX(type))
        return false;
    const char* name = fxinfo[type].name;
    plugin->setSlotPresetName(slot, name);

    // A fresh buffer every time: a stale folder of an earlier call must never be reused.
    char content[OTRegistry::kTextCapacity] = {};
    plugin->getPresetDir(content, -1);
    content[sizeof(content) - 1] = '\0';
    std::string path = content;
    if (!path.empty()) {
        if (path.back() != '/')
            path += '/';
        path += std::string("Effect Presets/") + name + "/" + plugin->getSlotPresetName(slot) + ".otp";
        // A missing or unreadable default leaves the new engine with its defaults.
        plugin->load(path.c_str(), slot, "otp", nullptr);
    }
    rebindEffectPage();
    return true;
}

bool OTUniClientEditor::onKeyUp(VstKeyCode& keyCode)
{
    if (!plugin)
        return false;
    switch (keyCode.virt) {
    case VSTGUI::VKEY_RIGHT:
    case VSTGUI::VKEY_DOWN:
        plugin->setProgram(plugin->getProgram() + 1);
        return true;
    case VSTGUI::VKEY_LEFT:
    case VSTGUI::VKEY_UP:
        plugin->setProgram(plugin->getProgram() - 1);
        return true;
    default:
        return false;
    }
}

void OTUniClientEditor::beginEdit(long index)
{
    if (plugin && index < kNumHostParameters)
        plugin->beginEdit(static_cast<VstInt32>(index));
}

void OTUniClientEditor::endEdit(long index)
{
    if (plugin && index < kNumHostParameters)
        plugin->endEdit(static_cast<VstInt32>(index));
}

void OTUniClientEditor::onMenuOpen(OTOptionMenu* menu)
{
    if (!menu || menu != learnMenu || !plugin)
        return;
    const long parameter = menu->getAdditionalID();
    std::string text = "Clear";
    for (int cc = 0; cc < 128; ++cc) {
        const OTLearnList& list = plugin->getControllerLearnList(cc);
        bool found = false;
        for (int i = 0; i < list.size() && !found; ++i)
            found = list[i] == parameter;
        if (found) {
            text += " (CC: " + std::to_string(cc) + ")";
            break;
        }
    }
    menu->setEntry(kClearRow, text.c_str());
}

void OTUniClientEditor::openAbout()
{
    if (getFrame() && aboutPage)
        aboutPage->showModal(kOTModalCloseInside);
}

void OTUniClientEditor::bigShow(bool show)
{
    for (OTControl* control : mainControls)
        control->setVisible(show);
    if (vedoravePanel && plugin)
        vedoravePanel->setVisible(plugin->isVedoravePanelShown());
}

void OTUniClientEditor::update()
{
    if (OTFrame* root = getFrame(); root && isOpen())
        root->setRedrawAll(true);
}

void OTUniClientEditor::setOpener(Opener opener)
{
    std::lock_guard<std::mutex> lock(openerMutex);
    openerSlot() = std::move(opener);
}

void OTUniClientEditor::openHelp()
{
    char installPath[OTRegistry::kTextCapacity] = {};
    if (!OTRegistry("Plexima", nullptr).getkeyvalue("installpath", installPath))
        return;
    std::string folder = installPath;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder = absoluteFolder(folder + "Manual/");
    struct stat found {};
    const int reason = ::stat(folder.c_str(), &found) != 0 ? errno : S_ISDIR(found.st_mode) ? 0 : ENOTDIR;
    if (reason != 0) {
        if (!toldManualMissing.exchange(true))
            OTMSGBOX("The manual folder \"%s\" cannot be opened (%s).", folder.c_str(), std::strerror(reason));
        return;
    }
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = openerSlot();
    }
    const std::string target = openerTarget(folder);
    if (opener)
        opener(target);
    else
        URLOpener::open(target);
}

#include "editor/OTUniClientEditor.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTPictureFont.h"
#include "UniClient/OTUniClient.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/VSTGUIDefs.h"

extern char** environ;

namespace {

std::mutex openerMutex;

OTUniClientEditor::Opener& openerSlot()
{
    static OTUniClientEditor::Opener opener;
    return opener;
}

// Starts "xdg-open <path>" with an argument vector (no shell) and reaps it off-thread.
void systemOpen(const std::string& path)
{
    char program[] = "xdg-open";
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return;
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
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

}  // namespace

OTUniClientEditor::OTUniClientEditor(AudioEffect* effect) : OTEditorBase(effect)
{
    if (effect)
        effect->setEditor(this);
    keyGrab.store(false);
    for (int i = 0; i < kNumPictureFonts; ++i) {
        auto* font = new OTPictureFont();
        font->setHeight(kPictureFonts[i].height);
        font->setSpacing(kPictureFonts[i].spacing);
        font->setTighten(kPictureFonts[i].tighten);
        font->setAdvances(kPictureFonts[i].advances);
        pictureFonts[i] = font;
    }
}

OTUniClientEditor::~OTUniClientEditor()
{
    if (holdsBitmaps)
        OTBitmapFactory::release();
    for (OTPictureFont*& font : pictureFonts) {
        delete font;
        font = nullptr;
    }
}

OTUniClient* OTUniClientEditor::plugin() const
{
    return static_cast<OTUniClient*>(effect);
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
    if (!holdsBitmaps) {
        OTBitmapFactory::addRef();
        holdsBitmaps = true;
    }
    for (int i = 0; i < kNumPictureFonts; ++i)
        pictureFonts[i]->setStrip(getBmp(kPictureFonts[i].bitmapId));
    systemWindow = parent;
    openFlag.store(true);
    return true;
}

void OTUniClientEditor::close()
{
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

VSTGUI::CBitmap* OTUniClientEditor::getBmp(int id)
{
    return OTBitmapFactory::getBitmap(id);
}

void OTUniClientEditor::idle()
{
    runDeferredDuties();
}

bool OTUniClientEditor::onKeyUp(VstKeyCode& keyCode)
{
    OTUniClient* owner = plugin();
    if (!owner)
        return false;
    switch (keyCode.virt) {
    case VSTGUI::VKEY_RIGHT:
    case VSTGUI::VKEY_DOWN:
        owner->setProgram(owner->getProgram() + 1);
        return true;
    case VSTGUI::VKEY_LEFT:
    case VSTGUI::VKEY_UP:
        owner->setProgram(owner->getProgram() - 1);
        return true;
    default:
        return false;
    }
}

void OTUniClientEditor::runDeferredDuties()
{
    OTUniClient* owner = plugin();
    if (!owner)
        return;
    if (randomizeRequest.exchange(false)) {
        owner->clearRandomizePending();
        owner->bigRandom();
        // Sending the knob values again switches the slots on by the threshold rule.
        for (int k = 0; k < OTUniClient::kNumSlots; ++k)
            owner->setParameter(k, owner->getParameter(k));
    }
    // A program change loads an entry of the bank of MIDI programs; without a bank manager
    // there is no such bank and the notice is simply taken.
    programChangeNotice.exchange(false);
    reinitialise.exchange(false);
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
    folder += "Manual/";
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return;
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = openerSlot();
    }
    if (opener)
        opener(folder);
    else
        systemOpen(folder);
}

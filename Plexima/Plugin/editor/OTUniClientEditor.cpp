#include "editor/OTUniClientEditor.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "OTLib/base/OTRegistry.h"
#include "UniClient/OTUniClient.h"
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

}  // namespace

OTUniClientEditor::OTUniClientEditor(AudioEffect* effect) : OTEditorBase(effect)
{
    if (effect)
        effect->setEditor(this);
    keyGrab.store(false);
}

OTUniClientEditor::~OTUniClientEditor() = default;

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
    systemWindow = parent;
    openFlag.store(true);
    return true;
}

void OTUniClientEditor::close()
{
    openFlag.store(false);
    systemWindow = nullptr;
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

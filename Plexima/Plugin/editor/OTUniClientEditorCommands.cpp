// What the main page's controls do: the dispatcher of their reports and the actions behind it
// (page switches, history, presets, effects dragged from the library and slots dragged onto
// one another).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTViewContainer.h"
#include "UniClient/OTUniClient.h"
#include "editor/OTUniClientEditor.h"
#include "editor/SettingsView.h"
#include "engine/KeyFrameHandler.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandGUI.h"
#include "engine/OTCommandParameter.h"
#include "engine/OTCommandRememberChunk.h"
#include "engine/OTPresetNames.h"
#include "engine/UndoManager.h"

namespace {

// The longest path a preset load takes (the plug-in's path buffers).
constexpr size_t kPathCapacity = 1024;

// Appends part to path with one "/" between them (none added when path is empty or ends in one).
void joinPath(std::string& path, const std::string& part)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += part;
}

// Two snapshots of the same setting, word for word.
bool sameSnapshot(const OTChunk& a, const OTChunk& b)
{
    return a.position == b.position && a.getBuffer() && b.getBuffer() &&
           std::equal(a.getBuffer(), a.getBuffer() + a.position, b.getBuffer());
}

bool isBypassTag(long tag) { return tag > 7 && (tag - 12) % 29 == 5; }

bool inRange(long tag, long first, int count) { return tag >= first && tag < first + count; }

bool containsWithEdges(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

void OTUniClientEditor::valueChanged(VSTGUI::CControl* control)
{
    if (!control || !plugin)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    const bool released = value == 0.0f;
    OTFrame* root = getFrame();

    if (control == learnMenu) {
        const long parameter = learnMenu->getAdditionalID();
        const int row = static_cast<int>(value);
        if (row == kLearnRow)
            plugin->setLearnTarget(static_cast<int>(parameter));
        else if (row == kClearRow && parameter >= 0)
            plugin->clearRemote(static_cast<unsigned int>(parameter));
        return;
    }
    if (inRange(tag, kTagEditFirst, kNumSlots)) {
        if (released)
            openEffectPageCommand(static_cast<int>(tag - kTagEditFirst));
        return;
    }
    switch (tag) {
    case kTagVedorave:
        toggleVedorave();
        break;
    case kTagSettings:
        if (!released)
            return;
        if (settingsPage) {
            static_cast<SettingsView*>(settingsPage)->syncGui();
            settingsPage->showModal(kOTModalAll);
        }
        break;
    case kTagAbout:
        if (!released)
            return;
        openAbout();
        break;
    case kTagUndo:
        if (!released)
            return;
        plugin->getUndoManager().undo(plugin);
        break;
    case kTagRedo:
        if (!released)
            return;
        plugin->getUndoManager().redo(plugin);
        break;
    case kTagGlobalPrevious:
    case kTagGlobalNext:
        if (!released)
            return;
        if (globalPresetMenu)
            stepPresets(plugin, globalPresetMenu, tag == kTagGlobalNext,
                        std::make_unique<OTCommandRememberChunk>(-1, plugin));
        break;
    default:
        if (inRange(tag, kTagSlotHandleFirst, kNumSlots))
            slotSwapDrag(static_cast<OTDragImage*>(control), value);
        else if (inRange(tag, kTagLibraryFirst, kNumLibraryEntries))
            libraryDrag(static_cast<OTDragImage*>(control), static_cast<int>(tag - kTagLibraryFirst), value);
        else if (inRange(tag, kTagPresetPreviousFirst, kNumSlots)) {
            if (released)
                stepEffectPreset(static_cast<int>(tag - kTagPresetPreviousFirst), false);
        } else if (inRange(tag, kTagPresetNextFirst, kNumSlots)) {
            if (released)
                stepEffectPreset(static_cast<int>(tag - kTagPresetNextFirst), true);
        } else if (inRange(tag, kTagPresetMenuFirst, kNumSlots))
            loadSlotPresetFromMenu(static_cast<int>(tag - kTagPresetMenuFirst), static_cast<OTOptionMenu*>(control));
        else if (tag == kTagGlobalPresets)
            globalPresetCommand(static_cast<OTOptionMenu*>(control));
        else if (isBypassTag(tag) && tag < OTUniClient::kNumParams) {
            const int index = static_cast<int>(tag);
            plugin->getUndoManager().addCommand(new OTCommandParameter(index, plugin->getParameter(index), value));
            plugin->setParameterAutomated(index, value);
        } else if (tag == OTUniClient::kRandomize || tag == kTagDryWet || (tag >= 0 && tag < kNumSlots))
            plugin->setParameterAutomated(static_cast<VstInt32>(tag), value);
        return;
    }
    if (root)
        root->setDirty(true);
}

void OTUniClientEditor::openEffectPageCommand(int slot)
{
    plugin->getUndoManager().addCommand(new OTCommandGUI(slot, slot, false, true));
    showEffectPage(slot);
}

void OTUniClientEditor::toggleVedorave()
{
    if (!vedoravePanel)
        return;
    const bool shown = !vedoravePanel->isVisible();
    plugin->setVedoravePanelShown(shown);
    vedoravePanel->setVisible(shown);
}

void OTUniClientEditor::stepEffectPreset(int slot, bool forwards)
{
    const OTEffect* effect = plugin->getSlot(slot).getEffect();
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return;
    char content[kPathCapacity] = {};
    plugin->getPresetDir(content, -1);
    std::string folder = content;
    joinPath(folder, "Effect Presets");
    joinPath(folder, fxinfo[effect->type].name);
    // A folder that does not fit leaves nothing to step through.
    if (folder.size() + 1 >= kPathCapacity)
        return;
    // A file that cannot be loaded is passed over, quietly, for the next one that can; the
    // press keeps one history step, and only when a file loaded.
    const OTPresetNames names = plugin->presetNames();
    auto before = std::make_unique<OTCommandRememberChunk>(slot, plugin);
    folder += '/';
    std::vector<std::string> refused;
    bool loaded = false;
    // Each file once, from the one after the shown preset on: a refused file's neighbour is the
    // next offer, whatever its name.
    for (const std::string& name : presetStepOrder(folder.c_str(), plugin->getSlotPresetName(slot), forwards)) {
        // Only the presets the slot's menu lists are offered: a file of another kind ("Read
        // Me.txt") is no preset at all, and the notice's way to see why it failed would not
        // find it.
        if (name.size() <= 3 || name.compare(name.size() - 3, 3, "otp") != 0)
            continue;
        const std::string path = folder + name;
        loaded = plugin->loadPresetFile(path, slot, true, nullptr);
        if (loaded)
            break;
        refused.push_back(path);
    }
    OTOptionMenu::tellRefusedSteps(refused, loaded);
    if (!loaded)
        return;
    // With one preset that loads, the step loads the shown one again: a history step is kept only
    // when that gave something back (a turned knob), never one that would change nothing.
    const OTCommandRememberChunk after(slot, plugin);
    const bool changed = !sameSnapshot(before->getBefore(), after.getBefore()) ||
                         names.slots[slot] != plugin->getSlotPresetNameText(slot);
    if (changed)
        plugin->getUndoManager().addDoneCommand(before.release(), names);
    if (OTFrame* root = getFrame())
        root->setDirty(true);
}

bool OTUniClientEditor::stepPresets(OTUniClient* plugin, OTOptionMenu* menu, bool forwards,
                                    std::unique_ptr<OTCommandBase> before)
{
    // The history step records the state before the press, and is kept only when a file loaded:
    // a press that loads nothing leaves the history (and what can be redone) as it was.
    const OTPresetNames names = plugin->presetNames();
    if (!menu->changePreset(forwards))
        return false;
    plugin->getUndoManager().addDoneCommand(before.release(), names);
    return true;
}

void OTUniClientEditor::loadSlotPresetFromMenu(int slot, OTOptionMenu* menu)
{
    plugin->getUndoManager().addCommand(new OTCommandRememberChunk(-1, plugin));
    std::string path;
    if (menu->getFilePath(path, "otp") && path.size() < kPathCapacity)
        plugin->load(path.c_str(), slot, "otp", nullptr);
}

void OTUniClientEditor::globalPresetCommand(OTOptionMenu* menu)
{
    if (menu->getValue() == 0.0f) {
        plugin->save(nullptr, -1, "otpg", nullptr, nullptr);
        menu->ScanFolder(nullptr, "otpg", -1, true);
        // The new file is the one shown: the arrows step on in the bank it was saved into, even
        // where another bank holds a preset of the same name.
        if (!plugin->getSavedPresetPath().empty())
            menu->keepFolderOf(plugin->getSavedPresetPath());
        return;
    }
    // A press of the arrows keeps one history step for all the files it offers.
    const bool stepping = menu->isStepping();
    if (!stepping)
        plugin->getUndoManager().addCommand(new OTCommandRememberChunk(-1, plugin));
    std::string path;
    const bool loaded = menu->getFilePath(path, "otpg") && path.size() < kPathCapacity &&
                        plugin->loadPresetFile(path, -1, stepping, nullptr);
    if (stepping && !loaded)
        menu->refuseStep();
    if (OTFrame* root = getFrame())
        root->setDirty(true);
}

int OTUniClientEditor::slotAt(const CPoint& where) const
{
    for (int s = 0; s < kNumSlots; ++s)
        if (containsWithEdges(cassetteRects[s], where) || containsWithEdges(knobRects[s], where))
            return s;
    return -1;
}

void OTUniClientEditor::hideDropHighlight()
{
    if (dropHighlight && dropHighlight->isVisible()) {
        dropHighlight->setVisible(false);
        dropHighlight->invalid();
    }
}

void OTUniClientEditor::highlightDropSlot(int slot)
{
    if (!dropHighlight)
        return;
    const CRect& c = cassetteRects[slot];
    CRect area = dropHighlight->getViewSize();
    const CRect target(c.left - 20, c.top + 3, c.left + 117, c.bottom - 3);
    dropHighlight->setViewSize(CRect(target));
    dropHighlight->setMouseableArea(target);
    dropHighlight->setVisible(true);
    area.unite(target);
    if (OTFrame* root = getFrame())
        root->invalidRect(area);
}

void OTUniClientEditor::libraryDrag(OTDragImage* handle, int entry, float value)
{
    const CPoint where = handle->getCurrentMouse();
    const int slot = slotAt(where);
    if (slot < 0) {
        hideDropHighlight();
        // Let go off the slots and off the entry: the frame still takes the pointer to be over the
        // entry it pressed, which stays lit until a move; no move need come before the next paint.
        OTFrame* root = getFrame();
        if (value > 0.0f && root && root->getMouseOverView() == handle &&
            !handle->getMouseableArea().pointInsideWithEdges(where))
            root->endHover();
        handle->invalid();
        return;
    }
    if (value <= 0.0f) {
        highlightDropSlot(slot);
        return;
    }
    hideDropHighlight();
    dropEffect(slot, static_cast<int>(GUILIST[entry]));
    handle->invalid();
}

bool OTUniClientEditor::dropEffect(int slot, int fxType)
{
    if (fxType < 0 || fxType >= static_cast<int>(kNumFXTypes))
        return false;
    // Types outside the menu map to position 0; only a menu type round-trips.
    const int position = static_cast<int>(ENGINELIST[fxType]);
    if (static_cast<int>(GUILIST[position]) != fxType)
        return false;
    if (!changeEffect(slot, position))
        return false;
    if (OTFrame* root = getFrame())
        root->setDirty(true);
    return true;
}

void OTUniClientEditor::placeDragGhost(const CPoint& topLeft)
{
    CRect area = dragGhost->getViewSize();
    const CRect target(topLeft.x, topLeft.y, topLeft.x + 137, topLeft.y + 110);
    dragGhost->setViewSize(CRect(target));
    area.unite(target);
    if (OTFrame* root = getFrame())
        root->invalidRect(area);
}

void OTUniClientEditor::dropDragGhost()
{
    if (!dragGhost)
        return;
    dragGhost->setFollowing(false);
    dragGhost->setVisible(false);
    if (OTFrame* root = getFrame())
        root->invalidRect(dragGhost->getViewSize());
}

void OTUniClientEditor::slotSwapDrag(OTDragImage* handle, float value)
{
    const CPoint where = handle->getCurrentMouse();
    // The ghost follows the pointer wherever it goes, over a slot or not.
    if (value == 0.0f && dragGhost && dragGhost->isVisible())
        placeDragGhost(CPoint(where.x - ghostGrab.x, where.y - ghostGrab.y));
    const int slot = slotAt(where);
    if (slot < 0) {
        hideDropHighlight();
        handle->invalid();
        if (value == 1.0f)
            dropDragGhost();
        return;
    }
    if (value < 0.0f) {
        const OTEffect* effect = plugin->getSlot(slot).getEffect();
        const int type = effect ? effect->type : -1;
        if (dragGhost) {
            const int index = type >= 0 && type < static_cast<int>(kNumFXTypes) ? static_cast<int>(ENGINELIST[type]) : 0;
            dragGhost->setSourceOffsetY(110 * index);
            const CRect& at = handle->getViewSize();
            ghostGrab = CPoint(where.x - at.left, where.y - at.top);
            placeDragGhost(CPoint(at.left, at.top));
            dragGhost->setFollowing(true);
            dragGhost->setVisible(true);
        }
        swapSource = slot;
        return;
    }
    if (value == 0.0f) {
        if (slot != swapSource)
            highlightDropSlot(slot);
        return;
    }
    hideDropHighlight();
    dropDragGhost();
    if (swapSource != -1 && swapSource != slot)
        swapSlots(swapSource, slot);
    swapSource = -1;
    handle->invalid();
}

bool OTUniClientEditor::swapSlots(int a, int b)
{
    if (!inSlots(a) || !inSlots(b) || a == b)
        return false;
    // The records written and exchanged are the slots as they are: no state loads in between.
    const auto state = plugin->lockState();
    plugin->getUndoManager().addCommand(new OTCommandRememberChunk(-1, plugin));
    OTDynamicWriteChunk fromA;
    OTDynamicWriteChunk fromB;
    for (auto [chunk, slot] : {std::pair<OTDynamicWriteChunk*, int>{&fromA, a}, {&fromB, b}}) {
        chunk->measureOnly = false;
        chunk->tempo = 120.0f;
        chunk->sampleRate = 44100.0f;
        chunk->position = OTChunk::kHeaderWords;
        plugin->getSlot(slot).write(*chunk);
        chunk->writeHeader(kSwapChunkType);
    }
    return exchangeSlotRecords(fromA, fromB, a, b);
}

bool OTUniClientEditor::exchangeSlotRecords(OTChunk& fromA, OTChunk& fromB, int a, int b)
{
    // Both headers are checked before either slot is touched, so a damaged one changes nothing.
    if (!fromA.readHeader(false) || !fromB.readHeader(false))
        return false;
    // Processing runs both slots and morphs their lanes: it waits while they are exchanged, as
    // it does while a state loads, or it would play an effect while the record rebuilds it. A
    // state load takes turns with the exchange, so neither unblocks audio while the other runs.
    const auto state = plugin->lockState();
    const bool wasBlocked = plugin->isAudioBlocked();
    plugin->blockAudio(0);
    plugin->getSlot(b).read(fromA, false);
    plugin->getSlot(a).read(fromB, false);
    KeyFrameHandler spare;
    spare.copyFrom(plugin->getKeyFrames(a));
    plugin->getKeyFrames(a).copyFrom(plugin->getKeyFrames(b));
    plugin->getKeyFrames(b).copyFrom(spare);
    if (!wasBlocked)
        plugin->unblockAudio();
    if (vedoravePanel)
        vedoravePanel->setDirty(true);
    if (OTFrame* root = getFrame())
        root->setRedrawAll(true);
    return true;
}

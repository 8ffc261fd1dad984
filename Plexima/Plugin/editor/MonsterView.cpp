/*
 * Builds a panel of lane editors, buttons, a fader and a preset menu, with the view itself as
 * listener, so each action arrives in valueChanged and is told apart by its tag. The key frames,
 * the fader value, the lock and the preset name live in the plug-in object; the view holds only
 * what it needs for drawing. Changes made elsewhere are picked up by update(), which compares the
 * plug-in's state with what was last shown. The line is not a child control: it is painted over
 * the lanes after the container has drawn them.
 */
#include "editor/MonsterView.h"

#include <memory>
#include <string>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "editor/EditView.h"
#include "editor/KeyFrameHandlerView.h"
#include "editor/MenuSkin.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "editor/VedoraveFader.h"
#include "engine/KeyFrameHandler.h"
#include "engine/OTCommandAttribute.h"
#include "engine/OTCommandRememberVedoraveChunk.h"
#include "vstgui/CBitmap.h"

using control_support::growMouseArea;

MonsterView::MonsterView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame)
    : OTViewContainer(size, listener, tag, frame)
{
    // Without a frame, or with an editor of another type, editor stays null, and plugin and
    // learnMenu with it. The panel is still built, so each later use of the plug-in here needs its
    // own null check.
    auto* editor = frame ? dynamic_cast<OTUniClientEditor*>(static_cast<AEffGUIEditor*>(frame->getEditor())) : nullptr;
    plugin = editor ? editor->getPlugin() : nullptr;
    OTControl* learnMenu = editor ? editor->getLearnMenu() : nullptr;
    lineImage = EditView::image("Main Vedorave FDR IND.png");

    VSTGUI::CBitmap* bg = EditView::image("Main Vedorave BG.bmp");
    // When the picture is not available, the background takes the panel's own size.
    CRect bgRect(0, 0, bg ? static_cast<long>(bg->getWidth()) : size.width(), bg ? static_cast<long>(bg->getHeight()) : size.height());
    auto* background = new OTBackgroundImage(bgRect, this, kBackground, frame, bg);
    background->setMouseEnabled(false);
    addControl(background, 0, 0);

    presetMenu = new OTOptionMenu(CRect(0, 0, 127, 20), this, kPresetMenu, frame, "Default", 0x2001C8);
    prepareOutlookMenu(presetMenu, editor);
    presetMenu->openOffsetX = -14;
    presetMenu->openOffsetY = 22;
    presetMenu->maxWidth = 0;
    presetMenu->valueStrip = nullptr;
    presetMenu->valueStripFrameHeight = 17;
    presetMenu->scrollBarColour = presetMenu->scrollThumbColour = VSTGUI::MakeCColor(192, 192, 192, 255);
    // The field's plate carries its menu arrow in the last 10 pixels: a name ends 3 pixels
    // before it, and keeps as much room on the left so that it stays centred on the plate.
    presetMenu->displayIndent = 13;
    presetMenu->displayRightIndent = 13;
    // The menu gets the address of the plug-in's own name string, not a copy, so that string has
    // to live as long as the menu uses it.
    if (plugin)
        presetMenu->displayText = const_cast<std::string*>(&plugin->getVedoraveName());
    addControl(presetMenu, 75, 22);
    growMouseArea(presetMenu, 0, 4, 0, 4);

    const int arrows[2] = {kPrevPreset, kNextPreset};
    const char* arrowImages[2] = {"Main BTN Preset Previous.png", "Main BTN Preset Next.png"};
    for (int a = 0; a < 2; ++a) {
        auto* arrow = new OnMouseOverButton(CRect(0, 0, 17, 17), this, arrows[a], frame);
        arrow->setBackground(EditView::image(arrowImages[a]));
        addControl(arrow, a ? 200 : 56, 22);
        growMouseArea(arrow, 2, 4, 2, 4);
    }
    auto* lock = new OnMouseOverButtonWithState(CRect(0, 0, 28, 28), this, kLock, frame);
    lock->setBackground(EditView::image("Main Vedorave BTN Lock.png"));
    lock->toggleOnRelease = true;
    addControl(lock, 21, 18);
    growMouseArea(lock, 5, 3, 5, 3);

    // Shared recipe for the clear and randomize buttons. Only the randomize buttons pass learn as
    // true, since their tags are plug-in indices; the clear buttons use tags private to this
    // panel.
    auto momentary = [&](int tag, const char* imageName, int x, int y, bool learn) {
        auto* b = new OnMouseOverButtonWithState(CRect(0, 0, 18, 16), this, tag, frame);
        b->setBackground(EditView::image(imageName));
        b->momentary = true;
        if (learn)
            b->learnMenu = learnMenu;
        addControl(b, x, y);
        return b;
    };
    growMouseArea(momentary(kClearAll, "Main Vedorave BTN Clear.png", 26, 372, false), 15, 0, 15, 0);
    growMouseArea(momentary(OTUniClient::kVedoraveTriggerBase, "Main Vedorave BTN Rnd.png", 26, 355, true), 5, 0, 5, 0);
    // Columns are 19 pixels apart and 18 wide, which leaves one pixel between neighbours. Lane 7
    // starts at 62 + 133 = 195 and ends at 213, just inside the fader line, which runs from 59 to
    // 214.
    for (int i = 0; i < kLanes; ++i) {
        momentary(kClearLane + i, "Main Vedorave BTN Clear.png", 61 + 19 * i, 372, false);
        momentary(OTUniClient::vedoraveLaneTrigger(i), "Main Vedorave BTN Rnd.png", 61 + 19 * i, 355, true);
        // The lane view works on the plug-in's own key frames through this pointer, or gets null
        // when there is no plug-in.
        auto* lane = new KeyFrameHandlerView(CRect(0, 0, 18, 287), this, kLane + i, frame, plugin ? &plugin->getKeyFrames(i) : nullptr);
        // The plug-in object records the lane's edits for undo and gives its slot's colours.
        lane->setPlugin(plugin);
        lane->setLane(i);
        addControl(lane, 62 + 19 * i, 59);
    }
    auto* fader = new VedoraveFader(CRect(0, 0, 48, 307), this, OTUniClient::kVedorave, frame,
                                    EditView::image("Main Vedorave FDR.png"),
                                    plugin ? plugin->parameterSource(OTUniClient::kVedorave) : nullptr);
    fader->learnMenu = learnMenu;
    addControl(fader, 11, 52);
    // Comes last because it fills presetMenu, which has to exist by then.
    scanPreset();
}

MonsterView::~MonsterView() = default;

// Runs once at construction and again after each save from the menu, so that a new file shows up
// in the list.
void MonsterView::scanPreset()
{
    if (!presetMenu)
        return;
    OTRegistry store("Plexima", nullptr);
    char folder[OTRegistry::kTextCapacity] = {};
    // Always a clearing scan first, so the save entry and the title exist even without a save
    // folder, and repeated scans never pile up the user folder's presets.
    const bool saveFolder = store.getkeyvalue("vedoravesavepath", folder);
    // Forces an end to the text inside the buffer, however much the registry call wrote. With no
    // stored value the buffer keeps its initial zeros.
    folder[sizeof(folder) - 1] = '\0';
    presetMenu->ScanFolder(saveFolder ? folder : "", "dic", -1, true);
    char user[OTRegistry::kTextCapacity] = {};
    // The test of the first character also guarantees that path is not empty when back() is called
    // on it below.
    if (store.getkeyvalue("vedoraveuserpath", user) && user[0]) {
        user[sizeof(user) - 1] = '\0';
        std::string path(user);
        if (path.back() != '/')
            path += '/';
        presetMenu->ScanFolder(path.c_str(), "dic", -1, false);
    }
}

// Maps the parameter to a strip 155 wide and 3 high that rises as the value grows. At 0 its top is
// 70 above the panel's bottom edge, at 0.5 it is 70 + 136 = 206 above, and at 1 it is 342 above.
// Without a plug-in the value counts as 0.
CRect MonsterView::lineRect() const
{
    const float v = plugin ? control_support::read(plugin->parameterSource(OTUniClient::kVedorave)) : 0.0f;
    const long top = size.bottom - 70 - control_support::truncIndex(static_cast<double>(kLineTravel) * v);
    return CRect(size.left + 59, top, size.left + 214, top + 3);
}

void MonsterView::drawLine(CDrawContext* context)
{
    if (lineImage && context)
        lineImage->draw(context, lineRect(), CPoint(0, 0));
}

void MonsterView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    // The children go first so that the line lies on top of the lanes; the flag then tells
    // drawRect that the line is already there.
    OTViewContainer::draw(context);
    drawLine(context);
    lineDrawn = true;
}

void MonsterView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    // A dirty panel, or an update over all of it, is drawn whole through draw(), line and all;
    // the line's soft edges drawn a second time over themselves would come out heavier than
    // after an update of a few lanes, where only the lanes are drawn anew under it.
    lineDrawn = false;
    // The flag is cleared right before this call because a draw() from outside drawRect leaves it
    // true, and the line would then be missing after a partial update.
    OTViewContainer::drawRect(context, updateRect);
    if (!lineDrawn)
        drawLine(context);
}

CMouseEventResult MonsterView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInside(where))
        return VSTGUI::kMouseEventNotHandled;
    return OTViewContainer::onMouseDown(where, buttons);
}

void MonsterView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (plugin) {
        // The line belongs to no child control, so a moved value has to mark the whole panel
        // dirty. lastDrawn starts at -1, outside the range 0 to 1, which makes the first update
        // count as a change.
        const float v = control_support::read(plugin->parameterSource(OTUniClient::kVedorave));
        if (v != lastDrawn) {
            lastDrawn = v;
            setDirty(true);
        }
        const float locked = plugin->options.vedoraveLock.load() ? 1.0f : 0.0f;
        if (OTControl* lock = getControlByTag(kLock); lock && lock->getValue() != locked)
            lock->setValue(locked);
    }
    // Runs last, so the container already sees the dirty flag and the lock state set above.
    OTViewContainer::update(context);
}

// Has to be called before a lane is touched, while the old key frames are still in place. It uses
// plugin unchecked; valueChanged has already returned if there is none.
void MonsterView::snapshot()
{
    plugin->getUndoManager().addCommand(new OTCommandRememberVedoraveChunk(plugin));
}

// Takes no snapshot itself, so that clearing all lanes can put eight calls under one undo step.
// calculateValues has to follow the change, or the computed values would still belong to the old
// key frames.
void MonsterView::clearLane(int lane)
{
    KeyFrameHandler& k = plugin->getKeyFrames(lane);
    k.clear();
    k.calculateValues();
}

void MonsterView::randomizeLane(int lane)
{
    KeyFrameHandler& k = plugin->getKeyFrames(lane);
    k.randomizeAll();
    k.calculateValues();
}

void MonsterView::valueChanged(VSTGUI::CControl* control)
{
    if (!control || !plugin)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    // The tag minus the base gives the lane: 8811 - 8809 is lane 2. A value of 1 does nothing;
    // only a lower one acts.
    if (tag >= kClearLane && tag < kClearLane + kLanes) {
        if (value < 1.0f) {
            snapshot();
            clearLane(static_cast<int>(tag - kClearLane));
        }
    } else if (tag >= OTUniClient::vedoraveLaneTrigger(0) && tag < OTUniClient::vedoraveLaneTrigger(kLanes)) {
        if (value < 1.0f) {
            snapshot();
            randomizeLane(static_cast<int>(tag - OTUniClient::vedoraveLaneTrigger(0)));
        }
    } else if (tag == kPrevPreset || tag == kNextPreset) {
        // The undo command is built here, before any file is loaded, and its ownership passes to
        // stepPresets.
        if (value == 0.0f)
            OTUniClientEditor::stepPresets(plugin, presetMenu, tag == kNextPreset,
                                           std::make_unique<OTCommandRememberVedoraveChunk>(plugin));
    } else if (tag == OTUniClient::kVedorave) {
        // Goes through the automated setter so that the host learns of the move. The line needs no
        // separate step, as lineRect reads the parameter itself.
        plugin->setParameterAutomated(OTUniClient::kVedorave, value);
    } else if (tag == kClearAll) {
        if (value < 1.0f) {
            // One snapshot covers all eight lanes, so a single undo brings them back together.
            snapshot();
            for (int i = 0; i < kLanes; ++i)
                clearLane(i);
            plugin->resetVedoraveName();
        }
    } else if (tag == kLock) {
        const bool on = value > 0.0f;
        // The command reads the old lock state from the option, so it must be built before the
        // store below. Switching the lock on records 0 as old and 1 as new.
        plugin->getUndoManager().addCommand(
            new OTCommandAttribute(0, kLock, plugin->options.vedoraveLock.load() ? 1 : 0, static_cast<int>(value), 0));
        plugin->options.vedoraveLock.store(on);
    } else if (tag == kPresetMenu) {
        // A nonzero value means a file was chosen; zero is the menu's save entry.
        if (value != 0.0f) {
            // A press of the arrows keeps one history step for all the files it offers.
            const bool stepping = presetMenu->isStepping();
            if (!stepping)
                snapshot();
            std::string path;
            // The load is tried only if the menu yields a path. While stepping, a file that fails
            // is reported back through refuseStep; a direct choice that fails needs no such
            // answer.
            const bool loaded = presetMenu->getFilePath(path, "dic") && plugin->loadVedorave(path.c_str(), nullptr, stepping);
            if (stepping && !loaded)
                presetMenu->refuseStep();
        } else {
            plugin->saveVedorave(nullptr, nullptr);
            scanPreset();
        }
    } else if (tag == OTUniClient::kVedoraveTriggerBase) {
        if (value < 1.0f) {
            snapshot();
            for (int i = 0; i < kLanes; ++i)
                randomizeLane(i);
        }
    }
    // Reached from every branch, so a change to lanes, lock or preset name gets the panel redrawn.
    setDirty(true);
}

/*
 * Builds a settings page from a table of check boxes, a threshold menu and a close button, and
 * carries values both ways between them and the plug-in. The constructor creates the controls and
 * ends with syncGui, which loads them from the current options. A click comes back through
 * valueChanged, where the control's tag selects the option to set and the key to store. The tag is
 * thus the link between table row, control and option, and boxes uses the same indices as kBoxes.
 */
#include "editor/SettingsView.h"

#include <atomic>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "editor/MenuSkin.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "vstgui/CBitmap.h"

namespace {

// One check box: its tag, where it sits on the page and the preferences key it writes.
struct Box {
    long tag;
    int x;
    int y;
    // Used as the stored name exactly as spelled; respelling one would write the setting under a
    // different key.
    const char* key;
};

// In creation order; the threshold menu comes between 10015 and 10014.
constexpr Box kBoxes[SettingsView::kNumBoxes] = {
    {10001, 29, 43, "DynamicDisplay"},  {10002, 29, 67, "CCRecallLock"},     {10009, 29, 91, "ignorePrgChange"},
    {10003, 29, 115, "dynamicsigflow"}, {10012, 276, 115, "dynamicsigflowPP"}, {10004, 29, 139, "resetafterload"},
    {10013, 276, 139, "resetafterloadPP"}, {10006, 29, 163, "offontop"},     {10015, 276, 163, "offontopPP"},
    {10014, 276, 187, "ThreshholdPP"},  {10018, 29, 211, "MIDI out"},        {10019, 276, 211, "MIDI outPP"},
    {10016, 29, 235, "syncedhoststop"}, {10017, 276, 235, "syncedhoststopPP"}, {10010, 29, 259, "bypasslock"},
    {10020, 29, 283, "globalwetmode"},
};
// Boxes 0 to 8, ending with 10015, are added before the threshold menu, 9 to 14 after it, and 15
// after the close button. Inserting a row near the start of the table shifts these groups.
constexpr int kBoxesBeforeMenu = 9;

// The plug-in flag a box sets; null for the editor's dynamic display (10001) and unknown tags.
std::atomic<bool>* optionOf(OTUniClient* plugin, long tag)
{
    OTUniClient::Options& o = plugin->options;
    switch (tag) {
    case 10002: return &o.CCRecallLock;
    case 10009: return &o.ignorePrgChange;
    case 10003: return &o.dynamicsigflow;
    case 10012: return &o.dynamicsigflowPP;
    case 10004: return &o.resetafterload;
    case 10013: return &o.resetafterloadPP;
    case 10006: return &o.offontop;
    case 10015: return &o.offontopPP;
    case 10014: return &o.ThreshholdPP;
    case 10018: return &o.midiOut;
    case 10019: return &o.midiOutPP;
    case 10016: return &o.syncedhoststop;
    case 10017: return &o.syncedhoststopPP;
    case 10010: return &o.bypasslock;
    case 10020: return &o.globalwetmode;
    default: return nullptr;
    }
}

const Box* boxOf(long tag)
{
    for (const Box& b : kBoxes)
        if (b.tag == tag)
            return &b;
    return nullptr;
}

CRect grownBy(const CRect& r, long dx, long dy) { return CRect(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy); }

}  // namespace

SettingsView::SettingsView(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : PicturePage(size, listener, tag, frame, "Settings BG.png")
{
    // Must be set before the menu is prepared and before syncGui, since both read it. It may be
    // null, in which case the menu keeps its default look and plugin stays null.
    editor = editorOf(frame);

    auto addBox = [&](int i) {
        const Box& b = kBoxes[i];
        auto* box = new OnMouseOverButtonWithState(CRect(0, 0, 19, 15), this, static_cast<int>(b.tag), frame);
        box->setBackground(control_support::namedBitmap("Settings BTN Check.png"));
        box->threshold = 1.0f;
        // The box flips between 0 and 1 on the press and reports once, so valueChanged runs a
        // single time per click.
        box->toggleOnPress = true;
        addControl(box, b.x, b.y);
        // Taken from the view size only after addControl has been given the position. Growing by 5
        // on each side turns the 19 by 15 box into a 29 by 25 target.
        box->setMouseableArea(grownBy(box->getViewSize(), 5, 5));
        boxes[i] = box;
    };
    for (int i = 0; i < kBoxesBeforeMenu; ++i)
        addBox(i);

    thresholdMenu = new OTOptionMenu(CRect(0, 0, 53, 13), this, kTagThreshold, frame, nullptr, 0x200002);
    if (editor) {
        prepareOutlookMenu(thresholdMenu, editor);
        thresholdMenu->setPictureFont(editor->pictureFonts[5]);
        thresholdMenu->displayPictureFont = editor->pictureFonts[5];
        thresholdMenu->titlePictureFont = editor->pictureFonts[5];
        thresholdMenu->rowPictureFont = editor->pictureFonts[4];
    }
    thresholdMenu->openOffsetX = 0;
    thresholdMenu->openOffsetY = 18;
    for (const char* row : {"1%", "2%", "3%", "4%", "5%"})
        thresholdMenu->addEntry(row);
    thresholdMenu->valueStrip = control_support::namedBitmap("Settings VAL Threshold.png");
    thresholdMenu->valueStripFrameHeight = 13;
    addControl(thresholdMenu, 29, 189);
    thresholdMenu->setMouseableArea(grownBy(thresholdMenu->getViewSize(), 2, 5));

    for (int i = kBoxesBeforeMenu; i < kNumBoxes - 1; ++i)
        addBox(i);

    closeButton = new OnMouseOverButton(CRect(0, 0, 59, 15), this, static_cast<int>(kTagClose), frame);
    closeButton->setBackground(control_support::namedBitmap("Settings BTN Hovered.png"));
    closeButton->hoverOnly = true;
    addControl(closeButton, 131, 290);
    closeButton->setMouseableArea(grownBy(closeButton->getViewSize(), 7, 7));

    addBox(kNumBoxes - 1);
    // Has to come last: syncGui uses every box, the menu and the close button without null checks.
    syncGui();
}

OnMouseOverButtonWithState* SettingsView::getBox(long tag) const
{
    // Searches the table for the index and returns the control at that index, so the threshold and
    // close tags give null.
    for (int i = 0; i < kNumBoxes; ++i)
        if (kBoxes[i].tag == tag)
            return boxes[i];
    return nullptr;
}

void SettingsView::syncGui()
{
    // Fetched again on each call, so the page picks up the plug-in the editor currently has.
    if (editor)
        plugin = editor->getPlugin();
    if (!plugin)
        return;
    for (int i = 0; i < kNumBoxes; ++i) {
        const std::atomic<bool>* option = optionOf(plugin, kBoxes[i].tag);
        // A null option here means box 10001, whose state lives in the editor; with no editor it
        // shows as off.
        const bool on = option ? option->load() : (editor && editor->getDynamicDisplay());
        boxes[i]->setValue(on ? 1.0f : 0.0f);
    }
    // The shown row is the truncated product, so 0.01 shows the second row ("2%").
    thresholdMenu->setValue(static_cast<float>(static_cast<int>(plugin->getKnobThreshold() * 100.1f)));
    // Clears a highlight left from the last time the page was open, as closing it may not bring an
    // exit event.
    closeButton->hovered = false;
}

void SettingsView::valueChanged(VSTGUI::CControl* control)
{
    if (!control || !plugin)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    const int stored = static_cast<int>(value);
    const bool on = stored > 0;
    if (tag == kTagClose) {
        looseFocus();
        return;
    }
    if (tag == kTagThreshold) {
        // The menu value is the row index, so row 3 stores 0.03. syncGui turns that back with 0.03
        // * 100.1 = 3.003, truncated to 3; the extra 0.1 keeps float rounding from dropping it to
        // row 2.
        plugin->setKnobThreshold(value * 0.01f);
        return;
    }
    const Box* box = boxOf(tag);
    if (!box)
        return;
    // This option goes through the plug-in's setter instead of a plain store, so the test must
    // stay ahead of optionOf, which also knows the tag.
    if (tag == 10003)
        plugin->setDynamicSignalFlow(on, true);
    else if (std::atomic<bool>* option = optionOf(plugin, tag))
        option->store(on);
    else if (editor)
        editor->setDynamicDisplay(on);
    // Reached only for check boxes, including the editor's dynamic display; the close and
    // threshold branches have returned by now. The stored number is 0 or 1.
    OTRegistry("Plexima", nullptr).setkeyvalue(box->key, stored);
}

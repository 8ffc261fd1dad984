#pragma once
// The plug-in's editor object: created with the plug-in object and kept for its whole life. It
// owns the nine picture fonts and a 25 ms timer, builds the window root and the MIDI-learn menu
// when the host opens its view, polls the plug-in on every idle and carries out the requests the
// plug-in object raises for it (redraw, randomize, MIDI program change, page re-binding) once no
// page is shown modally.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "OTLib/gui/OTGuiTimer.h"
#include "OTLib/gui/OTOptionMenuExtraCallBack.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "engine/OTEffectPageHost.h"
#include "vstgui/AEffGUIEditor.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CRect.h"

class CasetteBackground;
class EditView;
class OTControl;
class OTDisplay;
class OTDragImage;
class OTFrame;
class OTOptionMenu;
class OTPictureFont;
class OTUniClient;
class OTViewContainer;

namespace VSTGUI {
class CBitmap;
}

class OTUniClientEditor : public OTEditorBase,
                          public AEffGUIEditor,
                          public VSTGUI::CControlListener,
                          public OTOptionMenuExtraCallBack,
                          public OTTimerReceiver,
                          public OTEffectPageHost {
public:
    // Opens a path with the system's opener; replaceable for tests.
    using Opener = std::function<void(const std::string& path)>;

    static constexpr int kNumSlots = 8;
    static constexpr int kNumLibraryEntries = 24;
    static constexpr int kNumPictureFonts = 9;
    static constexpr int kWidth = 739;
    static constexpr int kHeight = 511;
    static constexpr int kTimerMs = 25;
    // Parameters at and above this index are not the host's: their gestures stay here.
    static constexpr long kNumHostParameters = 252;
    static constexpr long kLearnMenuTag = 1000000;
    static constexpr int kLearnRow = 0;
    static constexpr int kClearRow = 1;

    explicit OTUniClientEditor(AudioEffect* effect);
    ~OTUniClientEditor() override;

    // ---- the protocol's editor calls ----
    bool getRect(ERect** rect) override;
    // Builds the window root on the parent (a window host, or null) and the MIDI-learn menu;
    // does nothing while already open. Always true.
    bool open(void* parent, void* second) override;
    // Remembers the Vedorave panel and effect page, destroys the window with every view, forgets
    // every page and control pointer and gives back the image reference it holds.
    void close() override;
    // The idle cycle: redraw request, the frame's idle, hover highlight, then deferred duties.
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override { return false; }
    // The arrow keys step through programs, on release only.
    bool onKeyUp(VstKeyCode& keyCode) override;
    // Gestures of the plug-in's host parameters reach the plug-in object; others are dropped.
    void beginEdit(long index) override;
    void endEdit(long index) override;

    // ---- listener, menu and timer sides ----
    void valueChanged(VSTGUI::CControl* control) override;
    // The learn menu's clear row names the lowest controller assigned to the parameter.
    void onMenuOpen(OTOptionMenu* menu) override;
    void onMenuClose(OTOptionMenu* menu) override {}
    // Runs the idle cycle only while the plug-in object lets the editor idle itself.
    bool onTimer() override;

    // The periodic work that must happen with or without a window: the randomize request, the
    // MIDI program change and the page re-binding. Waits while a page is shown modally. The
    // plug-in's own duty timer also calls it, so each request is carried out exactly once.
    void runDeferredDuties();

    // Raised by the plug-in object (also from the audio thread).
    void requestRandomize() { randomizePending.store(true); }
    bool isRandomizeRequested() const { return randomizePending.load(); }
    void noticeProgramChange() { bankLoadPending.store(true); }
    bool isProgramChangeNoticed() const { return bankLoadPending.load(); }
    void requestReinitialise() { reInitPending.store(true); }
    bool isReinitialiseRequested() const { return reInitPending.load(); }

    // Replaces slot's effect with the engine at position menuPosition (0..23) of the effect menu:
    // records a "Change Effect" snapshot of the slot, switches the engine (the same engine
    // stays), names the slot's preset after the effect and loads that effect's default preset
    // from the content folder (the engine's defaults stay when there is none). Works with or
    // without a window; an open effect page re-binds. False for a slot or position outside the
    // ranges (nothing recorded) or when the engine could not be built.
    bool changeEffect(int slot, int menuPosition);

    // Builds the pages the main window lays over its controls, hidden: the effect page. Called
    // by open; does nothing without a window or when they exist.
    void buildPages();
    // Page undo: open binds the effect page to the slot and, unless it already shows, hides the
    // main controls, the drag ghost and the Vedorave panel and shows the page modally; closed
    // ends the page and brings back the main controls and the Vedorave panel (by its flag).
    // Nothing while no window is open.
    void restoreEffectPage(bool open, unsigned int slot) override;

    // Shows the about page modally over an open window; nothing while closed.
    void openAbout();
    void showAbout() { openAbout(); }
    // Opens the manual folder below the install folder, when it exists.
    void openHelp();
    static void setOpener(Opener opener);
    void checkForUpdates() {}
    // Shows or hides every main-page control; the Vedorave panel follows the plug-in's flag.
    void bigShow(bool show);
    // Asks the window to redraw everything at its next idle.
    void update();

    // The image of a bitmap id (1000 + its slot in the bitmap table), or null while no window
    // holds the table and for an id outside it.
    VSTGUI::CBitmap* getBmp(int id);

    // The nine bitmap fonts every page and control draws with, owned by the editor for its
    // whole life; their glyph strips are set while a window is open.
    OTPictureFont* pictureFonts[kNumPictureFonts] = {};

    // ---- fields ----
    OTUniClient* getPlugin() const { return plugin; }
    OTFrame* getFrame() const;
    CasetteBackground* getCassette(int slot) const { return inSlots(slot) ? cassettes[slot] : nullptr; }
    OTViewContainer* getEffectPage() const { return effectPage; }
    EditView* getEditView() const { return editView; }
    OTViewContainer* getVedoravePanel() const { return vedoravePanel; }
    OTViewContainer* getSettingsPage() const { return settingsPage; }
    OTViewContainer* getAboutPage() const { return aboutPage; }
    OTOptionMenu* getGlobalPresetMenu() const { return globalPresetMenu; }
    OTOptionMenu* getLearnMenu() const { return learnMenu; }
    OTDragImage* getDragGhost() const { return dragGhost; }
    OTDragImage* getLibraryEntry(int i) const { return i >= 0 && i < kNumLibraryEntries ? libraryEntries[i] : nullptr; }
    const VSTGUI::CRect& getCassetteRect(int slot) const { return cassetteRects[slot]; }
    const VSTGUI::CRect& getKnobRect(int slot) const { return knobRects[slot]; }
    OTDisplay* getDropHighlight() const { return dropHighlight; }
    int getSwapSource() const { return swapSource; }
    const std::vector<OTControl*>& getMainControls() const { return mainControls; }
    const OTGuiTimer& getTimer() const { return timer; }
    int getHighlightedEntry() const { return highlightedEntry; }
    int getRememberedSlot() const { return rememberedSlot; }
    bool getReInitPending() const { return reInitPending.load(); }
    bool getRandomizePending() const { return randomizePending.load(); }
    bool getBankLoadPending() const { return bankLoadPending.load(); }
    bool getDynamicDisplay() const { return dynamicDisplay; }
    void setDynamicDisplay(bool on) { dynamicDisplay = on; }
    bool getVedoraveShown() const { return vedoraveShown; }

private:
    static bool inSlots(int slot) { return slot >= 0 && slot < kNumSlots; }
    // Whether an open window shows a page or pop-up modally.
    bool modalShown() const;
    // Step 4 of the idle cycle: the library entry of the effect under the pointer lights up.
    void updateHoverHighlight();
    // Binds the effect page to the slot it shows again, once the pages exist.
    void rebindEffectPage();
    void buildLearnMenu();
    // Puts the pages back into the frame's care before it closes.
    void handPagesToFrame(OTFrame* root);
    // Empties every page and control pointer (the frame owns and destroys the views).
    void forgetViews();

    OTUniClient* plugin = nullptr;
    CasetteBackground* cassettes[kNumSlots] = {};
    OTViewContainer* effectPage = nullptr;
    EditView* editView = nullptr;  // the effect page, as its own type
    OTViewContainer* vedoravePanel = nullptr;
    OTViewContainer* settingsPage = nullptr;
    OTViewContainer* aboutPage = nullptr;
    OTOptionMenu* globalPresetMenu = nullptr;
    OTOptionMenu* learnMenu = nullptr;
    OTDragImage* dragGhost = nullptr;
    OTDragImage* libraryEntries[kNumLibraryEntries] = {};
    VSTGUI::CRect cassetteRects[kNumSlots];
    VSTGUI::CRect knobRects[kNumSlots];
    OTDisplay* dropHighlight = nullptr;
    int swapSource = -1;
    std::vector<OTControl*> mainControls;
    OTGuiTimer timer;
    int highlightedEntry = -1;
    int rememberedSlot = -1;
    std::atomic<bool> reInitPending{false};
    std::atomic<bool> randomizePending{false};
    std::atomic<bool> bankLoadPending{false};
    bool dynamicDisplay = true;
    bool vedoraveShown = false;
    // Whether this editor holds one reference of the bitmap table (from open to close).
    bool holdsBitmaps = false;
};

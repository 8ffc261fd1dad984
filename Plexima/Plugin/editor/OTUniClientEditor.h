#pragma once
// The plug-in's editor object: created with the plug-in object and kept for its whole life. It
// owns the nine picture fonts and a 25 ms timer, builds the window root and the MIDI-learn menu
// when the host opens its view, polls the plug-in on every idle and carries out the requests the
// plug-in object raises for it (redraw, randomize, MIDI program change, page re-binding) once no
// page is shown modally.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
class OTChunk;
class OTCommandBase;
class OTControl;
class OTDisplay;
class OTButton;
class OTKnob;
class ImageGreyOut;
class OnMouseOverButtonWithState;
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
    // Main-page tags the commands dispatch on.
    static constexpr long kTagDryWet = 9;
    static constexpr long kTagEffectPage = 397;
    static constexpr long kTagSettingsPage = 399;
    static constexpr long kTagSettings = 400;
    static constexpr long kTagVedorave = 401;
    static constexpr long kTagAboutPage = 402;
    static constexpr long kTagAbout = 403;
    static constexpr long kTagGlobalPresets = 404;
    static constexpr long kTagEditFirst = 381;
    static constexpr long kTagPresetMenuFirst = 389;
    static constexpr long kTagLibraryFirst = 10000;
    static constexpr long kTagDragGhost = 10025;
    static constexpr long kTagSlotHandleFirst = 10034;
    static constexpr long kTagPresetPreviousFirst = 10043;
    static constexpr long kTagPresetNextFirst = 10052;
    static constexpr long kTagGlobalPrevious = 10061;
    static constexpr long kTagGlobalNext = 10062;
    static constexpr long kTagVedoravePanel = 10063;
    static constexpr long kTagCassetteFirst = 10064;
    static constexpr long kTagActiveFirst = 10073;
    static constexpr long kTagDropHighlight = 10082;
    static constexpr long kTagUndo = 2000009;
    static constexpr long kTagRedo = 2000010;
    static constexpr int kNumMainControls = 123;
    // The slot-swap chunks' header type, and every type a header may read back as.
    static constexpr unsigned int kSwapChunkType = 26101977;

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
    // True while a request waits for runDeferredDuties; atomics only, so the audio thread may ask.
    bool hasDeferredDuties() const
    {
        return randomizePending.load() || bankLoadPending.load() || reInitPending.load();
    }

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

    // Page undo: open binds the effect page to the slot and, unless it already shows, hides the
    // main controls, the drag ghost and the Vedorave panel and shows the page modally; closed
    // ends the page and brings back the main controls and the Vedorave panel (by its flag).
    // Nothing while no window is open.
    void restoreEffectPage(bool open, unsigned int slot) override;

    // A press of a preset menu's arrows: steps the menu past the files that cannot be loaded.
    // before is the press's history step of the plug-in, taken before anything loads; it is kept
    // only when a file was loaded. True when one was.
    static bool stepPresets(OTUniClient* plugin, OTOptionMenu* menu, bool forwards,
                            std::unique_ptr<OTCommandBase> before);

    // Shows the about page modally over an open window; nothing while closed.
    void openAbout();
    void showAbout() { openAbout(); }
    // Opens the manual folder below the install folder, when it exists.
    void openHelp();
    static void setOpener(Opener opener);
    void checkForUpdates() {}
    // Shows or hides every main-page control; the Vedorave panel follows the plug-in's flag.
    void bigShow(bool show);
    // Gives slot (0..7) a new effect of fxType with its default preset, one undo step for the
    // slot; what a library entry dropped on the slot does. False for a slot or type out of range
    // or an effect the slot cannot make.
    bool dropEffect(int slot, int fxType);
    // The last step of a slot swap: reads a's record (in fromA) into b and b's into a and
    // exchanges their key frames. Reads neither when a header does not read back (the message is
    // shown) and answers false.
    bool exchangeSlotRecords(OTChunk& fromA, OTChunk& fromB, int a, int b);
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
    OTControl* getVedoraveButton() const { return vedoraveButton; }
    OTOptionMenu* getSlotPresetMenu(int slot) const { return inSlots(slot) ? slotPresetMenus[slot] : nullptr; }
    OTDragImage* getSlotHandle(int slot) const { return inSlots(slot) ? slotHandles[slot] : nullptr; }
    ImageGreyOut* getDimOverlay(int slot) const { return inSlots(slot) ? dimOverlays[slot] : nullptr; }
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
    // The options the editor keeps in the settings store, keys with the texts stored. The
    // plug-in's end writes them with its own, so that one write of the file holds them all.
    std::vector<std::pair<std::string, std::string>> storedOptions() const;
    bool getVedoraveShown() const { return vedoraveShown; }

private:
    static bool inSlots(int slot) { return slot >= 0 && slot < kNumSlots; }
    // Whether an open window shows a page or pop-up modally.
    bool modalShown() const;
    // Step 4 of the idle cycle: the library entry of the effect under the pointer lights up.
    void updateHoverHighlight();
    // Binds the effect page to the slot it shows again, once the pages exist.
    void rebindEffectPage();
    // Binds the page again when a load asked for it: at once, whatever the window shows over it.
    void rebindAfterLoad();
    void buildLearnMenu();
    // Takes an open effect selector out of the frame's views before the frame closes.
    void detachEffectSelector(OTFrame* root);
    void buildMainWindow();
    // The main page, in the order its views lie over one another.
    void buildSlotStrip(int slot);
    void buildGlobalSection();
    void buildLibrary();
    void buildGlobalPresetMenu();
    // Shows the page that was open at the last close and the Vedorave panel as it was.
    void restorePages();
    // Appends control to the window root and, when it switches with the pages, the main list.
    template <typename T>
    T* addMain(T* control);
    // The hidden pages, each a container of the window's size it is shown in.
    OTViewContainer* makeEffectPage();
    OTViewContainer* makeVedoravePanel();
    OTViewContainer* makeSettingsPage();
    OTViewContainer* makeAboutPage();
    OTViewContainer* hiddenPage(const VSTGUI::CRect& area, long tag);
    // Binds the effect page to a slot (0..7) before it is shown.
    void bindEffectPage(int slot);
    // Binds the page, hides the main page and shows the page modally.
    void showEffectPage(int slot);

    // ---- commands ----
    void openEffectPageCommand(int slot);
    void toggleVedorave();
    void stepEffectPreset(int slot, bool forwards);
    void loadSlotPresetFromMenu(int slot, OTOptionMenu* menu);
    void globalPresetCommand(OTOptionMenu* menu);
    // The slot whose cassette or knob holds where, or -1.
    int slotAt(const VSTGUI::CPoint& where) const;
    // Places the drop highlight over slot's cassette and shows it.
    void highlightDropSlot(int slot);
    void hideDropHighlight();
    void libraryDrag(OTDragImage* handle, int entry, float value);
    void slotSwapDrag(OTDragImage* handle, float value);
    // Moves the drag ghost's top-left corner to a point, repainting where it was and is.
    void placeDragGhost(const VSTGUI::CPoint& topLeft);
    // Ends the ghost's following and hides it.
    void dropDragGhost();
    // Exchanges two slots' effects, settings and key frames with one undo step; false (with the
    // message shown) when a chunk's header does not read back.
    bool swapSlots(int a, int b);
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
    OTControl* vedoraveButton = nullptr;
    OTOptionMenu* slotPresetMenus[kNumSlots] = {};
    OTDragImage* slotHandles[kNumSlots] = {};
    ImageGreyOut* dimOverlays[kNumSlots] = {};
    int swapSource = -1;
    // Where the pointer holds the drag ghost, from its top-left corner.
    VSTGUI::CPoint ghostGrab;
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

#pragma once
// The plug-in object: one per instance. Owns the eight slots, the 252 parameter values, the
// timing context, the MIDI learn tables, the Vedorave key frames and the editor object; names
// and takes its parameters, processes audio in sub-blocks through the slots, takes MIDI input,
// learns MIDI sources and sends the knob values out as controllers.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTGuiTimer.h"
#include "OTLib/plugin/OTCommandPrepare.h"
#include "OTLib/plugin/OTMidiOutBlock.h"
#include "OTLib/plugin/OTMidiQueue.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "UniClient/OTLearnList.h"
#include "UniClient/ParameterAssignment.h"
#include "engine/KeyFrameHandler.h"
#include "engine/KnobEngine.h"
#include "engine/KnobEngineOwner.h"
#include "engine/OTPresetNames.h"
#include "engine/UndoManager.h"

class OTUniClientEditor;
class OTChunkBankManager;
class OTPresetDescription;
class OTUniClient;

// The receiver of the plug-in object's NKS page timer: every tick runs the object's onNKSTimer.
struct OTTimerReceiverNKS : OTTimerReceiver {
    OTUniClient* owner = nullptr;
    bool onTimer() override;
};

class OTUniClient : public OTAligned, public OTPluginBase, public OTCommandPrepare, public KnobEngineOwner {
public:
    static constexpr int kNumSlots = 8;
    static constexpr int kNumParams = 252;
    static constexpr int kNumPrograms = 128;
    static constexpr int kSlotParamBase = 12;
    static constexpr int kFxGainBase = 244;
    static constexpr int kModAmountBase = 261;
    static constexpr int kNumModAmounts = kNumSlots * KnobEngine::kNumModAmounts;  // 120
    // The Vedorave randomize triggers: the base randomizes every lane, the next eight one lane
    // each (vedoraveLaneTrigger). The panel's randomize buttons carry them as their tags.
    static constexpr int kVedoraveTriggerBase = 2000000;
    static constexpr int vedoraveLaneTrigger(int lane) { return kVedoraveTriggerBase + 1 + lane; }
    static constexpr int kNumVedoraveTriggers = kNumSlots + 1;
    // What MIDI learn binds and the learn tables keep: the parameters and the Vedorave triggers.
    static constexpr bool bindableParameter(int p)
    {
        return (p >= 0 && p < kNumParams) || (p >= kVedoraveTriggerBase && p < kVedoraveTriggerBase + kNumVedoraveTriggers);
    }
    // Channel pressure keeps 16-bit indices: only parameters that fit can be bound to it.
    static constexpr bool bindableToPressure(int p) { return p >= 0 && p <= INT16_MAX; }
    static constexpr int kMaxSubBlock = 64;
    static constexpr int kNoStartPending = 10000000;
    static constexpr int kLearnListCapacity = 256;
    // Words behind a state body's header: format, content version and the plug-in's tag.
    static constexpr int kBodyFormat = 1;
    static constexpr int kContentVersion = 16;
    static constexpr int kPluginTag = 18467;
    static constexpr int kMapVersion = 102;

    enum GlobalParam { kVedorave = 8, kDryWet = 9, kRandomize = 10, kReserved3 = 11 };

    // The options of the settings store (Part of the object's state; "PP" twins decide what a
    // loaded state may change).
    struct Options {
        std::atomic<bool> CCRecallLock{true};
        std::atomic<bool> CCRecallLockPP{false};
        std::atomic<bool> dynamicsigflow{true};
        std::atomic<bool> dynamicsigflowPP{true};
        std::atomic<bool> resetafterload{false};
        std::atomic<bool> resetafterloadPP{false};
        std::atomic<bool> offontop{false};
        std::atomic<bool> offontopPP{false};
        std::atomic<bool> ThreshholdPP{false};
        std::atomic<bool> vedoraveLock{false};
        std::atomic<bool> ignorePrgChange{true};
        std::atomic<bool> bypasslock{false};
        std::atomic<bool> syncedhoststop{false};
        std::atomic<bool> syncedhoststopPP{false};
        std::atomic<bool> midiOut{false};
        std::atomic<bool> midiOutPP{false};
        std::atomic<bool> globalwetmode{false};
        std::atomic<bool> VedoraveIsolation{false};
    };

    // editorTimer: the editor's own timer drives its idle work (the host adapter passes false).
    OTUniClient(audioMasterCallback audioMaster, bool editorTimer);
    ~OTUniClient() override;

    // First-use set-up of the folder keys in the settings store, written all at once; a store
    // marked done that lacks some of them gets the missing ones. False when the store could not
    // keep them (CFAtomicFile::failureReason says why).
    static bool DoRegistry();
    // The folders the plug-in looks in for the user's content, each ending in '/', as the
    // settings DoRegistry writes give them: the content folder, its "Midi Maps" and "Effect
    // Presets", each menu effect's preset folder (and its save folder), the whole-plug-in
    // preset root and its save folder, and the Vedorave folder; a key the settings lack gives
    // the folder a first use sets. The plug-in itself creates none of them.
    static std::vector<std::string> contentFolders();

    // Protocol operations.
    void setSampleRate(float sampleRate) override;
    void setBlockSize(VstInt32 blockSize) override;
    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void openAbout() override;
    void openHelp() override;
    void checkForUpdates() override {}
    bool grabsAllKeys() override;
    bool setCustomVariableInt(unsigned int slot, int effectType) override;

    // Parameters. Any thread, never waiting. A set from another thread while a state loads
    // is held and applied once the load is done, as if it had come just after it.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    // Whether the Vedorave fader sets slot s's knob when it moves (every slot but one without
    // key frames under "VedoraveIsolation").
    bool vedoraveDrivesKnob(int s) const;
    // Gives slot s's knob a value as undo does: the slot follows it as it follows a turn, but
    // no key frame is recorded. Held during a load on another thread as setParameter is.
    void restoreKnob(int s, float value);
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getParameterDisplayNKS(VstInt32 index, char* text, float value);
    void getParameterDisplayByValue(VstInt32 index, float value, char* text);
    bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override;
    static bool isButton(unsigned int index);
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    // Every slot gets a random effect of the menu and, when one loads, a preset of its folder.
    // An undo snapshot of all slots ("Change Effect") is recorded first.
    void bigRandom();

    // MIDI.
    VstInt32 getNumMidiInputChannels() override { return 1; }
    VstInt32 getNumMidiOutputChannels() override { return 16; }
    VstInt32 processEvents(VstEvents* events) override;
    void processEvent(OTEvent* event);
    // Removes the bindings of one parameter; false when the audio thread did not leave
    // processing in time (nothing changed then).
    bool clearRemote(unsigned int parameter);
    // The parameter the next suitable MIDI message binds to, -1 for none (set by the editor).
    void setLearnTarget(int parameter) { learnTarget.store(parameter); }
    int getLearnTarget() const { return learnTarget.load(); }

    // Identity.
    VstInt32 getGetTailSize() override { return 0; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1700; }
    VstInt32 canDo(char* text) override;
    VstInt32 getPlugCategory() override { return 1; }

    // Slot switching and order.
    int checkEngineActivation(int processed);
    void setDynamicSignalFlow(bool on, bool waitForAudio);
    void turnOffEngine(int slot);

    void setPreset(float preset, int unused);
    void randomize() {}
    void setRegEntryValue(unsigned int, long, bool) {}
    void resetPresetPath() {}
    // Stamps each new command with the names shown before it (OTPresetNames).
    void prepareCommand(OTCommandBase* command) override;
    OTPresetNames presetNames() const;
    // Shows the names again (the bank's program re-found), as undo and redo return to a state.
    void showPresetNames(const OTPresetNames& names);
    // The instance's timing context. The base's getSysInfo stays null for the plug-in, so
    // widget edits in its editor record no snapshot undo (the command undo covers them).
    OTSystemInfo* getTimingContext() { return &sysInfo; }
    // The editor's undo list (edit gestures, effect changes, Vedorave edits, ...).
    UndoManager& getUndoManager() { return undoManager; }

    // --- NKS parameter pages (published only to hosts that support them) ---
    // Builds the pages, reads "NKS Auto Assignment" and starts the page timer.
    void InitNKS();
    void DeInitNKS();
    // Publishes pending pages, and again whenever a slot's effect type changed; with automatic
    // updates off it stops the timer after the first publication.
    void onNKSTimer();
    // Takes the slots' present effect types as published and drops a pending publication, so
    // the page timer publishes nothing until an effect changes.
    void AvoidOneTimeInit();
    // Fills entries 0..15 of a list of at least 16: the eight knobs and the global dry/wet.
    void updateAssignment(std::vector<otnks::ParameterAssignment>& list);
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstIntPtr NKSvendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    bool getVendorSpecificPropertyInfo(unsigned int id, unsigned long& size, bool& settable);
    bool getVendorSpecificProperty(unsigned int id, void* data);
    bool setVendorSpecificProperty(unsigned int id, const void* data, unsigned long size);
    // One vendor-specific message to the host (code in the low 16 bits); true when it answered 1.
    bool notifyNKSHost(int code, void* data, unsigned long size);
    static unsigned int getColorID(float v);
    static unsigned int getNote(float v);
    std::vector<otnks::ParameterAssignment>& getNKSPages() { return nksPages; }
    bool isNKSTimerRunning() const { return nksTimer.isRunning(); }
    bool areNKSUpdatesOff() const { return nksUpdatesOff; }
    void setCurrentPresetName(const std::string& name) { currentPresetName = name; }

    // NKS batch converters: every file of sourceFolder and its immediate sub-folders; the
    // results go to outputRoot followed by the file's folder name. A null source folder of the
    // three preset converters means the setting "presetpath0".
    void OTNKS2NKS(const char* sourceFolder, const char* outputRoot);
    void OTChunk2OTChunkNKS2(const char* sourceFolder, const char* nksRoot, const char* outputRoot);
    void OTChunk2OTChunkNKS(const char* sourceFolder, const char* outputRoot);
    void OTChunk2OTChunk(const char* sourceFolder, const char* outputRoot);
    void OTNKS2OTChunk(const char* sourceFolder, const char* outputRoot);

    // --- State, presets, banks, Vedorave files and controller maps ---
    // Appends a state body at the chunk's position: slot 0..7 one slot record, a negative slot
    // all slots with the global state; the description block comes first for slot -1.
    void saveToChunk(OTChunk& chunk, int slot, OTPresetDescription* description);
    // Reads header and body and applies them (slot 0..7: the first slot record into that slot).
    // The whole body is checked before anything is applied: false, with nothing changed, when
    // it is refused (header, tag, format, newer version, or data that is corrupt or ends early).
    bool load(OTChunk& chunk, int slot, bool forceLearn, bool quiet, bool noWait);
    void load(OTChunk& chunk, int slot, bool forceLearn, bool quiet, bool noWait, bool) override
    {
        load(chunk, slot, forceLearn, quiet, noWait);
    }
    // Host state: the bytes stay valid until the same thread's next getChunk.
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;

    // Preset files ("otpg" slot -1, "otp" one slot). A null path asks through the file chooser.
    // True when loaded or cancelled, false when the file cannot be loaded.
    bool load(const char* path, int slot, const char* extension, const char* unused);
    // The file road of load once the path is known. Quiet: a file that is read but refused says
    // nothing and sets *refused (when given), for a caller that names all such files at once.
    bool loadPresetFile(const std::string& path, int slot, bool quiet, bool* refused);
    void save(const char* path, int slot, const char* extension, const char* typeName,
              OTPresetDescription* description);
    // The whole-plug-in preset file the last save of one wrote; empty when it wrote none
    // (cancelled, refused or failed).
    const std::string& getSavedPresetPath() const { return savedPresetPath; }
    void save(OTChunk& chunk, int slot, OTPresetDescription* description, bool allocate);
    void save(OTChunk& chunk, int slot, OTPresetDescription* description) override
    {
        save(chunk, slot, description, false);
    }

    // Programs of the bank manager.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override {}
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    void rescanBankManager() override;
    void findPrgUpdateDisplay();
    int getNumPresets();
    int fxIdle() { return 1; }
    OTChunkBankManager* getBankManager() const { return bankManager.get(); }
    uint64_t getCurrentBank() const { return currentBank.load(); }
    // Carries out a program change recorded by the audio thread: loads that entry of the
    // "MIDI PROGRAMS" bank. Runs from the deferred duties, never on the audio thread. True when
    // an entry was loaded.
    bool runMidiProgramChange();
    bool isMidiProgramChangePending() const { return midiProgramPending.load(); }
    // What the last program change taken by runMidiProgramChange came to: how many it has taken
    // so far, the program asked for and whether its entry loaded. Kept in one atomic word, so a
    // host's thread reads the three together without a lock.
    struct ProgramChangeOutcome {
        uint32_t taken = 0;
        int program = 0;
        bool loaded = false;
    };
    ProgramChangeOutcome lastProgramChange() const;
    // True while the duty timer has work waiting (a randomize, a program change, a re-binding of
    // the effect page, a notice posted from the audio thread); a tick finds nothing to do
    // otherwise. Reads atomics only, so the audio thread may ask.
    bool hasDeferredDuties() const;

    // Vedorave files ("dic") and blocks.
    void saveVedoraveToChunk(OTChunk& chunk);
    void saveVedorave(const char* path, OTChunk* chunk);
    // False when the file cannot be read or is refused (nothing changes then); true when
    // loaded or the panel was cancelled. Quiet: a refused file says nothing, for a caller that
    // names it with others.
    bool loadVedorave(const char* path, OTChunk* chunk, bool quiet = false);
    const std::string& getVedoraveName() const { return vedoraveName; }
    // Every lane cleared is the Vedorave an instance starts with: it takes that one's name.
    void resetVedoraveName();

    // MIDI controller maps ("otm"): the map block and the files.
    void exportMidiCCMap(OTChunk& chunk);
    // False, with the learn lists unchanged, when the block is refused.
    bool importMidiCCMap(OTChunk& chunk);
    void exportMidiCCMap(const char* path, bool quiet);
    void importMidiCCMap(const char* path);
    // The default map ("Midi Maps/Default.otm" in the content folder) is read as an instance
    // starts and saved as it goes, only when the map differs from what was read (or last saved)
    // there. A host may settle it first, so that the instance leaves the file alone: save it
    // now (false, with errno saying why, when it could not be written) or keep the file as it is.
    std::string defaultMapPath() const;
    // The default map an instance made now reads and saves: below the content folder the
    // settings give, or the one a first use sets.
    static std::string defaultMapPathNow();
    bool midiMapChanged();
    // False, and nothing written, also when the default map was there but refused at the start:
    // a file the instance did not read is never saved over. False too where the map took the old
    // file's place but could not be synced (CFAtomicFile::unsynced says so): it counts as saved.
    bool saveDefaultMap();
    // Whether the default map would go into another user's folder (root run with their HOME),
    // where it is never saved: they could not save over a map of root's.
    bool defaultMapFolderTheirs() const;
    void keepDefaultMapFile() { defaultMapSettled = true; }

    // Preset folders and effect-preset browsing.
    void getPresetDir(char* buffer, int n);
    int choosePresetDir(char*, int) { return 0; }
    bool getSubPresetNames(unsigned int slot, std::vector<std::string>& names) override;
    bool setSubPreset(unsigned int slot, unsigned int index) override;
    void nextPreset(unsigned int n);
    void prevPreset(unsigned int n);
    void saveProgramChunk();
    void loadProgramChunk();
    void getMetaDependencies(int parameter, std::vector<int>& list) override;

    // KnobEngineOwner.
    bool isAudioBlocked() const override { return audioBlock.load(); }
    void setAudioBlocked(bool blocked) override { audioBlock.store(blocked); }
    bool isProcessing() const override { return processing.load(); }
    float getKnobThreshold() const override { return knobThreshold; }
    // The knob threshold (0..1) below which a slot switches off; set by the settings page.
    void setKnobThreshold(float threshold) { knobThreshold = threshold; }
    bool getGlobalWetMode() const override { return options.globalwetmode.load(); }
    bool getDynamicSignalFlow() const override { return options.dynamicsigflow.load(); }
    bool getBypassLock() const override { return options.bypasslock.load(); }
    int* getDynamicOrderTable() override { return dynamicOrder; }
    const char* getSlotPresetName(int slot) const override;
    void setSlotPresetName(int slot, const char* name) override;
    float getFxGainParameter(int slot) const override;
    void setFxGainParameter(int slot, float value) override;
    // The look at a randomize after a slot was started, had its fade-out turned around or was
    // restarted by a record read into it: true when one was triggered meanwhile, and the slot
    // is to fade out again.
    bool randomizeHoldsSlot() override;

    // Blocks audio for a change of what processing reads: sets the block flag and waits
    // (1 ms sleeps) while processing runs, giving up after maxTries sleeps when maxTries > 0.
    // True when audio is blocked afterwards.
    bool blockAudio(int maxTries = 0);
    void unblockAudio() { audioBlock.store(false); }
    // The turn of a thread that rebuilds slots with audio blocked, as a state load takes it:
    // of two such threads, the one that blocked audio first cannot unblock it while the other
    // still rebuilds. Never taken on the audio thread.
    std::unique_lock<std::recursive_mutex> lockState() { return std::unique_lock<std::recursive_mutex>(stateMutex); }

    // Read access for the editor and tests.
    Options options;
    // Where a parameter (0..251) or a modulation switch (261..380) is stored, for controls that
    // follow it; null for any other index.
    float* parameterSource(int index)
    {
        if (index >= 0 && index < kNumParams)
            return &params[index];
        if (index >= kModAmountBase && index < kModAmountBase + kNumModAmounts)
            return &modAmounts[index - kModAmountBase];
        return nullptr;
    }
    KnobEngine& getSlot(int s) { return slots[s]; }
    // True for a knob value that switches its slot off (at or below the threshold, or at the
    // top with "offontop").
    bool knobSwitchesOff(float value) const;
    KeyFrameHandler& getKeyFrames(int s) { return keyFrames[s]; }
    OTUniClientEditor* getUniEditor() const { return uniEditor; }
    const std::string& getContentFolder() const { return contentFolder; }
    float getGlobalDryWetGain() const { return globalDryWet; }
    bool isRandomizePending() const { return randomizePending.load(); }
    void clearRandomizePending() { randomizePending.store(false); }
    bool isHostMakersOwn() const { return hostIsMakersOwn; }
    bool hasNKSHost() const { return nksHost; }
    void setVedoravePanelShown(bool shown) { vedoravePanel.store(shown); }
    bool isVedoravePanelShown() const { return vedoravePanel.load(); }
    // Asks the editor to redraw its whole window at its next idle (any thread).
    void requestRedraw() { redrawRequest.store(true); }
    // Answers and clears the redraw request.
    bool takeRedrawRequest() { return redrawRequest.exchange(false); }
    int getCurrentVedoraveSegment() const { return vedoraveSegment.load(); }
    const OTLearnList& getNoteLearnList(int note) const { return noteLearn[note]; }
    const OTLearnList& getControllerLearnList(int controller) const { return ccLearn[controller]; }
    const OTLearnList& getAftertouchLearnList() const { return aftertouchLearn; }
    OTMidiQueue& getMidiQueue() { return midiQueue; }
    const float* getDCState() const { return dcState; }
    size_t getScratchCapacity() const { return scratchCapacity; }
    const std::string& getCurrentPresetName() const { return currentPresetName; }
    const std::string& getSlotPresetNameText(int slot) const { return effectPresetNames[slot]; }
    // Where the editor's controls read a parameter (0..251) and the preset names they show;
    // null outside the range.
    float* getParameterAddress(int index) { return index >= 0 && index < kNumParams ? &params[index] : nullptr; }
    std::string* getCurrentPresetNameAddress() { return &currentPresetName; }
    std::string* getSlotPresetNameAddress(int slot)
    {
        return slot >= 0 && slot < kNumSlots ? &effectPresetNames[slot] : nullptr;
    }

private:
    void initParameterNames(int slot);
    void readOptions();
    void writeOptions();
    void growScratch(size_t frames);
    void processPiece(float* left, float* right, const float* inLeft, const float* inRight, int n);
    void readHostTime(int n, double& beatsPerSample, bool& crossesLoopEnd, float& loopEnd, double& tempoCandidate,
                      double& cycleStart);
    void dispatchDueEvents();
    void sendControllers();
    // The output's DC blocker on both channels, its state in dcState.
    void removeDC(float* left, float* right, int n);
    // How a parameter set came: a turn (host, editor, MIDI) or undo giving a knob back, which
    // records no Vedorave key. kSetNone marks a held entry with nothing waiting.
    enum ParameterSet : unsigned char { kSetNone, kSetTurn, kSetRestore };
    // The one road of setParameter and restoreKnob: applied at once, or held while a state
    // loads on another thread.
    void passParameter(VstInt32 index, float value, ParameterSet how);
    void applyParameter(VstInt32 index, float value, ParameterSet how);
    void holdParameter(VstInt32 index, float value, ParameterSet how);
    // Around the part of a load that applies a state: sets from other threads are held
    // meanwhile (sets in progress finish first), then applied in index order.
    void holdParametersForLoad();
    void applyHeldParameters();
    void requestActivation(int slot, float value);
    // The fade step per control tick that takes a running slot out within 10 ms.
    float fadeOutStep() const { return -100.0f * (sysInfo.controlRate / sysInfo.sampleRate); }
    void vedoraveMorph(float position);
    void recordVedoraveKey(int slot, float value);
    void vedoraveRandomizeTrigger(int index, float value);
    void tellListenersBPM();
    static std::string contentPathFor(const char* folder);
    // The content folder (ending in '/') the settings give, or the one a first use sets.
    static std::string settledContentFolder();
    std::vector<unsigned int> midiMapWords();
    // The map into a file (replaced once complete); false, with errno saying why, on failure.
    bool writeMidiMap(const std::string& path);
    // Reads a map file into the learn lists. The default map, read as the instance starts, is
    // read quietly and one notice says why it was refused; a chosen file through the usual ones.
    enum class MapFileRead { loaded, absent, refused };
    MapFileRead readMidiMapFile(const std::string& path, bool asDefault);
    static void tellDefaultMapRefused(const std::string& path, const char* why);
    void stepPreset(unsigned int n, bool next);
    bool loadBankEntry(unsigned long bank, unsigned long program, bool midiBank, bool quiet);
    void refindProgram();
    void setCurrentBank(uint64_t bank) { currentBank.store(bank); }

    // NKS page timer (pages are published only to hosts that support them).
    OTTimerReceiverNKS nksReceiver;
    OTGuiTimer nksTimer{&nksReceiver, 100};
    bool nksHost = false;

    // The editor's deferred duties (randomize, program changes) run from this timer on the
    // thread that built the object, so they happen whether or not a window is open.
    struct DutyReceiver : OTTimerReceiver {
        OTUniClient* owner = nullptr;
        bool onTimer() override;
    } dutyReceiver;
    OTGuiTimer dutyTimer{&dutyReceiver, 25};

    float dcState[4] = {0, 0, 0, 0};  // left in, left out, right in, right out
    OTMidiOutBlock midiOut;
    float lastSent[kNumSlots] = {};
    OTLearnList ccLearn[128];
    OTLearnList aftertouchLearn;
    std::atomic<int> learnTarget{-1};
    KnobEngine slots[kNumSlots];
    float params[kNumParams] = {};
    float modAmounts[kNumModAmounts] = {};
    std::string paramNames[kNumParams];
    OTMemoryManager memoryManager;
    OTBPMChangeManager listeners;
    float currentPresetNumber = 0.0f;
    OTSystemInfo sysInfo;
    OTMidiQueue midiQueue{256};
    std::string programChunkName = "default";
    std::string currentPresetName = "Global Preset";
    std::string savedPresetPath;
    // What a slot's preset field shows while no preset file filled the slot.
    static constexpr const char* kNoPresetName = "Default";
    std::string effectPresetNames[kNumSlots];
    static constexpr const char* kDefaultVedoraveName = "Default";
    std::string vedoraveName = kDefaultVedoraveName;
    std::atomic<uint64_t> currentBank{0};
    OTLearnList noteLearn[128];
    std::vector<unsigned int> savedMidiMap;  // the map's words as the default map file holds them
    bool defaultMapSettled = false;
    bool defaultMapRefused = false;  // the default map was there at the start and not taken
    int effectPageValues[kNumSlots] = {};
    float knobThreshold = 0.01f;
    int dynamicOrder[kNumSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    KeyFrameHandler keyFrames[kNumSlots];
    std::atomic<int> vedoraveSegment{0};
    float* scratch[2] = {nullptr, nullptr};  // dry copies of left and right
    float* monoRight = nullptr;              // private right channel of a mono buffer
    size_t scratchCapacity = 0;
    float randomTriggerMemory[9] = {};
    float globalDryWet = 1.0f;
    int gestureIndex = -1;
    float gestureStart = -1.0f;
    float gestureLast = -1.0f;
    float gestureKnobs[kNumSlots] = {};  // the knobs as a Vedorave gesture found them
    std::atomic<bool> randomizePending{false};
    // Orders Randomize's pending flag against the starts, turned fades and restarts: each
    // side steps it between its store and its look at the other side's value, and of two steps
    // the later one sees what came before the earlier (both run through one atomic).
    std::atomic<unsigned int> randomizeSync{0};
    bool hostIsMakersOwn = false;
    std::atomic<bool> vedoravePanel{false};
    std::atomic<bool> redrawRequest{false};
    std::atomic<bool> processing{false};
    std::atomic<bool> audioBlock{false};
    std::atomic<bool> learnBusy{false};

    OTUniClientEditor* uniEditor = nullptr;
    std::string contentFolder;

    // Loads and saves of state from host, editor and undo threads take turns here (never the
    // audio thread).
    mutable std::recursive_mutex stateMutex;
    // Parameter sets against state loads (setParameter, holdParametersForLoad): sets in
    // progress, the loading thread, and per parameter, modulation amount and Vedorave
    // randomize button (one entry for all tags past the nine) the last value held.
    static constexpr int kNumHeldEntries = kNumParams + kNumModAmounts + kNumSlots + 2;
    std::atomic<int> parameterCalls{0};
    std::atomic<bool> stateLoading{false};
    std::atomic<std::thread::id> stateLoader{};
    int loadDepth = 0;  // under stateMutex
    std::atomic<float> heldValue[kNumHeldEntries];
    std::atomic<ParameterSet> held[kNumHeldEntries];
    // Host state, one growable chunk per calling thread, so that two threads asking at once
    // never share or free each other's bytes.
    std::mutex hostChunkMutex;
    std::map<std::thread::id, std::unique_ptr<OTDynamicWriteChunk>> hostChunks;
    std::unique_ptr<OTChunkBankManager> bankManager;
    OTChunk programChunk;
    std::atomic<bool> midiProgramPending{false};
    // lastProgramChange(): the count in the high 32 bits, the program above the loaded bit.
    std::atomic<uint64_t> programChangeOutcome{0};
    // NKS publishing record: the effect type last published per slot, the publish request.
    int nksPublishedType[kNumSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<bool> nksPublishPending{false};
    std::vector<otnks::ParameterAssignment> nksPages;
    bool nksUpdatesOff = false;  // "NKS Auto Assignment" is 0
    void publishNKSPages();

    UndoManager undoManager;
};

// How many files of a folder the effect preset lists and steps take, at most.
constexpr size_t kMaxListedPresets = 128;

// Composes the path of the previous or next effect preset in a folder: the folder buffer
// (1024 bytes) gets the target's name appended. False only for a folder without files.
bool loadPrevNext(char* folder, const char* presetName, bool next);

// The names in a preset folder (given with its closing "/") in the order the arrows offer them
// from presetName: the one loadPrevNext names first, then on in the same direction, round the
// folder once. Empty for a folder without files.
std::vector<std::string> presetStepOrder(const char* folder, const char* presetName, bool next);

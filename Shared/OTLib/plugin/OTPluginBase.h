#pragma once
// Third protocol base: the program's preset, notification and editor hooks on top of the
// VST 2.4 operations. The plug-in object overrides what it serves.

#include <atomic>
#include <cstdint>
#include <vector>

#include "OTLib/plugin/AudioEffectX.h"

class OTChunk;
class OTPresetDescription;
class OTSystemInfo;
class OTEditorBase;
enum OT_Notify_Event : int;

class OTPluginBase : public AudioEffectX {
public:
    // editorTimer: the editor's own timer drives its idle work (false under the host adapter).
    OTPluginBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, bool editorTimer);
    ~OTPluginBase() override = default;

    virtual void rescanBankManager() {}
    virtual void load(OTChunk& chunk, int slot, bool forceLearn, bool quiet, bool noWait, bool extra) {}
    virtual bool loadWithFadeInOut(OTChunk& chunk, int slot) { return false; }
    virtual void save(OTChunk& chunk, int slot, OTPresetDescription* description) {}
    virtual bool getCurrentFolderAndPath(int& folder, int& path) { return false; }
    virtual void getMetaDependencies(int slot, std::vector<int>& dependencies) {}
    // Tells the host that the parameter names changed (only with the editor timer).
    virtual void updateParameterNames();
    virtual int OT_notify(OT_Notify_Event event) { return 0; }
    virtual OTSystemInfo* getSysInfo() { return nullptr; }

    bool updateDisplay() override;

    OTEditorBase* getOTEditor() const { return otEditor; }
    bool hasEditorTimer() const { return editorTimer; }

    // The audio view's draw hand-shake: non-zero blockDraw holds its drawing off while sample
    // buffers are replaced; inDraw is 1 while it reads them.
    std::atomic<int32_t> blockDraw{0};
    std::atomic<int32_t> inDraw{0};

protected:
    OTEditorBase* otEditor = nullptr;  // the editor attached with setEditor, as the library's type
    bool editorTimer = false;
};

// A configuration hook of the library that has nothing left to configure: it does nothing.
void setOTConfiguration(bool first, bool second);

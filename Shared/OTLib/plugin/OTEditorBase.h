#pragma once
// Base of the plug-in's editor: the open flag and the keyboard-grab flag the plug-in object
// reports to the host, and the library's editor hooks with their empty defaults. The protocol's
// editor is a virtual base: the plug-in's editor joins this base with the GUI kit's editor glue,
// which this folder does not include.

#include <atomic>

#include "OTLib/plugin/AEffEditor.h"

class OTSystemInfo;

class OTEditorBase : public virtual AEffEditor {
public:
    explicit OTEditorBase(AudioEffect* effect) : AEffEditor(effect) {}
    ~OTEditorBase() override = default;

    bool isOpen() override { return openFlag.load(); }

    virtual void setBit(int bit, bool state) {}
    virtual void unsetbit(int bit) {}
    virtual OTSystemInfo* getSystemInfo() { return nullptr; }
    virtual void preMouseDown() {}
    virtual void preMouseMove() {}
    virtual void* getOTPictureFontArray() { return nullptr; }

    // Set while a save panel of the editor's file chooser is up; the host then hands every key
    // to the plug-in.
    bool getKeyGrab() const { return keyGrab.load(); }
    void setKeyGrab(bool grab) { keyGrab.store(grab); }

protected:
    std::atomic<bool> openFlag{false};
    std::atomic<bool> keyGrab{false};
};

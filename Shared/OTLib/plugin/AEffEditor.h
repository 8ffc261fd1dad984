#pragma once
// The protocol's view of an editor: what the dispatcher calls on the object attached with
// AudioEffect::setEditor. The GUI kit's editor glue builds on it.

#include "OTLib/plugin/AEffect.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual AudioEffect* getEffect() { return effect; }
    // Hands out the window rectangle; true when *rect was set.
    virtual bool getRect(ERect** rect)
    {
        if (rect)
            *rect = nullptr;
        return false;
    }
    // Builds the window inside the native parent; true when it was built.
    virtual bool open(void* parent, void* second)
    {
        systemWindow = parent;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual void draw(ERect* rect) {}
    virtual VstInt32 mouse(VstInt32 x, VstIntPtr y) { return 0; }
    virtual VstInt32 key(VstIntPtr keyCode) { return 0; }
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};

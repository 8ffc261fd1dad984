#pragma once
// The bridge from a file-selector request record to the GUI kit's file panel: picks the panel's
// style from the command, offers the record's types, runs the panel modally and copies the first
// chosen path back into the record. Made on the caller's stack; it is the panel's delegate.

#include "vstgui/CBaseObject.h"

struct VstFileSelect;

namespace VSTGUI {
class CFrame;
}

class NewMacFileSelector : public VSTGUI::CBaseObject {
public:
    explicit NewMacFileSelector(VSTGUI::CFrame* frame) : frame(frame) {}
    ~NewMacFileSelector() override = default;

    void forget() override { CBaseObject::forget(); }
    void remember() override { CBaseObject::remember(); }
    long notify(VSTGUI::CView* sender, const char* message) override { return 1; }

    // 1 when a path was chosen and fits the record's return buffer, else 0.
    int run(VstFileSelect* request, const char* defaultSaveName, void* parentWindow);

private:
    VSTGUI::CFrame* frame;
};

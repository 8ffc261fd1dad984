#pragma once
// A clickable picture that opens a local file or folder (by default the manual below the
// configured install folder) with the desktop's opener when a click is released over it,
// showing its pressed frame meanwhile. Reports nothing to its listener.

#include <string>

#include "OTLib/gui/OTControl.h"

class OTLocalLink : public OTControl {
public:
    // A null or empty path opens the manual: its folder with folderOnly, else its page.
    OTLocalLink(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* path, bool folderOnly);
    ~OTLocalLink() override = default;

    // "file://" + the install folder (the setting "installpath", else the standard place of the
    // application) + "Manual/" + "Manual.htm" unless folderOnly.
    static std::string defaultPath(bool folderOnly);
    const std::string& getPath() const { return path; }
    bool isPressed() const { return pressed; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;

    CBitmap* hoverBitmap = nullptr;  // not owned

private:
    std::string path;
    bool hover = false;
    bool pressed = false;
};

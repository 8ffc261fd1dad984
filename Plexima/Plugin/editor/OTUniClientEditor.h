#pragma once
// The plug-in's editor object. This is the part the plug-in object relies on: the window
// rectangle, the open and key-grab flags, the requests the plug-in raises for the editor
// (randomize, program change, re-initialise) and the deferred duties that carry them out,
// the arrow-key program steps and the manual. The window and its pages grow around it.

#include <atomic>
#include <functional>
#include <string>

#include "OTLib/plugin/OTEditorBase.h"

class OTPictureFont;
class OTUniClient;

namespace VSTGUI {
class CBitmap;
}

class OTUniClientEditor : public OTEditorBase {
public:
    // Opens a path with the system's opener; replaceable for tests.
    using Opener = std::function<void(const std::string& path)>;

    explicit OTUniClientEditor(AudioEffect* effect);
    ~OTUniClientEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parent, void* second) override;
    void close() override;
    void idle() override;
    bool onKeyUp(VstKeyCode& keyCode) override;

    // The periodic work that must happen with or without a window: the randomize request, the
    // program-change notice and the re-initialise flag. Runs on the editor's (non-audio) thread.
    void runDeferredDuties();

    // Raised by the plug-in object (also from the audio thread).
    void requestRandomize() { randomizeRequest.store(true); }
    bool isRandomizeRequested() const { return randomizeRequest.load(); }
    void noticeProgramChange() { programChangeNotice.store(true); }
    bool isProgramChangeNoticed() const { return programChangeNotice.load(); }
    void requestReinitialise() { reinitialise.store(true); }

    // Shows the about page over an open window.
    void showAbout() {}
    // Opens the manual folder below the install folder, when it exists.
    void openHelp();
    static void setOpener(Opener opener);

    // The image of a bitmap id (1000 + its slot in the bitmap table), or null while no window
    // holds the table and for an id outside it.
    VSTGUI::CBitmap* getBmp(int id);

    // The nine bitmap fonts every page and control draws with, owned by the editor for its
    // whole life; their glyph strips are set while a window is open.
    static constexpr int kNumPictureFonts = 9;
    OTPictureFont* pictureFonts[kNumPictureFonts] = {};

private:
    OTUniClient* plugin() const;

    ERect rect{0, 0, 511, 739};
    std::atomic<bool> randomizeRequest{false};
    std::atomic<bool> programChangeNotice{false};
    std::atomic<bool> reinitialise{false};
    // Whether this editor holds one reference of the bitmap table (from open to close).
    bool holdsBitmaps = false;
};

#pragma once
// The editor's settings page: check boxes and the knob-threshold menu over a picture, each bound
// to one option of the plug-in object (or the editor's dynamic display) and written to the
// preferences store at once, so the next instance starts with it.

#include "editor/PicturePage.h"

class OnMouseOverButton;
class OnMouseOverButtonWithState;
class OTOptionMenu;
class OTUniClient;
class OTUniClientEditor;

class SettingsView : public PicturePage {
public:
    static constexpr int kNumBoxes = 16;
    static constexpr long kTagThreshold = 10005;
    static constexpr long kTagClose = 10008;

    SettingsView(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~SettingsView() override = default;

    // Sets every control from the options as they are now; the editor calls it before showing.
    void syncGui();

    void valueChanged(VSTGUI::CControl* control) override;

    OTOptionMenu* getThresholdMenu() const { return thresholdMenu; }
    OnMouseOverButtonWithState* getBox(long tag) const;

    OTUniClient* plugin = nullptr;
    OTUniClientEditor* editor = nullptr;

private:
    OnMouseOverButtonWithState* boxes[kNumBoxes] = {};
    OTOptionMenu* thresholdMenu = nullptr;
    OnMouseOverButton* closeButton = nullptr;
};

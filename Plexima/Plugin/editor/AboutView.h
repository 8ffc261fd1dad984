#pragma once
// The editor's about page: a picture with the program's version, a button that opens the manual
// and a link to the maker's site. A click on the picture closes it.

#include "editor/PicturePage.h"

class OnMouseOverButton;
class OTDisplay;
class OTUniClient;

class AboutView : public PicturePage {
public:
    static constexpr const char* kVersion = "1.7.0";
    static constexpr long kTagManual = 10003;

    AboutView(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~AboutView() override = default;

    void valueChanged(VSTGUI::CControl* control) override;

    OnMouseOverButton* getManualButton() const { return manualButton; }
    OTDisplay* getVersionDisplay() const { return versionDisplay; }

    OTUniClient* plugin = nullptr;

private:
    OnMouseOverButton* manualButton = nullptr;
    OTDisplay* versionDisplay = nullptr;
};

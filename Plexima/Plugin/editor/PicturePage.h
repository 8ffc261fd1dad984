#pragma once
// What the settings and about pages share: a container over a picture (as large as the image,
// clicks fall through it to the page) that listens to its children, idles only while shown and
// takes presses only inside itself.

#include "OTLib/gui/OTOptionMenuExtraCallBack.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class OTUniClientEditor;

class PicturePage : public OTViewContainer, public VSTGUI::CControlListener, public OTOptionMenuExtraCallBack {
public:
    // picture: the file of the page's background image.
    PicturePage(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* picture);
    ~PicturePage() override = default;

    void update(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void onMenuOpen(OTOptionMenu* menu) override { invalid(); }
    void onMenuClose(OTOptionMenu* menu) override {}

protected:
    // The editor of the frame, or null.
    static OTUniClientEditor* editorOf(OTFrame* frame);
};

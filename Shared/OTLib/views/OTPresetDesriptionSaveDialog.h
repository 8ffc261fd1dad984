#pragma once
// The browser's small save panel: a name field and a "save" button. Releasing "save" gives the
// dialog the value 1 and reports it to the browser, which saves; any edit sets the value to 0.

#include "OTLib/gui/OTViewContainer.h"
#include "OTLib/plugin/OTPresetDescription.h"

class OTPresetStorage;
class OTPresetBrowserView;

class OTPresetDesriptionSaveDialog : public OTViewContainer, public CControlListener {
public:
    OTPresetDesriptionSaveDialog(const CRect& size, CControlListener* listener, int tag, OTFrame* frame,
                                 OTPresetStorage* storage);
    ~OTPresetDesriptionSaveDialog() override = default;

    virtual void doSetup();
    void valueChanged(CControl* control) override;
    void updateMenuEntries();

    OTPresetDescription description;
    OTPresetStorage* storage;
    OTPresetBrowserView* browser = nullptr;
};

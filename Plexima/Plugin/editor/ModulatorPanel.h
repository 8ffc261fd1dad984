#pragma once
// The shared body of the effect page's modulator panels (the two LFOs and the envelope
// follower): for each of a modulator's three inputs a base knob showing its modulated range, a
// knob amount, the behaviour curve the slot knob acts through and a button opening the curve
// chooser. The knobs carry the parameter numbers of the bound slot as their tags.

#include "OTLib/gui/OTOptionMenuExtraCallBack.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class K2ModulatableKnob;
class KnobEngine;
class OTUniClient;

class ModulatorPanel : public OTViewContainer, public VSTGUI::CControlListener, public OTOptionMenuExtraCallBack {
public:
    static constexpr int kWidth = 186;
    static constexpr int kHeight = 140;
    static constexpr int kInputs = 3;

    // What tells one modulator's panel from another's.
    struct Layout {
        int baseParam;      // slot parameter of the first input's base value
        int amountParam;    // slot parameter of the first input's knob amount
        int firstSetting;   // first of the slot engine's nine modulator inputs (0, 3 or 6)
        int left;           // x of the first column inside the panel
        int buttonLeft;     // x of the first curve button inside the panel
        int curveTag;       // first curve picture
        int buttonTag;      // first curve button
        int chooserTag;     // the curve chooser
        int recordId;       // undo record id of a curve choice; 0 records nothing
        bool keepChooserInside;
    };

    void setEffect(OTUniClient* p) { plugin = p; }
    // Binds the panel to a slot (0..7); a slot outside is ignored.
    void initEngine(unsigned int slot);
    unsigned int getSlot() const { return slot; }

    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override { OTViewContainer::setViewSize(rect, invalid); }
    using OTControl::setViewSize;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl*) override {}
    void controlEndEdit(VSTGUI::CControl*) override {}
    void onMenuOpen(OTOptionMenu*) override { invalid(); }
    void onMenuClose(OTOptionMenu*) override {}
    void looseFocus() override {}

    int baseTag(unsigned int s, int input) const { return 12 + 29 * static_cast<int>(s) + layout.baseParam + input; }
    int amountTag(unsigned int s, int input) const { return 12 + 29 * static_cast<int>(s) + layout.amountParam + input; }

protected:
    ModulatorPanel(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, const Layout& layout);

private:
    OTControl* child(long tag) const;
    K2ModulatableKnob* baseKnob(int input) const;
    float* effectiveInput(KnobEngine& engine, int input) const;

    OTUniClient* plugin = nullptr;
    unsigned int slot = 0;
    Layout layout;
};

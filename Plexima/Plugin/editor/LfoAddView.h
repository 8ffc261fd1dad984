#pragma once
// The effect page's panel of one LFO's shape: the waveform menu, the curve (or the 16-step
// editor for the step shape), the rate and phase readouts and the rate divider. Shape, divider
// and steps are written straight into the slot's LFO.

#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class OTLfo;
class OTOptionMenu;
class OTUniClient;
class OTUniClientEditor;

class LfoAddView : public OTViewContainer, public VSTGUI::CControlListener {
public:
    static constexpr int kWidth = 165;
    static constexpr int kHeight = 100;
    static constexpr int kSteps = 16;
    static constexpr int kStepShape = 13;
    enum Tag {
        kShapeMenu = 253,
        kShapeMenuLfo2 = 256,
        kDivider = 259,
        kDividerLfo2 = 260,
        kCurve = 17595,
        kStepView = 17596,
        kStepRecordLfo2 = 17597,
        kStepMenu = 17598,
    };

    // The clipboard of the step menus, shared by every panel.
    static float seqcopybuffer[kSteps];

    LfoAddView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, bool secondLfo);
    ~LfoAddView() override;

    void setEffect(OTUniClient* p) { plugin = p; }
    // Binds the panel to a slot (0..7); a slot outside is ignored.
    void initEngine(unsigned int slot);
    unsigned int getSlot() const { return slot; }
    OTOptionMenu* getStepMenu() const { return stepMenu; }

    void setViewSize(CRect& rect, bool invalid = true) override { OTViewContainer::setViewSize(rect, invalid); }
    using OTControl::setViewSize;
    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;
    void looseFocus() override {}

    int rateTag(unsigned int s) const { return 12 + 29 * static_cast<int>(s) + (secondLfo ? 17 : 11); }
    int phaseTag(unsigned int s) const { return rateTag(s) + 1; }

private:
    OTControl* child(long tag) const;
    OTLfo* lfo() const;
    void showShape(int shape);
    void dropStepMenu();

    float dividerAtPress = 0.0f;
    OTUniClient* plugin = nullptr;
    unsigned int slot = 0;
    float stepSnapshot[kSteps] = {};
    bool secondLfo;
    OTUniClientEditor* editor = nullptr;
    OTOptionMenu* stepMenu = nullptr;
};

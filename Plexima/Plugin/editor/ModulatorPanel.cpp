/*
 * Runs a panel of kInputs modulator inputs, each with a base knob, an amount knob, a small curve
 * picture and a button that opens a shared curve chooser. Layout supplies the tags, positions and
 * first setting, so one class serves several modulators. The constructor builds the controls for
 * slot 0 and initEngine rebinds them to another slot. valueChanged sends knob values out as host
 * parameters but writes a chosen curve straight into the engine, and update keeps the modulation
 * range marks current.
 */
#include "editor/ModulatorPanel.h"
#include "editor/LiveValue.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/BehaviorCurve.h"
#include "editor/ControlSupport.h"
#include "editor/CurveSelector.h"
#include "editor/EditView.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandAttribute.h"

namespace {

constexpr int kColumnStep = 65;
// The needle square sits 14 pixels inside the small knob, over the knob's centre.
constexpr int kNeedleInset = 14;

}  // namespace

// Controls whose tags depend on the slot are created with slot 0's, which matches what initEngine
// looks up first.
ModulatorPanel::ModulatorPanel(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, const Layout& layout)
    : OTViewContainer(size, listener, tag, frame), layout(layout)
{
    OTUniClientEditor* editor = frame ? dynamic_cast<OTUniClientEditor*>(static_cast<AEffGUIEditor*>(frame->getEditor())) : nullptr;
    OTControl* learnMenu = editor ? editor->getLearnMenu() : nullptr;
    // The last argument widens the mouse area by that many pixels on each side, so small buttons
    // are easier to hit.
    auto place = [this](OTControl* control, int x, int y, int d) {
        control_support::growMouseArea(control, d, d, d, d);
        addControl(control, x, y);
    };
    for (int i = 0; i < kInputs; ++i) {
        const int x = layout.left + kColumnStep * i;
        auto* knob = new K2ModulatableKnob(CRect(0, 0, 55, 55), this, baseTag(0, i), frame);
        knob->init(EditView::image("Edit KNB.png"), EditView::image("Edit KNB Needle.png"), 128);
        knob->upperMark = EditView::image("Edit KNB INDUP.png");
        knob->lowerMark = EditView::image("Edit KNB INDDOWN.png");
        knob->needleInsetX = knob->needleInsetY = kNeedleInset;
        knob->setDefaultValue(0.5f);
        knob->learnMenu = learnMenu;
        place(knob, x, 11, 0);
        addControl(EditView::knobAmount(this, amountTag(0, i), frame, learnMenu), x, 73);
    }
    for (int i = 0; i < kInputs; ++i) {
        auto* curve = new BehaviorCurve(CRect(0, 0, 27, 27), this, layout.curveTag + i, frame);
        curve->setBackground(EditView::image("Edit KNB DSP Curve.png"));
        // The picture only displays the curve; the button below it opens the chooser.
        curve->setMouseEnabled(false);
        place(curve, layout.left + 14 + kColumnStep * i, 87, 0);
    }
    for (int i = 0; i < kInputs; ++i) {
        auto* button = new OnMouseOverButton(CRect(0, 0, 19, 19), this, layout.buttonTag + i, frame);
        button->setBackground(EditView::image("Edit BTN MNU Curve.png"));
        place(button, layout.buttonLeft + kColumnStep * i, 120, 3);
    }
    // One chooser serves all inputs, and it stays hidden until a curve button shows it modally.
    auto* chooser = new CurveSelector(CRect(0, 0, 179, 151), this, layout.chooserTag, frame);
    place(chooser, 0, 0, 0);
    chooser->setVisible(false);
}

OTControl* ModulatorPanel::child(long tag) const
{
    OTControl* found = getControlByTag(tag);
    assert(found && "the panel built every control it looks up");
    return found;
}

// Unlike child, a missing knob is not asserted here; the result is null and the caller has to test
// it.
K2ModulatableKnob* ModulatorPanel::baseKnob(int input) const
{
    return dynamic_cast<K2ModulatableKnob*>(getControlByTag(baseTag(slot, input)));
}

// Three settings per modulator in a fixed order: a first setting of 6 and input 2 give index 8,
// the second LFO's amount. The same index selects the curve in modulatorBehavior, so both orders
// must agree.
float* ModulatorPanel::effectiveInput(KnobEngine& engine, int input) const
{
    OTRelaxed<float>* inputs[KnobEngine::kNumModSettings] = {&engine.lfo1Rate,   &engine.lfo1Phase,   &engine.lfo1Amount,
                                                             &engine.envAttack,  &engine.envRelease,  &engine.envAmount,
                                                             &engine.lfo2Rate,   &engine.lfo2Phase,   &engine.lfo2Amount};
    return liveValue(*inputs[layout.firstSetting + input]);
}

// Does nothing without a plug-in or for a slot out of range, so the old binding stays whole.
void ModulatorPanel::initEngine(unsigned int s)
{
    if (!plugin || s >= static_cast<unsigned int>(OTUniClient::kNumSlots))
        return;
    KnobEngine& engine = plugin->getSlot(static_cast<int>(s));
    for (int i = 0; i < kInputs; ++i)
        if (auto* curve = dynamic_cast<BehaviorCurve*>(child(layout.curveTag + i)))
            curve->curveSource = liveValue(engine.modulatorBehavior[layout.firstSetting + i]);
    // Phase first, then rate, then amount.
    constexpr int order[kInputs] = {1, 0, 2};
    for (int i : order) {
        // Looked up by the old slot's tag and then given the new one; slot must therefore keep its
        // old value until both loops are done.
        if (auto* knob = dynamic_cast<K2ModulatableKnob*>(child(baseTag(slot, i)))) {
            knob->valueSource = plugin->parameterSource(baseTag(s, i));
            // The knob has two sources: the parameter as set by the user, and the engine's value
            // after modulation.
            knob->modulationSource = effectiveInput(engine, i);
            knob->setValue(plugin->getParameter(baseTag(s, i)));
            knob->setTag(baseTag(s, i));
            knob->setVisible(true);
        }
    }
    for (int i : order) {
        if (auto* amount = dynamic_cast<OTKnob*>(child(amountTag(slot, i)))) {
            amount->externalValue = plugin->parameterSource(amountTag(s, i));
            amount->externalMaximum = 1.0f;
            amount->externalMinimum = 0.0f;
            amount->setValue(plugin->getParameter(amountTag(s, i)));
            amount->setTag(amountTag(s, i));
            amount->setVisible(true);
        }
    }
    slot = s;
}

CMouseEventResult ModulatorPanel::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInside(where))
        return VSTGUI::kMouseEventNotHandled;
    return OTViewContainer::onMouseDown(where, buttons);
}

// Tells three senders apart by tag: a curve button opens the chooser, the chooser delivers a
// curve, and the remaining controls are knobs whose tag is their parameter number.
void ModulatorPanel::valueChanged(VSTGUI::CControl* control)
{
    if (!control || !plugin)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    KnobEngine& engine = plugin->getSlot(static_cast<int>(slot));
    if (tag >= layout.buttonTag && tag < layout.buttonTag + kInputs) {
        auto* chooser = dynamic_cast<CurveSelector*>(child(layout.chooserTag));
        if (!chooser)
            return;
        const int i = static_cast<int>(tag - layout.buttonTag);
        // Remembered in the chooser, because its later report carries only the curve and not the
        // input it was opened for.
        chooser->editedInput = i;
        chooser->currentCurve = engine.modulatorBehavior[layout.firstSetting + i].get();
        chooser->setVisible(true);
        const CRect& button = control->getViewSize();
        // Keeps the chooser's size of 179 by 151 and places it over the button: a button at left
        // 300, top 200 gives 220 to 399 across and 70 to 221 down.
        chooser->setViewAndMouseSize(CRect(button.left - 80, button.top - 130, button.left + 99, button.top + 21));
        if (layout.keepChooserInside)
            chooser->fixPosition();
        chooser->showModal(kOTModalCloseOutside);
        // Opening the chooser changes no setting, so there is nothing to record or send.
        return;
    }
    if (tag == layout.chooserTag) {
        auto* chooser = dynamic_cast<CurveSelector*>(static_cast<OTControl*>(control));
        if (!chooser)
            return;
        const int i = std::clamp(chooser->editedInput, 0, kInputs - 1);
        // Limits the value to an existing curve before it is stored as an index.
        const int chosen = std::clamp(static_cast<int>(value), 0, KnobEngine::kNumBehaviors - 1);
        OTRelaxed<int>& behavior = engine.modulatorBehavior[layout.firstSetting + i];
        // A recordId of 0 means that this panel's curve changes are not undoable. The record needs
        // the old curve, so it is made before the assignment.
        if (layout.recordId)
            plugin->getUndoManager().addCommand(
                new OTCommandAttribute(static_cast<int>(slot), layout.recordId, behavior.get(), chosen, i));
        behavior = chosen;
        chooser->setVisible(false);
        chooser->looseFocus();
    } else {
        plugin->setParameterAutomated(static_cast<VstInt32>(tag), value);
        engine.updateFromGui();
    }
    setDirty(true);
}

void ModulatorPanel::update(CDrawContext* context)
{
    OTViewContainer::update(context);
    if (isVisible() && plugin) {
        for (int i = 0; i < kInputs; ++i) {
            K2ModulatableKnob* knob = baseKnob(i);
            // The base knobs are built together, so if one is missing there is no point in looking
            // for the next.
            if (!knob)
                break;
            const float b = plugin->getParameter(baseTag(slot, i));
            const float a = plugin->getParameter(amountTag(slot, i));
            // An amount of 0.5 means no modulation, as 2 * 0.5 - 1 is 0. A base of 0.7 with an
            // amount of 0.75 reaches 1.2, limited to 1.0; with 0.25 it goes down to 0.2.
            const float e = std::clamp(b + 2.0f * a - 1.0f, 0.0f, 1.0f);
            // Amounts below 0.5 put the end under the base, so the two are sorted: base 0.7 and
            // end 0.2 mark 0.2 to 0.7.
            const float lo = std::min(b, e);
            const float hi = std::max(b, e);
            // Redraws the knob only when a mark has moved, not on each poll.
            if (lo != knob->rangeLower || hi != knob->rangeUpper) {
                knob->rangeLower = lo;
                knob->rangeUpper = hi;
                knob->setDirty(true);
            }
        }
    }
}

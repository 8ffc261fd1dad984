/*
 * Builds one LFO's panel once and rebinds the same child controls whenever another slot is shown.
 * The constructor creates the children with slot 0's tags, and initEngine points them at the
 * chosen slot's live values and moves the rate and phase tags along. Edits come back through
 * valueChanged: rate and phase go out as host parameters, while shape, divider and steps are
 * written into the LFO itself. Edits of the steps are bracketed by controlBeginEdit and
 * controlEndEdit, which turn them into one undo record.
 */
#include "editor/LfoAddView.h"
#include "editor/LiveValue.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/ControlSupport.h"
#include "editor/K2ValueDisplay.h"
#include "editor/LfoCurve.h"
#include "editor/MenuSkin.h"
#include "editor/OTUniClientEditor.h"
#include "editor/StepSeqView.h"
#include "editor/ValDisp.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandAttribute.h"
#include "engine/OTCommandStepSeq.h"
#include "engine/OTLfo.h"

// Starts as zeros, so a paste before any copy sets all sixteen steps to 0.
float LfoAddView::seqcopybuffer[LfoAddView::kSteps] = {};

namespace {

constexpr int kGreenFont = 5;
constexpr int kRedFont = 4;
// The position in this list is the shape number written to the LFO, so entries must keep their
// order; the last one, at index 13, has to stay equal to kStepShape.
const char* const kShapes[] = {"Sine",   "Triangle",        "TriangleSloped",  "Pulse",   "Pulse75%",
                               "SawUp",  "SawUpSlopedUp",   "SawUpSlopedDown", "SawDown", "SawDownSlopedUp",
                               "SawDownSlopedDown", "RandomStep", "RandomGlide", "Stepsequencer"};

// The divisor index 0..3 (dividers 1, 2, 4, 8) of a divider value.
int divisorIndex(float v) { return static_cast<int>(std::min(control_support::truncIndex(static_cast<double>(v) * 3.99), 3L)); }

void grow(OTControl* control, int dx, int dy) { control_support::growMouseArea(control, dx, dy, dx, dy); }

}  // namespace

// The rate and phase readouts get slot 0's tags here, 23 and 24 for the first LFO and 29 and 30
// for the second, which matches the initial value of slot. No data source is attached until
// initEngine runs.
LfoAddView::LfoAddView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, bool secondLfo)
    : OTViewContainer(size, listener, tag, frame), secondLfo(secondLfo)
{
    // Stays null without a frame or when the frame's editor is of another type; later uses of
    // editor have to allow for that.
    if (frame)
        editor = dynamic_cast<OTUniClientEditor*>(static_cast<AEffGUIEditor*>(frame->getEditor()));
    OTPictureFont* green = editor ? editor->pictureFonts[kGreenFont] : nullptr;
    OTPictureFont* red = editor ? editor->pictureFonts[kRedFont] : nullptr;

    auto* menu = new OTOptionMenu(CRect(0, 0, 100, 17), this, kShapeMenu, frame, "default", 0x200002);
    // The skin has to come first, because it sets the same offsets, colours, fonts and maximum
    // width that the next lines replace; called later it would put the width back from 145 to 120.
    prepareOutlookMenu(menu, editor);
    menu->openOffsetX = -30;
    menu->openOffsetY = 18;
    menu->minWidth = menu->maxWidth = 145;
    menu->scrollBarColour = menu->scrollThumbColour = VSTGUI::MakeCColor(192, 192, 192, 255);
    menu->rowPictureFont = red;
    menu->setPictureFont(green);
    menu->displayPictureFont = green;
    menu->titlePictureFont = green;
    for (const char* shape : kShapes)
        menu->addEntry(shape);
    addControl(menu, 34, 0);
    grow(menu, 15, 1);

    auto* rate = new K2ValueDisplay(CRect(0, 0, 45, 12), this, rateTag(0), frame, true);
    rate->setPictureFont(green);
    addControl(rate, 25, 82);
    grow(rate, 0, 1);
    auto* divider = new ValDisp(CRect(0, 0, 25, 12), this, kDivider, frame, false);
    divider->setPictureFont(green);
    addControl(divider, 71, 82);
    grow(divider, 1, 2);
    auto* phase = new K2ValueDisplay(CRect(0, 0, 35, 12), this, phaseTag(0), frame, true);
    phase->setPictureFont(green);
    addControl(phase, 131, 82);
    // The curve and the step editor cover nearly the same rectangle. The step editor starts
    // hidden, and showShape decides which of the two reacts to the mouse.
    addControl(new LfoCurve(CRect(0, 0, 161, 70), this, kCurve, frame), 4, 13);
    auto* steps = new StepSeqView(CRect(0, 0, 161, 66), this, kStepView, frame);
    addControl(steps, 4, 15);
    steps->setVisible(false);
}

// The frame is already going when its views are destroyed: the menu goes without asking it.
LfoAddView::~LfoAddView() { delete stepMenu; }

void LfoAddView::dropStepMenu()
{
    // Nothing has been built yet on the first bind.
    if (!stepMenu)
        return;
    // The menu belongs to the panel, never to the frame; an open one stops being modal first.
    if (otFrame && otFrame->getModalControl() == stepMenu)
        otFrame->setModalControl(nullptr);
    delete stepMenu;
    // Cleared so that neither a later call nor the destructor deletes the same menu twice.
    stepMenu = nullptr;
}

// The assertion vanishes in release builds, where a missing control comes back as null, so callers
// still test the result.
OTControl* LfoAddView::child(long tag) const
{
    OTControl* found = getControlByTag(tag);
    assert(found && "the panel built every control it looks up");
    return found;
}

// Null without a plug-in, so a non-null result also tells callers that plugin may be used. The
// slot needs no range check because initEngine refuses numbers outside the range.
OTLfo* LfoAddView::lfo() const
{
    if (!plugin)
        return nullptr;
    KnobEngine& engine = plugin->getSlot(static_cast<int>(slot));
    return secondLfo ? engine.getLfo2() : engine.getLfo1();
}

// The curve is not hidden for the step shape; it only stops taking the mouse, so that presses
// reach the step editor.
void LfoAddView::showShape(int shape)
{
    if (OTControl* steps = child(kStepView))
        steps->setVisible(shape == kStepShape);
    if (OTControl* curve = child(kCurve))
        curve->setMouseEnabled(shape != kStepShape);
}

// A missing plug-in, a slot out of range or a missing LFO returns before anything is changed, so
// the panel stays wholly bound to its previous slot.
void LfoAddView::initEngine(unsigned int s)
{
    if (!plugin || s >= static_cast<unsigned int>(OTUniClient::kNumSlots))
        return;
    KnobEngine& engine = plugin->getSlot(static_cast<int>(s));
    OTLfo* bound = secondLfo ? engine.getLfo2() : engine.getLfo1();
    if (!bound)
        return;
    // Read only at this point: with the dynamic display on, the readouts follow the modulated
    // value in the engine, otherwise the plain parameter. A change of the setting reaches them at
    // the next bind.
    const bool dynamic = editor && editor->getDynamicDisplay();
    OTRelaxed<float>& effectiveRate = secondLfo ? engine.lfo2Rate : engine.lfo1Rate;
    OTRelaxed<float>& effectivePhase = secondLfo ? engine.lfo2Phase : engine.lfo1Phase;
    if (auto* menu = dynamic_cast<OTOptionMenu*>(child(kShapeMenu)))
        menu->setValue(static_cast<float>(bound->shape.get()));
    // The readout is still registered under the old slot's tag, so it is looked up with slot and
    // then retagged with s. Going from slot 0 to slot 2 on the first LFO finds tag 23 and changes
    // it to 81. This is why slot is assigned only at the end.
    if (auto* rate = dynamic_cast<K2ValueDisplay*>(child(rateTag(slot)))) {
        rate->detach();
        rate->attach(dynamic ? liveValue(effectiveRate) : plugin->parameterSource(rateTag(s)), bound, 1);
        rate->setTag(rateTag(s));
    }
    if (auto* divider = dynamic_cast<ValDisp*>(child(kDivider)))
        divider->attach(liveValue(bound->rateMultiplier));
    if (auto* phase = dynamic_cast<K2ValueDisplay*>(child(phaseTag(slot)))) {
        phase->detach();
        phase->attach(dynamic ? liveValue(effectivePhase) : plugin->parameterSource(phaseTag(s)), bound, 0);
        phase->setTag(phaseTag(s));
    }
    if (auto* steps = dynamic_cast<StepSeqView*>(child(kStepView))) {
        // The address of the first step serves as an array of kSteps floats, which relies on
        // OTRelaxed<float> having the size of a float.
        steps->steps = liveValue(bound->steps[0]);
        steps->offsetSource = liveValue(effectivePhase);
        auto* menu = new OTOptionMenu(CRect(0, 19, 80, 34), this, kStepMenu, otFrame, "default", 0x200001);
        prepareOutlookMenu(menu, editor);
        menu->openOffsetX = 0;
        menu->openOffsetY = 22;
        menu->minWidth = 70;
        menu->maxWidth = 0;
        if (editor) {
            menu->rowPictureFont = editor->pictureFonts[kRedFont];
            menu->setPictureFont(editor->pictureFonts[kGreenFont]);
            menu->displayPictureFont = editor->pictureFonts[kGreenFont];
            menu->titlePictureFont = editor->pictureFonts[kGreenFont];
        }
        // The row numbers are what valueChanged tests: 0 copies, 1 pastes, 2 initialises.
        for (const char* entry : {"Copy", "Paste", "Init to 50%"})
            menu->addEntry(entry);
        steps->addMenu(menu);
        // Drops the previous slot's menu, and has to run before stepMenu is assigned, or it would
        // delete the menu just built.
        dropStepMenu();
        stepMenu = menu;
    }
    if (auto* curve = dynamic_cast<LfoCurve*>(child(kCurve))) {
        curve->phaseSource = liveValue(effectivePhase);
        curve->shapeSource = liveValue(bound->shape);
        // The curve keeps its own tag, so the gesture it opens needs the phase parameter of the
        // new slot separately.
        curve->parameterIndex = phaseTag(s);
    }
    showShape(bound->shape.get());
    setDirty(true);
    slot = s;
}

void LfoAddView::valueChanged(VSTGUI::CControl* control)
{
    OTLfo* bound = lfo();
    if (!control || !bound)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    const int s = static_cast<int>(slot);
    KnobEngine& engine = plugin->getSlot(s);
    UndoManager& undo = plugin->getUndoManager();
    if (tag == kShapeMenu) {
        // Keeps the shape within the list: a value of -1 becomes 0 and 20 becomes 13.
        const int shape = std::clamp(static_cast<int>(value), 0, kStepShape);
        // Recorded before the assignment below, while the LFO still holds the old shape. The id
        // tells the two LFOs apart.
        undo.addCommand(new OTCommandAttribute(s, secondLfo ? kShapeMenuLfo2 : kShapeMenu, bound->shape.get(), shape, 0));
        bound->shape = shape;
        showShape(shape);
    } else if (tag == kDivider) {
        auto* divider = dynamic_cast<ValDisp*>(static_cast<OTControl*>(control));
        if (!divider)
            return;
        // The record holds the divisor index, which undo turns back into a divider value.
        const int id = secondLfo ? kDividerLfo2 : kDivider;
        // The float is reduced to an index before comparing: 0.5 * 3.99 = 1.995 gives index 1, the
        // divider 2.
        const int current = divisorIndex(bound->rateMultiplier.get());
        // A drag makes one record, from the value at the press to the value at the release. The
        // wheel has no press, so each notch that changes the index makes its own.
        if (divider->inPress())
            dividerAtPress = value;
        else if (divider->inRelease())
            undo.addCommand(new OTCommandAttribute(s, id, divisorIndex(dividerAtPress), divisorIndex(value), 0));
        else if (divider->inWheel() && divisorIndex(value) != current)
            undo.addCommand(new OTCommandAttribute(s, id, current, divisorIndex(value), 0));
        // Movement within one divisor leaves the LFO alone: 0.30 and 0.45 both give index 1.
        if (divisorIndex(value) != current) {
            bound->rateMultiplier = value;
            bound->updateRate((secondLfo ? engine.lfo2Rate : engine.lfo1Rate).get());
        }
        return;
    } else if (tag == kCurve) {
        // The curve's tag is not the number of the phase parameter, so its value is sent under
        // phaseTag instead.
        plugin->setParameterAutomated(static_cast<VstInt32>(phaseTag(slot)), value);
        engine.updateFromGui();
    } else {
        if (tag == kStepMenu) {
            const int row = static_cast<int>(value);
            // The buffer is static, so steps copied here can be pasted into another slot or into
            // the other LFO.
            for (int i = 0; i < kSteps; ++i) {
                if (row == 0)
                    seqcopybuffer[i] = bound->steps[i].get();
                else if (row == 1)
                    bound->steps[i] = seqcopybuffer[i];
                else if (row == 2)
                    bound->steps[i] = 0.5f;
            }
        }
        // The rate and phase readouts carry their parameter number as tag, which initEngine keeps
        // in line with the slot.
        plugin->setParameterAutomated(static_cast<VstInt32>(tag), value);
        engine.updateFromGui();
    }
    setDirty(true);
}

// Takes all sixteen steps before the first change, since a single drag can alter several of them.
void LfoAddView::controlBeginEdit(VSTGUI::CControl*)
{
    if (OTLfo* bound = lfo())
        for (int i = 0; i < kSteps; ++i)
            stepSnapshot[i] = bound->steps[i].get();
}

// Relies on controlBeginEdit having filled stepSnapshot; the record holds the full before and
// after sets.
void LfoAddView::controlEndEdit(VSTGUI::CControl*)
{
    OTLfo* bound = lfo();
    if (!bound)
        return;
    float now[kSteps];
    for (int i = 0; i < kSteps; ++i)
        now[i] = bound->steps[i].get();
    plugin->getUndoManager().addCommand(
        new OTCommandStepSeq(static_cast<int>(slot), secondLfo ? kStepRecordLfo2 : kStepView, stepSnapshot, now));
}

/*
 * Builds one effect page and points it at whichever engine slot is being edited. build creates the
 * controls once, numbered for slot 0; initEngine re-numbers them and swaps their value pointers
 * for the slot shown, and runs again after a preset load, an effect change or an undo step that
 * asks for it. User input comes back through valueChanged, which sorts it by tag: special tags act
 * on the engine, the effect or the undo list, and the rest are parameter numbers for
 * parameterChanged. The member slot links both directions, so it and the tags have to change
 * together.
 */
#include "editor/EditView.h"
#include "editor/LiveValue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <string>
#include <vector>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTKnob.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "UniClient/OTUniClient.h"
#include "editor/ActiveDrawer.h"
#include "editor/BehaviorCurve.h"
#include "editor/CurveSelector.h"
#include "editor/EffectCategory.h"
#include "editor/FXSelect.h"
#include "editor/GainFader.h"
#include "editor/IntegerKnob.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/K2ValueDisplay.h"
#include "editor/KnobVisualizer.h"
#include "editor/LfoAddView.h"
#include "editor/LfoView.h"
#include "editor/MenuSkin.h"
#include "editor/ModulatorView.h"
#include "editor/ModAmountSwitch.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "editor/OnMouseOverButton.h"
#include "editor/OnMouseOverButtonWithState.h"
#include "engine/KnobEngine.h"
#include "engine/OTCommandAttribute.h"
#include "engine/OTCommandBase.h"
#include "engine/OTCommandGUI.h"
#include "engine/OTCommandParameter.h"
#include "engine/OTCommandRememberChunk.h"
#include "engine/OTLfo.h"
#include "vstgui/CBitmap.h"

// Indexed by switchIndex: switch -1 gives LFO attribute 1, 0 gives 2 and +1 gives 0.
// timeModeSwitchValue has to stay the exact inverse, or the switch would jump to another position
// when the page is bound again.
const int32_t EditView::mconvertlfospeed[3] = {1, 2, 0};
// Same indexing for an LFO's syncMode: -1 gives 2, 0 gives 0 and +1 gives 1, undone by
// modeSwitchValue.
const int32_t EditView::mconvert[3] = {2, 0, 1};

namespace {

constexpr int kColumnX[EditView::kColumns] = {70, 200, 330, 460, 590};
// Indexed by mix mode, not by position: from top to bottom the LEDs stand for modes 1, 0, 3, 2 and
// 4.
constexpr int kMixLedY[5] = {85, 73, 109, 97, 121};
constexpr int kLfoQuantiseSteps = 12;
constexpr int kNameFontSize = 7;

// Switch value (-1, 0, +1) + 1, kept inside the conversion tables.
int switchIndex(float v)
{
    // NaN counts as 0, since v != v holds only for NaN. Adding half a unit away from zero before
    // the truncating cast rounds to the nearest position: -0.7 becomes -1.2, then -1, then index
    // 0, while 0.3 becomes 0.8, then 0, then index 1.
    const float c = std::clamp(v != v ? 0.0f : v, -1.0f, 1.0f);
    return static_cast<int>(c + (c < 0.0f ? -0.5f : 0.5f)) + 1;
}

// The inverse of mconvert for showing an LFO mode on its switch.
float modeSwitchValue(int mode)
{
    return mode == 1 ? 1.0f : mode == 2 ? -1.0f : 0.0f;
}

// The inverse of mconvertlfospeed: free 0, triplets -1, synced +1.
float timeModeSwitchValue(int mode)
{
    return mode == 2 ? 0.0f : mode == 1 ? -1.0f : 1.0f;
}

std::string withSlash(std::string folder)
{
    // An empty name would turn into the root folder, which is why both callers test the preset
    // directory for emptiness first.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

EditView::EditView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, OTUniClient* plugin)
    : OTViewContainer(size, listener, tag, frame), plugin(plugin)
{
    // Stays null without a frame or when the frame's editor is of another class, so the picture
    // fonts, the learn menu and the page changes are reached behind a null test.
    if (frame)
        editor = dynamic_cast<OTUniClientEditor*>(static_cast<AEffGUIEditor*>(frame->getEditor()));
    // build takes addresses inside slot 0 straight away, so plugin must not be null here.
    build();
    setVisible(false);
}

EditView::~EditView() = default;

VSTGUI::CBitmap* EditView::image(const char* fileName)
{
    // Linear search through the factory's name table; the position in the table, added to
    // kFirstId, is the bitmap id. Entries without a name are passed over, and an unknown file name
    // gives null, so a misspelt name leaves a control without its picture.
    for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i)
        if (const char* name = OTBitmapFactory::fileName(i); name && std::string(name) == fileName)
            return OTBitmapFactory::getBitmap(OTBitmapFactory::kFirstId + i);
    return nullptr;
}

OTKnob* EditView::knobAmount(VSTGUI::CControlListener* listener, int tag, OTFrame* frame, OTControl* learnMenu)
{
    auto* amount = new OTKnob(CRect(0, 0, 55, 55), listener, tag, frame, image("Edit KNB.png"), 55, 129, 0.5f);
    amount->setDefaultValue(0.5f);
    amount->mouseMargin = -5;
    amount->addMenu(learnMenu);
    // The knob lays its mouse area inside the margin when its rectangle is set.
    CRect view = amount->getViewSize();
    amount->setViewSize(view);
    CRect mouse = amount->getMouseableArea();
    // Trimmed only now, because setting the view rectangle lays out the mouse area anew and would
    // undo the change.
    mouse.top += 3;
    mouse.bottom -= 3;
    amount->setMouseableArea(mouse);
    return amount;
}

template <typename T>
T* EditView::place(T* control, int x, int y, int dl, int dt, int dr, int db)
{
    // The offsets move the edges of the hit area independently of the picture: negative left and
    // top with positive right and bottom enlarge it. The effect name, 123 by 30 pixels with -2,
    // -2, 2, 2, reacts on 127 by 34. The mix LEDs use the opposite signs vertically to shrink
    // theirs.
    CRect mouse(control->getViewSize());
    mouse.left += dl;
    mouse.top += dt;
    mouse.right += dr;
    mouse.bottom += db;
    control->setMouseableArea(mouse);
    addControl(control, x, y);
    return control;
}

OTControl* EditView::child(long tag) const
{
    OTControl* found = getControlByTag(tag);
    // Only builds with assertions stop here; with NDEBUG a missing control comes back as null, so
    // callers keep their own null tests.
    assert(found && "the effect page built every control it looks up");
    return found;
}

template <typename T>
T* EditView::childAs(long tag) const
{
    // Null for a missing control as well as for one of another class, so a single test at the
    // caller covers both.
    return dynamic_cast<T*>(child(tag));
}

void EditView::build()
{
    auto* root = static_cast<OTFrame*>(getFrame());
    // Parameter names in white in a small bold system face: the longest names of the engines
    // ("Reflectivity", "SweepRange") stay inside their column, between the knob and the divider,
    // which the advances of every picture font overrun.
    static CFontDesc nameFont("Arial", kNameFontSize, VSTGUI::kBoldFace);
    OTPictureFont* valueFont = editor ? editor->pictureFonts[5] : nullptr;
    OTControl* learnMenu = editor ? editor->getLearnMenu() : nullptr;
    setBackground(image("Edit BG.bmp"));
    setStyle(kStyleBitmap);

    // The order left, top, bottom, right is shared with the table of sides in initEngine, which
    // replaces these images by index when the effect category changes.
    const char* borderNames[4] = {"Edit BG Box Delay Left.bmp", "Edit BG Box Delay Top.bmp",
                                  "Edit BG Box Delay Bottom.bmp", "Edit BG Box Delay Right.bmp"};
    const CRect borderRects[4] = {CRect(0, 0, 20, 511), CRect(0, 0, 699, 20), CRect(0, 0, 699, 20), CRect(0, 0, 20, 511)};
    const CPoint borderAt[4] = {CPoint(0, 0), CPoint(20, 0), CPoint(20, 491), CPoint(719, 0)};
    for (int b = 0; b < 4; ++b)
        borders[b] = place(new OTBackgroundImage(borderRects[b], this, kBorderLeft + b, root, image(borderNames[b])),
                           static_cast<int>(borderAt[b].x), static_cast<int>(borderAt[b].y));

    auto* name = new OnMouseOverButton(CRect(0, 0, 123, 30), this, kEffectName, root);
    name->setBackground(image("Edit DSP FX.png"));
    name->hoverShift = 720;
    place(name, 139, 24, -2, -2, 2, 2);
    for (int i = 0; i < OTUniClient::kNumSlots; ++i) {
        auto* v = new KnobVisualizer(CRect(0, 0, 18, 18), this, kSlotSelector + i, root);
        v->setBackground(image("Edit KNB Selector.png"));
        v->slotIndex = i;
        v->plugin = plugin;
        // Four selectors to a row: slot 5 gets x = 20 + 20 * 1 = 40 and y = 36.
        place(v, 20 + 20 * (i % 4), i < 4 ? 20 : 36, -1, 0, 1, 0);
    }
    auto* prev = new OnMouseOverButton(CRect(0, 0, 17, 17), this, kPrevPreset, root);
    prev->setBackground(image("Main BTN Preset Previous.png"));
    place(prev, 269, 29, -2, -4, 2, 4);
    auto* next = new OnMouseOverButton(CRect(0, 0, 17, 17), this, kNextPreset, root);
    next->setBackground(image("Main BTN Preset Next.png"));
    place(next, 454, 29, -2, -4, 2, 4);
    const char* undoImages[2] = {"Edit BTN Undo.png", "Edit BTN Redo.png"};
    // The redo button gets kUndo + 1, so kRedo has to follow kUndo directly in the tag list.
    for (int r = 0; r < 2; ++r) {
        auto* b = new OnMouseOverButtonWithState(CRect(0, 0, 32, 19), this, kUndo + r, root);
        b->setBackground(image(undoImages[r]));
        b->momentary = true;
        place(b, 612 + 33 * r, 28, -2, -3, 2, 3);
    }
    // One chooser serves all columns; it waits hidden until valueChanged moves it to the clicked
    // curve button.
    auto* chooser = new CurveSelector(CRect(0, 0, 179, 151), this, kCurveChooser, root);
    place(chooser, 0, 0);
    chooser->setVisible(false);

    // Columns 0 to 3 stand for the effect's parameters and also get a name, a value, a centre mark
    // and an attribute menu. Column 4 has none of these; its knob, amount, curve and curve button
    // sit 70 pixels further right of the column's x than in the others, with its switches to their
    // left from 565 on.
    for (int k = 0; k < kColumns; ++k) {
        const int x = kColumnX[k];
        auto* knob = new K2ModulatableKnob(CRect(0, 0, 71, 71), this, baseTag(0, k), root);
        knob->init(image("Edit KNB Big.png"), image("Edit KNB Big Needle.png"), 128);
        knob->upperMark = image("Edit KNB Big INDUP.png");
        knob->lowerMark = image("Edit KNB Big INDDOWN.png");
        knob->rangeMarkSize = 37;
        knob->needleInsetX = knob->needleInsetY = 17;
        knob->setDefaultValue(0.5f);
        knob->learnMenu = learnMenu;
        knob->editListener = this;
        knobs[k] = place(knob, x + (k < 4 ? -41 : 29), 62);
        if (k < 4) {
            auto* label = new OTDisplay(CRect(0, 0, 70, 12), this, kParamName + k, root, "", false);
            label->noBackground = true;
            label->setFont(&nameFont);
            label->setFontSize(kNameFontSize);
            label->fontStyle = VSTGUI::kBoldFace;
            label->setTextColor(VSTGUI::kWhiteCColor);
            label->textAlignment = VSTGUI::kCenterText;
            // The name overlaps the knob's right edge by ten pixels, so it must not take the
            // mouse.
            label->setMouseEnabled(false);
            place(label, x + 20, 62);
            auto* value = new K2ValueDisplay(CRect(0, 0, 48, 12), this, kValueDisplay + k, root, true);
            value->setPictureFont(valueFont);
            value->editListener = this;
            place(value, x + 33, 90);
            auto* mark = new OTBackgroundImage(CRect(0, 0, 3, 5), this, kCentreMark + k, root,
                                               image("Edit KNB Big SCL Middle.png"));
            place(mark, x - 7, 56);
            mark->setVisible(false);
        }
        // Added directly and not through place, which would overwrite the mouse area trimmed in
        // knobAmount with one built from the full rectangle.
        addControl(knobAmount(this, amountTag(0, k), root, learnMenu), x + (k < 4 ? -33 : 37), 137);
        auto* curve = new BehaviorCurve(CRect(0, 0, 27, 27), this, kCurvePicture + k, root);
        curve->setBackground(image("Edit KNB DSP Curve.png"));
        curve->setMouseEnabled(false);
        place(curve, x + (k < 4 ? -19 : 51), 151, -6, -1, 6, 1);
        for (int m = 0; m < 3; ++m) {
            // m is the modulation source, in the same order as the amounts in update: first LFO,
            // envelope, second LFO.
            auto* sw = new ModAmountSwitch(CRect(0, 0, 13, 23), this, switchTag(0, m, k), root);
            sw->setBackground(image("Edit BTN Switch V3.png"));
            place(sw, (k < 4 ? x + 31 : 565) + 20 * m, 154, -3, -3, 3, 3);
        }
        auto* curveMenu = new OnMouseOverButton(CRect(0, 0, 19, 19), this, kCurveMenu + k, root);
        curveMenu->setBackground(image("Edit BTN MNU Curve.png"));
        place(curveMenu, x + (k < 4 ? -15 : 55), 185, -3, -3, 3, 3);
        if (k < 4) {
            const std::string frameName = "Edit MNU BG " + std::to_string(k + 1) + ".png";
            auto* frameButton = new OnMouseOverButton(CRect(0, 0, 53, 17), this, kMenuFrame + k, root);
            frameButton->setBackground(image(frameName.c_str()));
            // Only a picture around the attribute menu placed over it, so clicks have to go to the
            // menu.
            frameButton->setMouseEnabled(false);
            place(frameButton, x + 31, 119);
            auto* menu = new OTOptionMenu(CRect(0, 0, 50, 17), this, kAttributeMenu + k, root, "", 0x200002);
            prepareOutlookMenu(menu, editor);
            // The closed menu shows its choice in the display font of the values above it,
            // whose narrow advances let most option names fit the 50 pixels uncut.
            if (valueFont)
                menu->displayPictureFont = valueFont;
            menu->extraCallBack = this;
            place(menu, x + 32, 120, -3, -5, 3, 5);
        }
    }

    // A slot's main knob is tagged with the slot number, here 0, and that is also its parameter
    // number, so its changes reach parameterChanged without translation.
    auto* slotKnob = new OTKnob(CRect(0, 0, 99, 99), this, 0, root, image("Main KNB Master.png"), 99, 128, 0.5f);
    slotKnob->setDefaultValue(0.0f);
    slotKnob->addMenu(learnMenu);
    place(slotKnob, 320, 226);
    auto* gain = new GainFader(CRect(0, 0, 23, 90), this, gainTag(0), root);
    gain->handle = image("Edit FDR Gain.png");
    gain->handleHeight = gain->handle ? static_cast<int>(gain->handle->getHeight()) : 0;
    gain->setDefaultValue(0.5f);
    place(gain, 691, 88);
    auto* ring = new OTDisplay(CRect(0, 0, 81, 81), this, kRing, root, "", false);
    ring->filmstrip = image("Main KNB Master IND Dj.png");
    ring->frameHeight = 81;
    ring->frameCount = 128;
    ring->noBackground = true;
    ring->setDefaultValue(0.5f);
    // The ring is centred on the slot knob, 9 pixels in from each side, and would otherwise
    // compete for the clicks meant for the knob.
    ring->setMouseEnabled(false);
    place(ring, 329, 235);
    auto* state = new ActiveDrawer(CRect(0, 0, 27, 27), this, kSlotState, root, 0, &plugin->getSlot(0).runLevel,
                                   plugin->parameterSource(baseTag(0, KnobEngine::kBypass)));
    state->setBackground(image("Main KNB Master VAL.png"));
    place(state, 356, 261, -1, 0, 1, 0);
    auto* close = new OnMouseOverButton(CRect(0, 0, 27, 27), this, kClose, root);
    close->setBackground(image("Edit BTN Close.png"));
    place(close, 688, 24, -3, -3, 3, 3);
    auto* quantise = new OTOptionMenu(CRect(0, 0, 70, 15), this, kStartQuantise, root, "Off", 0x200002);
    prepareOutlookMenu(quantise, editor);
    quantise->valueStrip = image("Edit MNU KeySync.png");
    quantise->valueStripFrameHeight = 15;
    quantise->maxWidth = 60;
    // The chosen entry's position is what ends up in startQuantisation, so the order and the count
    // must agree with the clamp to 0..5 in valueChanged.
    for (const char* entry : {"Off", "1/16", "1/8", "1/4", "1/2", "1/1"})
        quantise->addEntry(entry);
    quantise->extraCallBack = this;
    place(quantise, 534, 30, -5, -5, 5, 5);
    const struct {
        int tag;
        int x;
        int y;
        int dx;
    } switches[4] = {{kLfo1Mode, 241, 226, 18}, {kLfo2Mode, 485, 226, 18}, {kLfo1TimeMode, 241, 263, 14}, {kLfo2TimeMode, 485, 263, 14}};
    for (const auto& s : switches) {
        auto* sw = new ModAmountSwitch(CRect(0, 0, 13, 23), this, s.tag, root);
        sw->setBackground(image("Edit BTN Switch V3.png"));
        // dx widens the hit area on both sides: the 13-pixel mode switches react over 13 + 2 * 18
        // = 49 pixels.
        place(sw, s.x, s.y, -s.dx, -5, s.dx, 5);
    }
    for (int l = 0; l < 2; ++l) {
        auto* q = new IntegerKnob(CRect(0, 0, 19, 19), this, l ? kLfo2Quantise : kLfo1Quantise, root, kLfoQuantiseSteps);
        q->setBackground(image("Edit MNU Quantize.png"));
        place(q, l ? 482 : 238, 304, -5, -5, 5, 5);
    }
    for (int l = 0; l < 2; ++l) {
        lfoViews[l] = new LfoView(CRect(0, 0, ModulatorPanel::kWidth, ModulatorPanel::kHeight), this, l ? kLfo2Panel : kLfo1Panel, root, l == 1);
        place(lfoViews[l], l ? 504 : 44, 350);
    }
    modulatorView = new ModulatorView(CRect(0, 0, ModulatorPanel::kWidth, ModulatorPanel::kHeight), this, kModulatorPanel, root);
    place(modulatorView, 277, 350);
    for (int l = 0; l < 2; ++l) {
        shapeViews[l] = new LfoAddView(CRect(0, 0, LfoAddView::kWidth, LfoAddView::kHeight), this, l ? kLfo2Shape : kLfo1Shape, root, l == 1);
        place(shapeViews[l], l ? 515 : 55, 227);
    }
    for (int m = 0; m < 5; ++m) {
        auto* led = new OnMouseOverButtonWithState(CRect(0, 0, 21, 21), this, kMixLed + m, root);
        led->setBackground(image("Edit BTN Led Red 7.png"));
        // The mouse area is cut to 13 of the 21 pixels in height, because the LEDs are stacked 12
        // pixels apart and full-height areas would overlap by nine.
        place(led, 562, kMixLedY[m], -2, 4, 2, -4);
    }

    presetMenu = new OTOptionMenu(CRect(0, 0, 163, 15), this, kPresetMenu, root, "default", 0x2001C8);
    prepareOutlookMenu(presetMenu, editor);
    presetMenu->openOffsetX = -10;
    presetMenu->openOffsetY = 22;
    presetMenu->maxWidth = 0;
    presetMenu->valueStrip = nullptr;
    presetMenu->valueStripFrameHeight = 17;
    presetMenu->extraCallBack = this;
    // Points at the plug-in's own text for the slot, so that string must outlive the menu;
    // initEngine redirects the pointer when the slot changes.
    presetMenu->displayText = const_cast<std::string*>(&plugin->getSlotPresetNameText(0));
    place(presetMenu, 288, 30, 0, -5, 0, 5);
    char content[OTRegistry::kTextCapacity] = {};
    plugin->getPresetDir(content, -1);
    // Ends the text even if the directory filled the whole buffer.
    content[sizeof(content) - 1] = '\0';
    if (content[0])
        presetMenu->ScanFolder((withSlash(content) + "Effect Presets").c_str(), "otp", -1, true);

    effectSelector = new FXSelect(CRect(0, 0, 239, 415), this, kEffectSelector, root);
    place(effectSelector, 90, 50);
    effectSelector->setVisible(false);
    effectSelector->updateMouseRange();
    // The panels get the plug-in once, here; initEngine later passes them only a slot number.
    for (LfoView* l : lfoViews)
        l->setEffect(plugin);
    modulatorView->setEffect(plugin);
    for (LfoAddView* l : shapeViews)
        l->setEffect(plugin);
}

void EditView::initEngine(unsigned int s)
{
    // An invalid slot leaves the page as it was, still bound to the previous one. Passing the
    // current slot is valid and is how the page refreshes itself after an effect change or a
    // preset load.
    if (!plugin || s >= static_cast<unsigned int>(OTUniClient::kNumSlots))
        return;
    // Needed for the tag lookups below once slot has been overwritten. At the first call it has to
    // be 0, the slot for which build numbered the controls.
    const unsigned int old = slot;
    KnobEngine& engine = plugin->getSlot(static_cast<int>(s));
    OTEffect* effect = engine.getEffect();
    const int type = effect ? effect->type : 0;
    // A type outside the fxinfo table counts as four parameters, which keeps all columns visible.
    const int numParams = type >= 0 && type < static_cast<int>(kNumFXTypes) ? static_cast<int>(fxinfo[type].numParams) : 4;

    if (auto* close = childAs<OnMouseOverButton>(kClose))
        close->hovered = false;
    if (auto* state = childAs<ActiveDrawer>(kSlotState)) {
        state->bind(&engine.runLevel, plugin->parameterSource(baseTag(s, KnobEngine::kBypass)), static_cast<int>(s));
        state->setAdditionalID(static_cast<long>(s));
    }
    for (int i = 0; i < OTUniClient::kNumSlots; ++i) {
        if (auto* v = childAs<KnobVisualizer>(kSlotSelector + i)) {
            v->plugin = plugin;
            v->valueSource = plugin->parameterSource(i);
            v->selected = i == static_cast<int>(s);
            // A selector still marked as hovered is sent an exit event at a point off the page, so
            // that no highlight is carried over from before the switch.
            CPoint away(-1, -1);
            if (v->isHovered())
                v->onMouseExited(away, 0);
        }
    }
    if (presetMenu) {
        char content[OTRegistry::kTextCapacity] = {};
        plugin->getPresetDir(content, -1);
        content[sizeof(content) - 1] = '\0';
        // Presets are kept in one sub-folder per effect. Without a preset directory the path stays
        // empty instead of starting at the root.
        const std::string folder = content[0] ? withSlash(content) + "Effect Presets/" + fxinfo[type].name : std::string();
        presetMenu->ScanFolder(folder.c_str(), "otp", -1, true);
        presetMenu->displayText = const_cast<std::string*>(&plugin->getSlotPresetNameText(static_cast<int>(s)));
    }
    // Set before the columns are bound, because refreshNameDisplay, reached through bindColumn,
    // takes the effect from slot and not from an argument.
    slot = s;
    for (int k = 0; k < kColumns; ++k) {
        // Controls carry the old slot's numbers until they are re-numbered here.
        const unsigned int from = old;
        // The big knobs come from stored pointers and need no lookup by tag. The tag still has to
        // move on, since valueChanged passes it to the plug-in as the parameter number.
        if (K2ModulatableKnob* knob = knobs[k]) {
            knob->valueSource = plugin->parameterSource(baseTag(s, k));
            knob->modulationSource = liveValue(engine.finalValue[k]);
            knob->setValue(plugin->getParameter(baseTag(s, k)));
            knob->setTag(baseTag(s, k));
            // Column 4 is not one of the effect's own parameters and stays visible whatever the
            // effect: with numParams 2, columns 0, 1 and 4 are shown.
            knob->setVisible(k < numParams || k == 4);
        }
        if (auto* amount = childAs<OTKnob>(amountTag(from, k))) {
            amount->externalValue = plugin->parameterSource(amountTag(s, k));
            amount->externalMinimum = 0.0f;
            amount->externalMaximum = 1.0f;
            amount->setValue(plugin->getParameter(amountTag(s, k)));
            amount->setTag(amountTag(s, k));
            amount->setVisible(k < numParams || k == 4);
        }
        if (auto* curve = childAs<BehaviorCurve>(kCurvePicture + k))
            curve->curveSource = liveValue(engine.destinationBehavior[k]);
        for (int m = 0; m < 3; ++m) {
            if (auto* sw = childAs<ModAmountSwitch>(switchTag(from, m, k))) {
                float* source = plugin->parameterSource(switchTag(s, m, k));
                // Without a parameter address the switch shows its middle position, 0.
                sw->setValue(source ? *source : 0.0f);
                sw->valueSource = source;
                sw->setTag(switchTag(s, m, k));
                sw->setVisible(k < numParams || k == 4);
            }
        }
        if (k < 4)
            bindColumn(s, k, numParams);
    }
    // Found under the old slot number and then given the new one; without the setTag call the knob
    // would go on editing the previous slot.
    if (auto* slotKnob = childAs<OTKnob>(static_cast<long>(old))) {
        slotKnob->setValue(plugin->getParameter(static_cast<int>(s)));
        slotKnob->externalValue = plugin->parameterSource(static_cast<int>(s));
        slotKnob->externalMinimum = 0.0f;
        slotKnob->externalMaximum = 1.0f;
        slotKnob->setTag(static_cast<long>(s));
    }
    if (auto* gain = childAs<GainFader>(gainTag(old))) {
        gain->setTag(gainTag(s));
        gain->valueSource = plugin->parameterSource(gainTag(s));
    }
    if (auto* ring = childAs<OTDisplay>(kRing)) {
        ring->externalValue = plugin->parameterSource(static_cast<int>(s));
        ring->externalMinimum = 0.0f;
        ring->externalMaximum = 1.0f;
    }
    if (auto* name = childAs<OnMouseOverButton>(kEffectName))
        name->row = type >= 0 && type < static_cast<int>(kNumFXTypes) ? static_cast<int>(ENGINELIST[type]) : 0;
    // The category word completes the image names, as "Delay" does in the borders loaded by build.
    // If there is no word for the category, the borders and the ring keep their current pictures.
    if (const char* category = effectCategoryWord(effectCategory(type))) {
        const char* sides[4] = {"Left", "Top", "Bottom", "Right"};
        for (int b = 0; b < 4; ++b)
            if (borders[b])
                borders[b]->setBackground(image((std::string("Edit BG Box ") + category + " " + sides[b] + ".bmp").c_str()));
        if (auto* ring = childAs<OTDisplay>(kRing))
            ring->filmstrip = image((std::string("Main KNB Master IND ") + category + ".png").c_str());
    }
    for (LfoView* l : lfoViews)
        if (l)
            l->initEngine(s);
    if (modulatorView)
        modulatorView->initEngine(s);
    for (LfoAddView* l : shapeViews)
        if (l)
            l->initEngine(s);
    if (auto* quantise = childAs<OTOptionMenu>(kStartQuantise))
        quantise->setValue(static_cast<float>(engine.startQuantisation.get()));
    OTLfo* lfos[2] = {engine.getLfo1(), engine.getLfo2()};
    for (int l = 0; l < 2; ++l) {
        if (!lfos[l])
            continue;
        if (auto* mode = childAs<ModAmountSwitch>(l ? kLfo2Mode : kLfo1Mode))
            mode->setValue(modeSwitchValue(lfos[l]->syncMode.get()));
        if (auto* q = childAs<IntegerKnob>(l ? kLfo2Quantise : kLfo1Quantise)) {
            // valueChanged reads step and not the value, so both have to be set and agree: step 6
            // gives 6 / 12 = 0.5, and the largest, 11, gives about 0.92.
            const int steps = std::clamp(lfos[l]->quantise.get(), 0, kLfoQuantiseSteps - 1);
            q->step = steps;
            q->setValue(static_cast<float>(steps) / kLfoQuantiseSteps);
        }
        if (auto* time = childAs<ModAmountSwitch>(l ? kLfo2TimeMode : kLfo1TimeMode))
            time->setValue(timeModeSwitchValue(lfos[l]->getAttribute(0)));
    }
    // At most one LED is lit; a mode outside 0 to 4 would leave all of them dark.
    for (int m = 0; m < 5; ++m)
        if (auto* led = childAs<OnMouseOverButtonWithState>(kMixLed + m))
            led->setValue(engine.mixMode.get() == m ? 1.0f : 0.0f);
    engine.updateFromGui();
    setAdditionalID(static_cast<long>(s));
    // The marks left by the re-binding are cleared first and the page is marked last; in the other
    // order the clear would have the final say.
    setAllDirty(false);
    setDirty(true);
}

// Binds what only columns 0 to 3 have; the knob, the amount and the switches are done by the
// caller. Without an effect, the type and the attributes count as 0 and the attribute menu is
// hidden.
void EditView::bindColumn(unsigned int s, int k, int numParams)
{
    KnobEngine& engine = plugin->getSlot(static_cast<int>(s));
    OTEffect* effect = engine.getEffect();
    const int type = effect ? effect->type : 0;
    refreshNameDisplay(k);
    if (auto* label = childAs<OTDisplay>(kParamName + k)) {
        label->textAlignment = VSTGUI::kCenterText;
        label->setVisible(k < numParams);
    }
    if (auto* mark = child(kCentreMark + k)) {
        const int a0 = effect ? effect->getAttribute(0) : 0;
        const int a3 = effect ? effect->getAttribute(3) : 0;
        // An attribute can decide besides the type: FX_REACTOR shows the mark in column 0 only
        // while attribute 0 is above 0, and FX_VOCODIZER in column 3 only from attribute value 6
        // on.
        const bool shown = (k == 0 && type == FX_REACTOR && a0 > 0) ||
                           (k == 2 && (type == FX_LOOPER || type == FX_PITCH_LOOPER)) ||
                           (k == 3 && (type == FX_TONALIZER || type == FX_FREEZEVERB)) ||
                           (k == 3 && type == FX_VOCODIZER && a3 >= 6);
        mark->setVisible(shown);
    }
    std::vector<std::string> options;
    if (effect)
        effect->getAttributeOptions(k, options);
    auto* menu = childAs<OTOptionMenu>(kAttributeMenu + k);
    OTControl* frameButton = child(kMenuFrame + k);
    if (menu) {
        menu->removeAllEntry();
        // The data given to an entry is the option's index, which is also the attribute's value,
        // so valueChanged can write the reported number back without a table.
        for (size_t i = 0; i < options.size(); ++i)
            menu->addEntryData(options[i].c_str(), -1, static_cast<int>(i));
        // Options are fetched only when there is an effect, so a non-empty list also guards the
        // effect pointer here.
        if (!options.empty())
            menu->setValue(static_cast<float>(effect->getAttribute(k)));
        menu->setVisible(!options.empty());
    }
    if (frameButton)
        frameButton->setVisible(!options.empty());
    if (auto* value = childAs<K2ValueDisplay>(kValueDisplay + k)) {
        // With the dynamic display the text follows the engine's final value, the same source the
        // big knob uses for its modulation; otherwise it shows the stored parameter.
        const bool dynamic = editor && editor->getDynamicDisplay();
        // Detached first, because the display may still be tied to the value and the effect it
        // showed before.
        value->detach();
        value->attach(dynamic ? liveValue(engine.finalValue[k]) : plugin->parameterSource(baseTag(s, k)), effect,
                      static_cast<unsigned int>(k));
        value->setVisible(k < numParams);
    }
}

// Called on binding and again after certain attribute changes. A null effect or a null name leaves
// the old text standing, and a column past the effect's parameters gets a fixed text, which is not
// seen because bindColumn hides that label.
void EditView::refreshNameDisplay(int k)
{
    auto* label = childAs<OTDisplay>(kParamName + k);
    OTEffect* effect = plugin->getSlot(static_cast<int>(slot)).getEffect();
    if (!label || !effect)
        return;
    if (static_cast<unsigned int>(k) >= effect->numParams || !effect->paramnames)
        label->setstr("out of boundary");
    else if (const char* text = effect->paramnames[k])
        label->setstr(text);
}

void EditView::update(CDrawContext* context)
{
    if (isVisible() && plugin) {
        KnobEngine& engine = plugin->getSlot(static_cast<int>(slot));
        const float* switches = engine.getModulationAmounts();
        const float amounts[3] = {engine.lfo1Amount.get(), engine.envAmount.get(), engine.lfo2Amount.get()};
        for (int k = 0; k < kColumns; ++k) {
            K2ModulatableKnob* knob = knobs[k];
            if (!knob)
                continue;
            const float b = plugin->getParameter(baseTag(slot, k));
            const float a = plugin->getParameter(amountTag(slot, k));
            // The amount is neutral at 0.5, and e is the second end of the range. With b = 0.4 and
            // a = 0.75, e = 0.4 + 1.5 - 1 = 0.9; with a = 0.5, e equals b and the range shrinks to
            // a point.
            const float e = std::clamp(b + 2.0f * a - 1.0f, 0.0f, 1.0f);
            float lo = std::min(b, e);
            float hi = std::max(b, e);
            // A source widens the range on one side only, chosen by the sign of amount times
            // switch. Starting from 0.4 to 0.9, a first LFO amount of 0.3 with its switch at -1
            // gives lo = 0.1, and an envelope amount of 0.2 at +1 gives hi = 1.1, cut to 1.0
            // afterwards. The switches lie source by source, five columns each, so source 2 and
            // column 3 are at index 13.
            for (int m = 0; m < 3; ++m) {
                const float d = amounts[m] * (switches ? relaxedRead(switches[5 * m + k]) : 0.0f);
                if (d > 0.0f)
                    hi += d;
                else
                    lo += d;
            }
            lo = std::clamp(lo, 0.0f, 1.0f);
            hi = std::clamp(hi, 0.0f, 1.0f);
            // Only a changed range marks the knob, so a pass without changes asks for no repaint
            // here.
            if (lo != knob->rangeLower || hi != knob->rangeUpper) {
                knob->rangeLower = lo;
                knob->rangeUpper = hi;
                knob->setDirty(true);
            }
        }
    }
    OTViewContainer::update(context);
}

void EditView::stepUndo(bool redo)
{
    UndoManager& undo = plugin->getUndoManager();
    const uint64_t position = undo.getPosition();
    // The position separates done commands from undone ones: at 3, undo looks at command 2 and
    // redo at command 3. The test for 0 keeps the unsigned subtraction from wrapping round to a
    // huge index.
    OTCommandBase* command = redo ? undo.getCommand(position) : (position > 0 ? undo.getCommand(position - 1) : nullptr);
    // Asked before stepping, because the step moves the position and the answer has to come from
    // the command that is about to run.
    const bool reInit = command && command->needReInit();
    const bool stepped = redo ? undo.redo(plugin) : undo.undo(plugin);
    // A page command re-binds the page itself (through the editor).
    if (stepped && reInit)
        initEngine(slot);
    setDirty(true);
}

void EditView::changeEffect(int menuPosition)
{
    if (effectSelector)
        effectSelector->looseFocus();
    if (effectSelector)
        effectSelector->setVisible(false);
    if (editor)
        editor->changeEffect(static_cast<int>(slot), menuPosition);
    // The slot number is unchanged but its effect may be a new one, so names, options, images and
    // the pointer held by the value displays all have to be bound again.
    initEngine(slot);
}

void EditView::closePage()
{
    // The arguments are the slot before and after, then the page state before and after: here the
    // slot stays and the page goes from open to closed, whereas a slot change passes true twice.
    plugin->getUndoManager().addCommand(new OTCommandGUI(static_cast<int>(slot), static_cast<int>(slot), true, false));
    if (editor)
        editor->restoreEffectPage(false, slot);
}

void EditView::parameterChanged(long tag, float value)
{
    KnobEngine& engine = plugin->getSlot(static_cast<int>(slot));
    if (tag >= OTUniClient::kModAmountBase && tag < OTUniClient::kModAmountBase + OTUniClient::kNumModAmounts) {
        // The old value has to be read before setParameterAutomated overwrites it. Only modulation
        // amounts are recorded in this method, and a report that changes nothing returns early, so
        // it adds no empty undo step.
        const float* stored = plugin->parameterSource(static_cast<int>(tag));
        const float before = stored ? relaxedRead(*stored) : 0.0f;
        if (before == value)
            return;
        plugin->getUndoManager().addCommand(new OTCommandParameter(static_cast<int>(tag), before, value));
    }
    // This also notifies the host, so the move can be recorded as automation. The recomputation
    // has to come after it to work with the new value.
    plugin->setParameterAutomated(static_cast<VstInt32>(tag), value);
    engine.calcAll();
    engine.updateFromGui();
}

// The special tags are tested first and their branches all return, because whatever falls through
// is sent to the plug-in as a parameter number. Undo commands are built before the write they
// describe, since they take the old value from the engine, the LFO or the effect.
void EditView::valueChanged(VSTGUI::CControl* control)
{
    if (!control || !plugin)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    const int s = static_cast<int>(slot);
    KnobEngine& engine = plugin->getSlot(s);
    OTEffect* effect = engine.getEffect();
    UndoManager& undo = plugin->getUndoManager();

    if (tag == kUndo || tag == kRedo) {
        // Undo and redo act on a reported 0 and swallow other values, so a click reported as 1 and
        // then 0 makes one step.
        if (value == 0.0f)
            stepUndo(tag == kRedo);
        return;
    }
    if (tag == kPrevPreset || tag == kNextPreset) {
        if (value == 0.0f && presetMenu) {
            // The command has to be made before the preset changes, while the slot still has the
            // state to return to.
            undo.addCommand(new OTCommandRememberChunk(s, plugin));
            presetMenu->changePreset(tag == kNextPreset);
        }
        return;
    }
    if (tag == kPresetMenu) {
        // Any value but 0 means that a preset was chosen, and 0 asks to save the slot. After a
        // load the page is bound again, because parameters, attributes and even the effect may
        // differ.
        if (value != 0.0f) {
            std::string path;
            undo.addCommand(new OTCommandRememberChunk(s, plugin));
            if (presetMenu && presetMenu->getFilePath(path, "otp"))
                plugin->load(path.c_str(), s, nullptr, nullptr);
            plugin->updateDisplay();
            initEngine(slot);
        } else {
            plugin->save(nullptr, s, "otp", nullptr, nullptr);
            if (presetMenu)
                presetMenu->ScanFolder(nullptr, "otp", -1, true);
        }
        return;
    }
    if (tag == kEffectName) {
        if (value == 0.0f && effectSelector) {
            effectSelector->init();
            effectSelector->setVisible(true);
            effectSelector->showModal(kOTModalCloseOutside);
            setDirty(true);
            if (auto* root = static_cast<OTFrame*>(getFrame()))
                root->setRedrawAll(true);
        }
        return;
    }
    if (tag == kEffectSelector) {
        changeEffect(static_cast<int>(value));
        return;
    }
    if (tag == kClose) {
        closePage();
        return;
    }
    if (tag == kLfo1TimeMode || tag == kLfo2TimeMode) {
        OTLfo* lfo = tag == kLfo1TimeMode ? engine.getLfo1() : engine.getLfo2();
        if (lfo) {
            // At +1 switchIndex gives 2 and the table 0; at -1 they give 0 and 1. The tag doubles
            // as the kind of the command, and it is the only argument that says which LFO was
            // changed.
            const int n = mconvertlfospeed[switchIndex(value)];
            undo.addCommand(new OTCommandAttribute(s, static_cast<int>(tag), lfo->getAttribute(0), n, 0));
            lfo->setAttribute(0, n);
        }
        setDirty(true);
        return;
    }
    if (tag == kStartQuantise) {
        const int q = std::clamp(static_cast<int>(value), 0, 5);
        undo.addCommand(new OTCommandAttribute(s, kStartQuantise, engine.startQuantisation.get(), q, 0));
        engine.startQuantisation = q;
        return;
    }
    if (tag >= kMixLed && tag < kMixLed + 5) {
        const int m = static_cast<int>(tag - kMixLed);
        const int old = engine.mixMode.get();
        // The LEDs work as radio buttons: the old one is put out and the clicked one lit by hand.
        // The command carries kMixLed for all five, with the modes as its old and new value, and
        // the clamp keeps the lookup on an existing LED even for an odd stored mode.
        if (m != old) {
            undo.addCommand(new OTCommandAttribute(s, kMixLed, old, m, 0));
            if (auto* led = childAs<OnMouseOverButtonWithState>(kMixLed + std::clamp(old, 0, 4)))
                led->setValue(0.0f);
            engine.mixMode = m;
            control->setValue(1.0f);
            setDirty(true);
        }
        return;
    }
    if (tag >= kCurveMenu && tag < kCurveMenu + kColumns) {
        auto* chooser = childAs<CurveSelector>(kCurveChooser);
        if (!chooser)
            return;
        const int c = static_cast<int>(tag - kCurveMenu);
        // Kept for the answer: the chooser reports only a curve, and the kCurveChooser branch
        // takes the column from this field.
        chooser->editedInput = c;
        chooser->currentCurve = engine.destinationBehavior[c].get();
        chooser->setValue(static_cast<float>(chooser->currentCurve));
        const CRect& button = control->getViewSize();
        // The grid measures 179 by 151 and starts 80 pixels left of the button and 7 below its
        // top. In column 0 the button is placed at x = 55, which gives a left edge of -25 before
        // fixPosition runs.
        CRect placed(button.left - 80, button.top + 7, button.left - 80 + 179, button.top + 7 + 151);
        chooser->setViewAndMouseSize(placed);
        chooser->setVisible(true);
        chooser->fixPosition();
        chooser->showModal(kOTModalCloseOutside);
        return;
    }
    if (tag == kCurveChooser) {
        // The unchecked cast relies on the tag: kCurveChooser is given only to the CurveSelector
        // made in build.
        auto* chooser = static_cast<CurveSelector*>(static_cast<OTControl*>(control));
        const int c = std::clamp(chooser->editedInput, 0, kColumns - 1);
        const int chosen = std::clamp(static_cast<int>(value), 0, KnobEngine::kNumBehaviors - 1);
        undo.addCommand(new OTCommandAttribute(s, OTCommandAttribute::kDestinationBehavior,
                                               engine.destinationBehavior[c].get(), chosen, c));
        engine.destinationBehavior[c] = chosen;
        // The value moves only where it is recomputed, which a running slot does otherwise
        // only when its knob turns.
        engine.updateFromGui();
        chooser->setVisible(false);
        chooser->looseFocus();
        setDirty(true);
        return;
    }
    if (tag >= kAttributeMenu && tag < kAttributeMenu + 4) {
        const int k = static_cast<int>(tag - kAttributeMenu);
        if (effect) {
            const int v = static_cast<int>(value);
            // All four menus share the kind kAttributeMenu, so the column has to go along as the
            // last argument.
            undo.addCommand(new OTCommandAttribute(s, kAttributeMenu, effect->getAttribute(k), v, k));
            effect->setAttribute(k, v);
            const int t = effect->type;
            // These effects have names that are looked up again after the attribute changes. For
            // FX_REACTOR, attributes 0 and 2 refresh their own column, and a change of any
            // attribute also refreshes column 3.
            if ((k == 0 && t == FX_GRANULIZER) || ((k == 0 || k == 2) && t == FX_REACTOR) ||
                (k == 3 && (t == FX_VOCODIZER || t == FX_TONALIZER)))
                refreshNameDisplay(k);
            if (t == FX_REACTOR)
                refreshNameDisplay(3);
        }
        setDirty(true);
        return;
    }
    if (tag == kLfo1Mode || tag == kLfo2Mode) {
        OTLfo* lfo = tag == kLfo1Mode ? engine.getLfo1() : engine.getLfo2();
        if (lfo) {
            const int n = mconvert[switchIndex(value)];
            undo.addCommand(new OTCommandAttribute(s, static_cast<int>(tag), lfo->syncMode.get(), n, 0));
            lfo->syncMode = n;
        }
        setDirty(true);
        return;
    }
    if (tag == kLfo1Quantise || tag == kLfo2Quantise) {
        OTLfo* lfo = tag == kLfo1Quantise ? engine.getLfo1() : engine.getLfo2();
        // No undo command is made here, since a drag can report many times; controlEndEdit records
        // one for the whole gesture.
        if (auto* q = dynamic_cast<IntegerKnob*>(control); q && lfo)
            lfo->quantise = std::clamp(q->step, 0, kLfoQuantiseSteps - 1);
        setDirty(true);
        return;
    }
    if (tag >= kSlotSelector && tag < kSlotSelector + OTUniClient::kNumSlots) {
        const int i = static_cast<int>(tag - kSlotSelector);
        // Choosing another slot moves the page there and can be undone. On the slot already shown
        // the selector acts as a second slot knob: its value goes to parameter s, the number of
        // that slot's main knob.
        if (i != s) {
            undo.addCommand(new OTCommandGUI(s, i, true, true));
            initEngine(static_cast<unsigned int>(i));
        } else {
            parameterChanged(s, value);
        }
        return;
    }
    // A parameter number; the value displays' tags are none, so for them the plug-in ignores the
    // value and only the recomputation takes effect.
    parameterChanged(tag, value);
}

OTLfo* EditView::quantisedLfo(VSTGUI::CControl* control) const
{
    if (!control || !plugin)
        return nullptr;
    KnobEngine& engine = plugin->getSlot(static_cast<int>(slot));
    const long tag = control->getTag();
    // Null for every control but the two quantise knobs, which lets the begin and end handlers
    // ignore all other gestures.
    return tag == kLfo1Quantise ? engine.getLfo1() : tag == kLfo2Quantise ? engine.getLfo2() : nullptr;
}

void EditView::controlBeginEdit(VSTGUI::CControl* control)
{
    // Kept until controlEndEdit, which needs it as the old value because by then the LFO already
    // holds the new one. There is room for one gesture at a time.
    if (OTLfo* lfo = quantisedLfo(control))
        rememberedQuantise = lfo->quantise.get();
}

void EditView::controlEndEdit(VSTGUI::CControl* control)
{
    // Recorded at the end of the gesture, changed or not.
    if (OTLfo* lfo = quantisedLfo(control))
        plugin->getUndoManager().addCommand(new OTCommandAttribute(static_cast<int>(slot), static_cast<int>(control->getTag()),
                                                                   rememberedQuantise, lfo->quantise.get(), 0));
}

#pragma once
// The effect page: a full-window page that edits one slot (its effect's parameters and dry/wet
// with knob amounts, curves and modulation switches, the LFO modes and quantisation, mix mode,
// start quantisation, the effect presets and the change of effect). Controls that edit plug-in
// parameters carry the parameter's number as their tag; every binding to a slot re-numbers them.

#include <cstdint>

#include "OTLib/gui/OTOptionMenuExtraCallBack.h"
#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class FXSelect;
class K2ModulatableKnob;
class LfoAddView;
class LfoView;
class ModulatorView;
class OTBackgroundImage;
class OTKnob;
class OTLfo;
class OTOptionMenu;
class OTUniClient;
class OTUniClientEditor;

class EditView : public OTViewContainer, public VSTGUI::CControlListener, public OTOptionMenuExtraCallBack {
public:
    static constexpr int kWidth = 739;
    static constexpr int kHeight = 511;
    static constexpr int kColumns = 5;

    // Fixed tags of the page's own controls.
    enum Tag {
        kParamName = 10000,      // + column 0..3
        kValueDisplay = 10005,   // + column 0..3
        kAttributeMenu = 10010,  // + column 0..3
        kCurvePicture = 10014,   // + column 0..4
        kMenuFrame = 10019,      // + column 0..3
        kClose = 10024,
        kRing = 10025,
        kLfo1TimeMode = 10026,
        kLfo2TimeMode = 10027,
        kStartQuantise = 10028,
        kSlotState = 10029,
        kMixLed = 10030,         // + mode 0..4
        kCentreMark = 10035,     // + column 0..3
        kSlotSelector = 10048,   // + slot 0..7
        kCurveChooser = 10057,
        kPresetMenu = 10058,
        kBorderLeft = 10059,
        kBorderTop = 10060,
        kBorderBottom = 10061,
        kBorderRight = 10062,
        kPrevPreset = 10063,
        kNextPreset = 10064,
        kCurveMenu = 10065,      // + column 0..4
        kLfo1Panel = 10074,
        kLfo2Panel = 10075,
        kModulatorPanel = 10078,
        kLfo1Shape = 10076,
        kLfo2Shape = 10077,
        kEffectName = 10079,
        kEffectSelector = 10081,
        kUndo = 10083,
        kRedo = 10084,
        kLfo1Quantise = 254,
        kLfo1Mode = 255,
        kLfo2Quantise = 257,
        kLfo2Mode = 258,
    };

    // Switch position + 1 (-1, 0, +1) -> LFO time mode (0 synced, 1 triplets, 2 free).
    static const int32_t mconvertlfospeed[3];
    // Switch position + 1 -> LFO mode (0, 1, 2).
    static const int32_t mconvert[3];

    // Parameter numbers of slot s.
    static int baseTag(unsigned int s, int k) { return 12 + 29 * static_cast<int>(s) + k; }
    static int amountTag(unsigned int s, int k) { return 18 + 29 * static_cast<int>(s) + k; }
    static int gainTag(unsigned int s) { return 244 + static_cast<int>(s); }
    // m: 0 LFO 1, 1 envelope follower, 2 LFO 2.
    static int switchTag(unsigned int s, int m, int k) { return 261 + 15 * static_cast<int>(s) + 5 * m + k; }

    EditView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame, OTUniClient* plugin);
    ~EditView() override;

    // Binds every control to the slot (0..7); a slot outside is ignored.
    void initEngine(unsigned int slot);
    unsigned int getSlot() const { return slot; }

    // The per-tick poll: the column knobs' modulation ranges, then the children.
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override { OTViewContainer::setViewSize(rect, invalid); }
    using OTControl::setViewSize;

    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;
    void onMenuOpen(OTOptionMenu* menu) override { invalid(); }
    void onMenuClose(OTOptionMenu* menu) override {}

    // The factory's bitmap of a file name; null for a name it does not hold.
    static VSTGUI::CBitmap* image(const char* fileName);
    // A knob amount of the page or of a modulator panel, not yet placed: the small knob,
    // centred by default, with the MIDI-learn menu. Its mouse area lies 5 pixels inside the
    // knob on the left and right and 8 at top and bottom, which keeps it clear of the base knob
    // above and the curve button below; placing the knob carries the area along.
    static OTKnob* knobAmount(VSTGUI::CControlListener* listener, int tag, OTFrame* frame, OTControl* learnMenu);
    LfoView* getLfoView(int lfo) const { return lfo == 0 || lfo == 1 ? lfoViews[lfo] : nullptr; }
    ModulatorView* getModulatorView() const { return modulatorView; }
    LfoAddView* getShapeView(int lfo) const { return lfo == 0 || lfo == 1 ? shapeViews[lfo] : nullptr; }

    K2ModulatableKnob* getColumnKnob(int k) const { return k >= 0 && k < kColumns ? knobs[k] : nullptr; }
    OTOptionMenu* getPresetMenu() const { return presetMenu; }
    FXSelect* getEffectSelector() const { return effectSelector; }

private:
    // The child of a tag; a missing child is a fault of the page (asserted), and callers skip it.
    OTControl* child(long tag) const;
    template <typename T>
    T* childAs(long tag) const;
    // Adds a child at (x, y) with its clickable area grown by the margins (left, top, right,
    // bottom; negative left/top and positive right/bottom enlarge it).
    template <typename T>
    T* place(T* control, int x, int y, int dl = 0, int dt = 0, int dr = 0, int db = 0);
    void build();
    void bindColumn(unsigned int s, int k, int numParams);
    void refreshNameDisplay(int k);
    void changeEffect(int menuPosition);
    void closePage();
    void stepUndo(bool redo);
    void parameterChanged(long tag, float value);
    // The LFO of a quantise knob (tags 254, 257); null for any other control.
    OTLfo* quantisedLfo(VSTGUI::CControl* control) const;

    OTUniClient* plugin;
    OTUniClientEditor* editor = nullptr;
    K2ModulatableKnob* knobs[kColumns] = {};
    OTOptionMenu* presetMenu = nullptr;
    OTBackgroundImage* borders[4] = {};
    FXSelect* effectSelector = nullptr;
    LfoView* lfoViews[2] = {};
    ModulatorView* modulatorView = nullptr;
    LfoAddView* shapeViews[2] = {};
    int32_t rememberedQuantise = 0;
    unsigned int slot = 0;
};

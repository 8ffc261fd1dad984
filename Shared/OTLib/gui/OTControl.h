#pragma once
// Base of every widget of the library and the editor: the kit's control plus the window root it
// belongs to, text colours and fonts, hover and placed companions, visibility layers, a soft drop
// shadow, placement helpers, modal display with its click-routing modes and the per-idle update
// hook through which widgets poll the values they show. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "vstgui/CColor.h"
#include "vstgui/CControl.h"
#include "vstgui/CFontDesc.h"

namespace VSTGUI {
class CDrawContext;
}

class OTFrame;
class OTPictureFont;
class OTChunkableClass;
class OTUndoManager;

using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::CControl;
using VSTGUI::CControlListener;
using VSTGUI::CDrawContext;
using VSTGUI::CFontDesc;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::CView;

// How the frame and a modal view container route presses while the control is modal.
enum OTModalMode {
    kOTModalOutsideToWindow = 0,    // outside getSizeForClose: the window's other views
    kOTModalAll = 1,                // every press to the modal control, shown above all views
    kOTModalCloseOutside = 2,       // a press no child takes closes when outside getSizeForClose
    kOTModalCloseInside = 3,        // ... when inside getSizeForClose
    kOTModalCloseAny = 4,           // ... wherever it lies
    kOTModalCloseAnyAndRelease = 5, // as 4, and every release closes
    kOTModalReleaseAsks = 6,        // as 0; a release outside asks looseFocusWanted
    kOTModalPassOutside = 7,        // outside getSizeDirect: the window's views until the next press
    kOTModalPassOutsideRelease = 8, // as 7; a release no child holds closes
    kOTModalCloseOnOutside = 9,     // a press outside getSizeDirect closes, then reaches the window
    kOTModalNone = 10               // none (a container's initial and "force nothing" value)
};

// The kind of a widget, set by the constructors of the kinds.
enum OTControlTypes {
    kOTPlainControl = 0,
    kOTDisplay = 1,
    kOTKnob = 2,
    kOTOptionMenu = 3,
    kOTTextEdit = 5,
    kOTButton = 7,
    kOTImage = 8,
    kOTKeyboard = 9,
    kOTViewContainerType = 10,
    kOTMenuHelper = 11
};

// The snapshot-undo calls OTBeginEdit makes when the plug-in's timing context carries a snapshot
// undo manager. Installed by the undo component; while unset, nothing is recorded.
struct OTSnapshotUndoHooks {
    void (*wholeState)(OTUndoManager* manager) = nullptr;
    void (*parameter)(OTUndoManager* manager, long index) = nullptr;
    void (*object)(OTUndoManager* manager, OTChunkableClass* object) = nullptr;
};

class OTControl : public CControl {
public:
    // Style bit: the control casts a drop shadow.
    static constexpr int kStyleShadow = 8;

    OTControl(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
              CBitmap* background = nullptr);
    ~OTControl() override;

    // ---- kit operations with the library's behaviour ----
    // Draws the name, if any, centred along the bottom edge.
    void draw(CDrawContext* context) override;
    // False while invisible; otherwise the kit's rule.
    bool isDirty() const override;
    // The library's own visibility: the flag, then dirty.
    void setVisible(bool state) override;
    // The visible flag and, with a layer mask, the layer's bit.
    bool isVisible() const override;
    // Handled when visible, mouse-enabled and inside the view rectangle (edges included).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // Start and stop the companions' show and hide timing.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    // Inside the mouseable area (edges included), visible and mouse-enabled.
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    // Wheel: the 3-argument form is the one widgets override (the base takes nothing); the
    // 4-argument form hands the vertical axis to it.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    // Gives up the frame's modal slot, handing it back to the control modal before.
    void looseFocus() override;
    CView* newCopy() const override { return nullptr; }
    void setListener(CControlListener* l) override;
    // The view rectangle := rect and the control marked dirty; the mouseable area stays.
    void setViewSize(CRect& rect, bool invalid = true) override;
    void setViewSize(CRect&& rect) { setViewSize(rect, true); }
    using CControl::getViewSize;

    // ---- the library's own operations ----
    virtual bool dropRequest(void** data, int count, int kind, CPoint& where, bool flag) { return false; }
    virtual void doModal() {}
    virtual void showModal(OTModalMode mode, CPoint* where = nullptr, long id = 0, CRect* anchor = nullptr,
                           bool flag = false);
    // The rectangle the control covers on screen (widgets with companions may answer more).
    virtual CRect getSizeDirect() { return size; }
    // Puts the control beside the anchor: left of it when there is room, else right of it.
    virtual void autoPlacement(const CRect& anchor);
    virtual const char* getInfoText() { return "no info"; }
    virtual bool isViewContainer() { return false; }
    virtual long getVirtualHeight() { return size.height(); }
    // Once per frame idle (null context): the companions' timing.
    virtual void update(CDrawContext* context);
    virtual void setViewAndMouseSize(CRect rect);
    virtual void setViewAndMouseSizeVCAware(CRect rect);
    virtual void addMenu(OTControl* menu) {}
    virtual void setAdditionalID(long id) {}
    virtual void setAdditionalIDOffset(long offset) {}
    virtual long getAdditionalID() { return -1; }
    virtual long getAdditionalIDOffset() { return -1; }
    // Appends a companion shown while the mouse rests on the control; hides it.
    virtual void setMouseOverControl(OTControl* companion);
    // Appends a companion placed beside the control when shown; hides it.
    virtual void setMouseControl(OTControl* companion);
    // Whether an unhandled release closes this modal control (the option menu's pop-up helper may
    // say so); the frame asks it of controls of type kOTMenuHelper.
    virtual bool closesOnUnhandledRelease() const { return false; }
    // Image widgets (type kOTImage) keep a drawing rectangle of their own, which placement code
    // moves so that its top-left lands on (x, y); other controls have none.
    virtual void moveDrawingRect(long x, long y) {}

    void showInfo();
    void hideInfo();
    // The companion timing step of update, for widgets that override update.
    void updateInfo();
    void setName(const char* text);
    const char* getName() const { return hasName ? name.c_str() : nullptr; }
    // Moves the control back inside its frame.
    void fixPosition();
    bool checkForOverlapAndFail(const CRect& r) const;
    // The position stored by the view container holding this control; false outside one.
    bool getVCRelatedPosition(int& x, int& y);
    void setRectDirty(CRect r, bool flag = false) { invalidRect(r); }
    // Soft shadow right of and below r; nothing for a null r.
    void drawShadow(CDrawContext* context, CRect* r);
    // Snapshot undo before an edit, by the undo mode.
    void OTBeginEdit();
    void OTBeginEditChunkClass(OTChunkableClass* object);
    static void setSnapshotUndoHooks(const OTSnapshotUndoHooks& hooks);

    // ---- fields ----
    OTFrame* getOTFrame() const { return otFrame; }
    OTControlTypes getType() const { return type; }
    void setType(OTControlTypes t) { type = t; }
    const CColor& getBackColor() const { return backColor; }
    void setBackColor(const CColor& c) { backColor = c; }
    const CColor& getTextColor() const { return textColor; }
    void setTextColor(const CColor& c) { textColor = c; }
    float getFontSpacing() const { return fontSpacing; }
    void setFontSpacing(float s) { fontSpacing = s; }
    OTControl* getPreviousModal() const { return previousModal; }
    int getUndoMode() const { return undoMode; }
    void setUndoMode(int mode) { undoMode = mode; }
    OTPictureFont* getPictureFont() const { return pictureFont; }
    void setPictureFont(OTPictureFont* f) { pictureFont = f; }
    // Four 32-bit words shared by a group of controls; not owned.
    uint32_t* getLayerMask() const { return layerMask; }
    void setLayerMask(uint32_t* mask) { layerMask = mask; }
    int getLayer() const { return layer; }
    void setLayer(int l) { layer = l < 0 ? 0 : (l > 127 ? 127 : l); }
    CFontDesc* getFont() const { return font; }
    void setFont(CFontDesc* f) { font = f; }
    int getFontSize() const { return fontSize; }
    void setFontSize(int s) { fontSize = s; }
    int getStyle() const { return style; }
    void setStyle(int s) { style = s; }
    const std::vector<OTControl*>& getMouseOverControls() const { return hoverCompanions; }
    const std::vector<OTControl*>& getMouseControls() const { return placedCompanions; }
    int64_t getHideTime() const { return hideTime; }
    int64_t getShowTime() const { return showTime; }
    void setShadow(int alpha, int alphaStep, int width)
    {
        shadowAlpha = alpha;
        shadowAlphaStep = alphaStep;
        shadowWidth = width;
    }
    int getShadowWidth() const { return shadowWidth; }
    bool getAlphaBlend() const { return alphaBlend; }
    void setAlphaBlend(bool on) { alphaBlend = on; }
    bool getBeginEndEdit() const { return beginEndEdit; }
    void setBeginEndEdit(bool on) { beginEndEdit = on; }
    bool isInfoShown() const { return infoShown; }
    bool getAutoPlacementFlag() const { return autoPlacementOn; }
    void setAutoPlacementFlag(bool on) { autoPlacementOn = on; }
    // The control's own visible flag, without the layer.
    bool getVisibleFlag() const { return visibleFlag; }

protected:
    // Reports the value to the listener, bracketed by beginEdit/endEdit when the flag is set.
    // A control without a listener reports nothing.
    void reportValue();
    // Whether the layer mask (if any) has this control's bit set.
    static bool layerBitSet(const uint32_t* mask, int layer);

    OTFrame* otFrame;
    CColor backColor = VSTGUI::MakeCColor(0, 0, 255, 255);
    CColor textColor;
    float fontSpacing = 0.0f;
    OTControl* previousModal = nullptr;
    int undoMode = 0;
    OTPictureFont* pictureFont = nullptr;
    uint32_t* layerMask = nullptr;
    std::string name;
    bool hasName = false;
    CFontDesc* font = nullptr;
    std::vector<OTControl*> hoverCompanions;
    std::vector<OTControl*> placedCompanions;
    int style = 1;
    int layer = 0;
    OTControlTypes type = kOTPlainControl;
    int fontSize = 0;
    int64_t hideTime = -1;
    int64_t showTime = -1;
    int shadowAlpha = 128;
    int shadowAlphaStep = -20;
    int shadowWidth = 5;
    bool visibleFlag = true;
    bool alphaBlend = false;
    bool beginEndEdit = true;
    bool infoShown = false;
    bool autoPlacementOn = true;
};

// A rectangle of the box's size beside the anchor: side 0 left, 1 right, 2 above, 3 below, gap
// pixels away, kept inside the window's top-left; other sides give (0, 0, w, h).
CRect calcPosition(int side, const CRect& anchor, const CRect& box, int gap);
// Swaps left/right and top/bottom where they are the wrong way round.
void repairRect(CRect& rect);

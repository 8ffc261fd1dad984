#pragma once
// The library's container of widgets (itself an OTControl): keeps its children in drawing order
// with their positions relative to its top-left, draws an optional background and the children
// (optionally through an offscreen image), routes mouse, wheel, key and drag events to them,
// tracks the child under the pointer and can be shown as a modal pop-up. The editor's pages and
// panels derive from it. User-interface thread only.

#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTResizableBackground.h"

namespace VSTGUI {
class CDragContainer;
class COffscreenContext;
}  // namespace VSTGUI
struct VstKeyCode;

class OTViewContainer;
typedef void (*OTViewContainerCallback)(OTViewContainer* container, void* data);

// One child of a container: the child, its position relative to the container's top-left and
// whether the container deletes it.
struct OTViewContainerEntry {
    OTControl* control;
    long x;
    long y;
    bool owned;
};

class OTViewContainer : public OTControl {
public:
    // Style bits of a container.
    static constexpr int kStyleNoBackground = 1;
    static constexpr int kStyleFill = 2;
    static constexpr int kStyleBitmap = 4;
    static constexpr int kStyleNineSlice = 16;
    // addControl's x that leaves the child where it is.
    static constexpr int kKeepPosition = -10000;

    OTViewContainer(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTViewContainer() override;

    // ---- kit and control operations ----
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalid() override;
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    // Hides the container and takes it out of the frame (not released), handing the modal slot
    // back.
    void looseFocus() override;
    bool isTypeOf(const char* type) const override;
    void showModal(OTModalMode mode, CPoint* where = nullptr, long id = 0, CRect* anchor = nullptr,
                   bool flag = false) override;
    bool isViewContainer() override { return true; }
    void update(CDrawContext* context) override;
    // Moves the children with the top-left; a new size alone moves none.
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setAdditionalID(long id) override { additionalID = id; }
    long getAdditionalID() override { return additionalID; }

    // ---- the container's own operations ----
    // Appends the child at (x, y) relative to the top-left (kKeepPosition: where it is); owned.
    virtual void addControl(OTControl* child, int x, int y);
    virtual void addControlCenterX(OTControl* child, int y);
    virtual void setAllVisible(bool state);
    virtual void setAllDirty(bool state);
    virtual void setControlPositionAbsolut(CPoint& where, int tag);
    virtual void setNewRelativePosition(CPoint where, int tag);
    virtual void setNewWidthHeight(int tag, int width, int height);
    // Runs looseFocus and answers true.
    virtual bool looseFocusWanted();
    // The rectangle the modal close rules test.
    virtual CRect getSizeForClose() { return size; }

    void readjustControl(OTControl* child, int x, int y);
    // Forgets the first entry of the child; the child itself is left alone.
    void removeControl(OTControl* child);
    // Deletes the owned children and empties the list.
    void removeAll();
    OTControl* getFirstControl() const;
    OTControl* getControlByTag(long tag) const;
    OTViewContainerEntry* getControlPosByTag(int tag);
    OTControl* getControlByType(OTControlTypes t) const;
    OTControl* getViewAt(const CPoint& where) const;
    OTControl* getCurrentView() const;
    void getRelativeCtrlPos(OTControl* child, int& x, int& y) const;
    void hideInfos();
    // Background and children are drawn into an offscreen image of the window's size.
    void enableOffscreen();
    // setValue, the second value, then the listener's valueChanged.
    void setValueAndSend(float value, float second);

    // ---- fields ----
    std::vector<OTViewContainerEntry>& getEntries() { return children; }
    const std::vector<OTViewContainerEntry>& getEntries() const { return children; }
    void setShowCallback(OTViewContainerCallback cb, void* data)
    {
        showCallback = cb;
        showCallbackData = data;
    }
    void setUpdateCallback(OTViewContainerCallback cb, void* data)
    {
        updateCallback = cb;
        updateCallbackData = data;
    }
    VSTGUI::COffscreenContext* getOffscreen() const { return offscreen; }
    OTControl* getMouseDownChild() const { return mouseDownChild; }
    OTControl* getHoverChild() const { return hoverChild; }
    OTControl* getDragTarget() const { return dragTarget; }
    OTResizableBackground& getNineSlice() { return nineSlice; }
    OTModalMode getForcedModalMode() const { return forcedModalMode; }
    void setForcedModalMode(OTModalMode m) { forcedModalMode = m; }
    OTModalMode getModalMode() const { return modalMode; }
    float getSecondValue() const { return secondValue; }
    bool getSwallowRelease() const { return swallowRelease; }
    void setSwallowRelease(bool on) { swallowRelease = on; }
    bool getHitChildren() const { return hitChildren; }
    void setHitChildren(bool on) { hitChildren = on; }

protected:
    // Moves a child so that its top-left lands on (x, y) in window coordinates, size kept; an
    // image moves its drawing rectangle too; the mouseable area keeps its offset.
    static void moveChildTo(OTControl* child, long x, long y);
    // The child under the point, as getViewAt finds it.
    OTControl* childAt(const CPoint& where) const;
    void drawBackground(CDrawContext* target);

    OTViewContainerCallback showCallback = nullptr;
    void* showCallbackData = nullptr;
    OTViewContainerCallback updateCallback = nullptr;
    void* updateCallbackData = nullptr;
    VSTGUI::COffscreenContext* offscreen = nullptr;
    std::vector<OTViewContainerEntry> children;
    OTControl* mouseDownChild = nullptr;
    OTControl* hoverChild = nullptr;
    OTControl* dragTarget = nullptr;
    OTResizableBackground nineSlice;
    OTModalMode forcedModalMode = kOTModalNone;
    OTModalMode modalMode = kOTModalNone;
    long additionalID = -1;
    float secondValue = 1.0f;
    bool swallowRelease = false;
    bool hitChildren = true;
};

#pragma once
// The 128 slots of the storage's MIDI program list as numbered rows of the preset browser. A
// preset dragged from the result list and dropped on a row loads into that slot; dragging a row
// onto another moves its preset; a click reports the slot. While something is dragged over it,
// the list scrolls by one row per idle turn when the pointer rests on its first or last row.

#include "OTLib/gui/OTControl.h"

class OTPresetStorage;
class OTPresetBrowserView;

class OTPrgChangeList : public OTControl {
public:
    static constexpr int kSlots = 128;

    OTPrgChangeList(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, OTPresetStorage* storage,
                    OTPresetBrowserView* browser);
    ~OTPrgChangeList() override = default;

    // "drop": loads the result list's dragged preset into the slot under the pointer. Answers 1.
    long notify(CView* sender, const char* message) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    long getVirtualHeight() override;
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    int ypixtoindex(int y) const;
    // The first visible slot for a scroll position.
    int relToAbs(float position) const;
    float absToRel(int row) const;
    int visibleRows() const;
    int firstVisible() const { return relToAbs(scrollPos); }
    int rowHeight() const;

    int pressedRow = 0;
    int dragState = 0;
    OTPresetStorage* storage;
    OTPresetBrowserView* browser;
    int dragSource = -1;
    int pressedSlot = -1;
    CPoint mouseDownPoint;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionBitmapLeft = nullptr;
    CBitmap* selectionBitmapMiddle = nullptr;
    CBitmap* selectionBitmapRight = nullptr;
    OTPictureFont* numberFont = nullptr;
    float scrollPos = 0.0f;
    int highlightRow = -1;
    int dropTargetRow = -1;

private:
    // The slot under y (rows continue below the view), -1 when beyond slot 127.
    int slotAt(long y) const;
    // Scrollable rows: 128 less the visible ones, at least 1 so that no division is by zero.
    float scrollRange() const;
};

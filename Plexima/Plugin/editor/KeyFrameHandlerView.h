#pragma once
// One lane of the Vedorave panel: the 17 key-frame steps of one slot along the Vedorave fader,
// step 0 at the bottom. A press sets a key and drags it along the lane (or, with Shift, drags
// its value), a right click or double click removes one, the wheel nudges a step's value; each
// press leaves one "Vedorave" undo snapshot. Steps draw as cells in the colours of the slot's
// effect family, keys as marks on the cells' lower edges.

#include "OTLib/gui/OTControl.h"

class KeyFrameHandler;
class OTUniClient;

class KeyFrameHandlerView : public OTControl {
public:
    static constexpr int kWidth = 18;
    static constexpr int kHeight = 287;
    static constexpr int kRowHeight = 17;
    // Value change per pixel of a Shift drag, and the band it acts in above and below the press.
    static constexpr float kValuePerPixel = 0.00625f;
    static constexpr int kValueBand = 80;
    static constexpr float kWheelStep = 0.05f;

    // handler: the lane's key frames, owned by the plug-in object; may be null (draws nothing,
    // takes no press).
    KeyFrameHandlerView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                        KeyFrameHandler* handler);
    ~KeyFrameHandlerView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    // Redraws after the plug-in object wrote key frames (the handler's changed flag).
    void update(CDrawContext* context) override;

    // The plug-in object (for the undo snapshots and the slot's effect) and the slot number.
    void setPlugin(OTUniClient* p) { plugin = p; }
    void setLane(int number) { lane = number; }

    OTUniClient* getPlugin() const { return plugin; }
    KeyFrameHandler* getHandler() const { return handler; }
    int getLane() const { return lane; }
    int getCurrentStep() const { return currentStep; }
    bool isDragging() const { return dragging; }
    bool isMoveMode() const { return moveMode; }

    // The step under a point: rows of 17 pixels from the top, step 16 first; clamped to 0..16.
    int stepAt(const CPoint& where) const;
    // The rectangles of step s: its cell, and its key mark centred on the cell's lower edge.
    CRect cellRect(int step) const;
    CRect keyRect(int step) const;

private:
    bool takesPoint(const CPoint& where) const;
    // Records the lanes as they are now for undo ("Vedorave").
    void pushSnapshot();

    OTUniClient* plugin = nullptr;
    KeyFrameHandler* handler;
    int lane = 0;
    int currentStep = 0;
    int pressY = 0;
    bool dragging = false;
    bool moveMode = false;
};

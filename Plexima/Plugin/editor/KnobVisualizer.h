#pragma once
// One of the effect page's eight small slot knobs: the slot's knob value as a filmstrip, with
// an overlay row for the slot under the pointer, the selected slot or a slot whose engine runs.
// Dragging changes the slot's knob inside a host gesture of the slot's knob parameter.

#include "OTLib/gui/OTControl.h"

class OTUniClient;

class KnobVisualizer : public OTControl {
public:
    static constexpr int kOverlayId = 1044;
    static constexpr int kRunningRow = 0;
    static constexpr int kSelectedRow = 16;
    static constexpr int kHoveredRow = 32;

    // Fetches the overlay image from the editor of the frame.
    KnobVisualizer(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~KnobVisualizer() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;

    CBitmap* getOverlay() const { return overlay; }
    bool isHovered() const { return hovered; }
    bool isRunning() const { return running; }
    bool isDragging() const { return dragging; }

    // Set by the page.
    float* valueSource = nullptr;
    int slotIndex = 0;  // 0..7, also the knob parameter of the gesture
    OTUniClient* plugin = nullptr;
    bool selected = false;

private:
    // Whether the plug-in is set and the slot's engine runs.
    bool slotRuns() const;

    CBitmap* overlay = nullptr;
    float lastDrawnValue = 0.0f;
    CPoint lastMouse;
    bool dragging = false;
    bool hovered = false;
    bool running = false;
};

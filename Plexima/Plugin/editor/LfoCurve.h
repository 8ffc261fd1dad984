#pragma once
// The LFO waveform display: a picture of the LFO's shape that scrolls with the LFO phase;
// dragging it sideways changes the phase inside a host gesture of the phase parameter.

#include "OTLib/gui/OTControl.h"

class LfoCurve : public OTControl {
public:
    static constexpr int kPictureId = 1050;
    static constexpr int kRowHeight = 70;
    static constexpr int kStepShape = 13;  // edited by the step editor instead

    // Fetches the shape picture from the editor of the frame.
    LfoCurve(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~LfoCurve() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;

    // The source offset of the picture for a phase and a shape.
    CPoint pictureOffset(float phase, int shape) const;

    // Set by the page.
    float* phaseSource = nullptr;  // the LFO's effective phase, 0..1
    int* shapeSource = nullptr;    // the LFO's shape number
    int parameterIndex = 0;        // the host parameter of the phase

private:
    bool bound() const { return phaseSource && shapeSource; }

    int lastShape = 0;
    float lastPhase = 0.0f;
    CPoint lastMouse;
};

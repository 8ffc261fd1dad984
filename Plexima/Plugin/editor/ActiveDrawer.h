#pragma once
// The main page's passive slot light: shows whether a slot is active (its engine runs and it is
// not bypassed). Clicks pass through to what lies below.

#include "OTLib/gui/OTControl.h"
#include "engine/OTRelaxed.h"

class ActiveDrawer : public OTControl {
public:
    // Pixels from a row's active image down to its inactive image (eight rows of 27).
    static constexpr int kInactiveShift = 216;

    // row: the slot's image row; running: the slot engine's running flag; bypass: the slot's
    // bypass parameter.
    ActiveDrawer(CRect size, CControlListener* listener, int tag, OTFrame* frame, int row, float* running,
                 float* bypass);
    // The same with the slot engine's own running level as the running flag.
    ActiveDrawer(CRect size, CControlListener* listener, int tag, OTFrame* frame, int row,
                 const OTRelaxed<float>* running, float* bypass);
    ~ActiveDrawer() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        return VSTGUI::kMouseEventNotHandled;
    }
    void update(CDrawContext* context) override;

    bool isActive() const { return active; }
    // Follows another slot's activity level and bypass parameter, and shows that slot's image row.
    void bind(const OTRelaxed<float>* running, float* bypass, int slotRow)
    {
        runningSource = nullptr;
        runningLevel = running;
        bypassSource = bypass;
        if (slotRow != row)
            setDirty();
        row = slotRow;
    }

private:
    float runningValue() const;

    float* runningSource = nullptr;
    const OTRelaxed<float>* runningLevel = nullptr;
    float* bypassSource;
    bool active = false;
    int row;
};

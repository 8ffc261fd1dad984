#pragma once
// A grid editor over a matrix model: each cell shows its state as a frame of a bitmap strip, and
// the mouse paints a state, cycles states (with row and column fills) or moves a cell along the
// drag by swapping, as the model's edit mode says. The wheel cycles a cell; every gesture's end
// is reported to the listener. User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTDataMatrixBase;

class OTDataMatrixView : public OTControl {
public:
    OTDataMatrixView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool unused = false);
    ~OTDataMatrixView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;

    // Attaches the model and the cell strip and lays the grid out over the view rectangle.
    void init(OTDataMatrixBase* m, CBitmap* bitmap);
    // The column and row under a pixel; points outside the grid take the nearest cell.
    long pixToX(long x) const;
    long pixToY(long y) const;

    CBitmap* cellBitmap = nullptr;
    CPoint lastPoint;
    OTDataMatrixBase* model = nullptr;
    std::int32_t paintValue = 0;
    struct Cell {
        std::int64_t column = 0;
        std::int64_t row = 0;
    } startCell;
    bool dragging = false;
    std::int64_t layerSeen = 0;
    signed char frameOffset = 1;

private:
    long cellWidth() const;
    long cellHeight() const;
    // Both cell sizes are at least a pixel: the grid can be drawn and edited.
    bool editable() const { return model && cellWidth() > 0 && cellHeight() > 0; }
    void fill(bool wholeRow, long column, long row);
};

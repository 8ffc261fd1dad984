#pragma once
// The pop-up grid of the 20 behaviour curves, with hover and selection highlights: a click on a
// cell reports the curve, a click outside closes the selector.

#include "OTLib/gui/OTControl.h"

class CurveSelector : public OTControl {
public:
    static constexpr int kHoverId = 1137;
    static constexpr int kSelectedId = 1138;
    static constexpr int kGridId = 1139;
    static constexpr int kCells = 20;
    static constexpr int kCell = 28;  // cell side in pixels
    static constexpr int kGridLeft = 20;
    static constexpr int kGridTop = 17;

    // Fetches the grid and highlight images from the editor of the frame.
    CurveSelector(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~CurveSelector() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;

    // Top-left corner of a cell relative to the view; the index runs down each column first.
    static void getPixForIndex(int& x, int& y, int index);
    // The cell under a point relative to the view, or -1 off the grid.
    static int getIndexForPix(int x, int y);

    int getHoveredCell() const { return hoveredCell; }

    CBitmap* hoverBitmap;
    CBitmap* selectedBitmap;
    int currentCurve = -1;  // drawn as selected; set by the page before it shows the selector
    int editedInput = 0;    // the page's own bookkeeping

private:
    void drawCell(CDrawContext* context, CBitmap* highlight, int index);

    int hoveredCell = -1;
};

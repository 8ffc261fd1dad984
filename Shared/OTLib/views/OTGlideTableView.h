#pragma once
// The editor of one layer of a glide pattern: a row of equal step columns whose upper part (the
// graph) shows and sets the step's value and whose footer shows a marker on gliding steps and
// toggles or paints glide flags. Steps are drawn as flat segments and ramps, as lines or from a
// strip of pre-rendered shapes. Edits go straight into the pattern.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTGlideTable;
using VSTGUI::CCoord;

class OTGlideTableView : public OTControl, public CControlListener {
public:
    OTGlideTableView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTGlideTableView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(OTControl* m) override { menu = m; }
    void valueChanged(CControl* control) override { setDirty(true); }

    // Step under a pixel column (from the view's left on), at most the last step.
    unsigned long pixToX(int pixel) const;
    // Left edge of a step's column.
    int xToPix(unsigned long step) const;
    // Depth below the view top as a share of the graph height: 0 above it, 1 below the graph.
    float pixToY(int pixel) const;
    int yToPix(float depth) const;

    OTControl* menu = nullptr;
    OTGlideTable* table = nullptr;
    CBitmap* glideMarkerBitmap = nullptr;
    CBitmap* stepBitmap = nullptr;
    std::int64_t layerSeen = 0;
    std::int64_t graphHeight = 0;
    std::uint64_t pressStep = 0;
    float paintGlide = 0.0f;
    bool glideChanged = false;
    bool pressed = false;
    bool toggledAtPress = false;
    bool pressInGraph = false;
    // Set by owners that place the view; the view itself reads neither.
    std::int64_t lastPointX = 0;
    std::int64_t lastPointY = 0;

private:
    // Column width; 0 when there are no steps or the view is narrower than they are.
    long columnWidth() const;
    // Whether columns and a graph exist to draw and hit.
    bool usable() const;
    // The first step whose column (both border pixels included) holds x; -1 for none.
    long stepAt(CCoord x) const;
    // The value a row sets: 1 above the graph, 0 below it.
    float valueAt(CCoord y) const;
    void toggleGlide(unsigned long step);
};

#pragma once
// The editor of one breakpoint envelope: draws the curve with its points and segment handles over
// an optional note grid, adds, removes and drags points and bends segments with the mouse, zooms
// and scrolls the time axis in a strip below the graph, switches the envelope's mode bits with
// three buttons and runs the "edit" menu (load and save of envelope files, sync, mirror, reverse,
// random). User-interface thread only; the envelope is not owned.

#include "OTLib/gui/OTControl.h"

class OTDisplay;
class OTFlexEnvelope;
class OTOptionMenu;

class OTFlexEnvelopeView : public OTControl, private CControlListener {
public:
    // Envelope flags that shape the view.
    static constexpr uint32_t kTimeStrip = 0x001;
    static constexpr uint32_t kDisplayStrip = 0x002;
    static constexpr uint32_t kGrid = 0x004;
    static constexpr uint32_t kFilled = 0x008;
    static constexpr uint32_t kSustainMode = 0x040;
    static constexpr uint32_t kReleaseMode = 0x080;
    static constexpr uint32_t kSidePanel = 0x100;
    static constexpr uint32_t kKeepOnDoubleClick = 0x800;
    // Tags of the children.
    enum { kPositionDisplay = 0, kSlopeDisplay = 1, kLevelDisplay = 2, kNoteLengthMenu = 3, kEditMenu = 4 };
    // Entries of the edit menu.
    enum { kLoad = 0, kSave, kSyncToSpeed, kMirror, kReverse, kRandom, kRandomSlope };

    OTFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, OTFrame* frame, bool unused);
    ~OTFlexEnvelopeView() override;

    void setEnvelope(OTFlexEnvelope* envelope);
    OTFlexEnvelope* getEnvelope() const { return envelope; }

    // Position to pixel column, pixel column to position (-1 left of the graph or without an
    // envelope) and pixel row to level 0..1.
    float pos2pix(long position) const;
    float pix2pos(long x) const;
    float pix2val(long y) const;
    // The full and the visible span in positions.
    float fullSpan() const;
    float visibleSpan() const { return (1.0f - zoom) * fullSpan(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void valueChanged(CControl* child) override;

    OTDisplay* getDisplay(int tag) const { return displays[tag]; }
    OTOptionMenu* getNoteLengthMenu() const { return noteLengthMenu; }
    OTOptionMenu* getEditMenu() const { return editMenu; }

    // Layout, recomputed by setViewSize.
    CRect graph;
    CRect timeStrip;
    CRect displayStrip;
    CRect buttonSync;     // "Sync"
    CRect buttonSldfix;   // "sldfix"
    CRect buttonMode;     // sustain / release / stop

    CColor backgroundColor = VSTGUI::MakeCColor(140, 140, 140, 140);
    CColor curveColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CColor frameColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CColor markerColor = VSTGUI::MakeCColor(40, 140, 140, 40);
    float zoom = 0.5f;    // hidden fraction of the full span, 0..0.98
    float scroll = 0.0f;  // where the visible part lies within the hidden span, 0..1
    int selected = 1;     // chosen point, or segment by its end point; -1 for none
    bool slopeDrag = false;
    bool pointDrag = false;
    bool stripDrag = false;

private:
    void layout();
    // The level a point may take: the last point keeps its fixed level.
    float levelFor(int index, float level) const;
    // The displays show the point's position, its segment's relative slope and its level.
    void showPoint(int index);
    // Press handling on a point found in the near or wide range.
    CMouseEventResult pressPoint(int index, float level, const CPoint& where, const long& buttons);
    void runEditEntry(int entry);
    OTControl* child(int i) const;
    bool childIsModal() const;
    int curveY(float level) const;

    OTFlexEnvelope* envelope = nullptr;
    OTDisplay* displays[3] = {nullptr, nullptr, nullptr};
    OTOptionMenu* noteLengthMenu = nullptr;
    OTOptionMenu* editMenu = nullptr;
    CPoint lastPoint;
    CPoint dragPoint;
};

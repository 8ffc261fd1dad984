#pragma once
// The key-by-velocity editor of a rompler's sample zones: zones are rectangles on a grid of 128
// keys across and 128 velocities up. A click selects a zone and dragging moves it, a double click
// makes a one-key zone, and dropped audio files become new zones with their samples loaded, as
// adjacent key ranges or as velocity layers. Works on the rompler's list, which it does not own.

#include <string>
#include <vector>

#include "OTLib/gui/OTControl.h"

class OTSampleZone;
class OTScrollbarX;
class OTScrollbarY;
class OTScrollXY;

class OTMappingEditor : public OTControl, private CControlListener {
public:
    OTMappingEditor(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool compact);
    ~OTMappingEditor() override;

    void draw(CDrawContext* context) override;
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override { return VSTGUI::kMouseEventHandled; }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* sender) override;
    // Drags of files through the frame: the items' paths feed the forms below.
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;

    // Grid mapping, in whole pixels, keys and velocities.
    long keytopix(long key) const;
    long velotopix(long velocity) const;
    long pixtokey(long x) const;
    long pixtoVelo(long y) const;
    // The zone's rectangle on the grid.
    CRect zoneRect(const OTSampleZone* zone) const;

    // Each path becomes a zone over dropWidth + 1 keys from the key under the point, its sample
    // loaded from the path; made zones are also appended to made when given.
    bool onDrop(const char* const* paths, long count, long type, const CPoint& where,
                std::vector<OTSampleZone*>* made);
    bool onDrop(void** paths, long count, long type, CPoint& where);
    // The drag of files: their names for the preview, the pointer's key and height.
    void dragEnter(const std::vector<std::string>& paths, const CPoint& where);
    void dragMove(const CPoint& where);
    void dragLeave();
    // Drops the files of the current drag as the preview shows them.
    bool dragDrop(const std::vector<std::string>& paths);

    std::vector<OTSampleZone*>* zoneList = nullptr;
    OTSampleZone* selectedZone = nullptr;
    std::vector<std::string> dragNames;
    long dragCount = 0;
    int previewKey = 0;
    int previewWidth = 0;
    int previewLowVelocity = 0;
    int previewHighVelocity = 127;
    CBitmap* zoneFillBitmap = nullptr;
    CBitmap* selectedFillBitmap = nullptr;
    CPoint lastMouse;
    long grabOffsetX = 0;
    long grabOffsetY = 0;
    float viewX = 0.0f, viewWidth = 0.0f, viewY = 0.0f, viewHeight = 0.5f;
    CColor backgroundColor = VSTGUI::MakeCColor(140, 140, 140, 140);
    CColor gridFrameColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CRect gridRect;
    bool compact;
    bool dragHover = false;
    bool layered = false;
    int dropWidth = 0;
    int dropRootOffset = 0;

private:
    OTSampleZone* makeZone(const char* path, int low, int high, int lowVelocity, int highVelocity, int root);
    void report(bool withValue, float value);
    OTControl* child(int i) const;
    int widthFor(double y) const;

    OTScrollbarX* scrollX = nullptr;
    OTScrollbarY* scrollY = nullptr;
    OTScrollXY* scrollXY = nullptr;
    OTControl* extraControl = nullptr;
    double dragRatio = 1.0;
};

// The mouse buttons held, for callers that ask outside a mouse event: none. The editor itself
// takes the buttons from each event it receives.
long _getMouseButtons();

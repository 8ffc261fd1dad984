#pragma once
// The key-strip editor of a zone handler: equally wide key slots on which the zones show as
// coloured blocks or bitmap frame strips. A click on a free key makes a zone, dragging a zone's
// inside moves it, dragging an edge resizes it (optionally pushing the neighbour), a right or
// double click deletes, and zones of a type can be dropped in from elsewhere with a live
// preview. Settings are public members the owner sets; nothing pointed to is owned.

#include <functional>

#include "OTLib/gui/OTControl.h"

class OTZone;
class OTZoneHandlerInterface;

// Context-menu commands the view answers.
enum { kOTZoneViewClear = 10063, kOTZoneViewCopy = 10065, kOTZoneViewPaste = 10066 };
// The drag kind of a zone dragged in from elsewhere.
constexpr int kOTZoneDragKind = 2000;

class OTZoneView : public OTControl, public CControlListener {
public:
    OTZoneView(CRect size, CControlListener* listener, int tag, OTFrame* frame, OTZoneHandlerInterface* handler);
    ~OTZoneView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override { return 0; }
    long onKeyUp(VstKeyCode& keyCode) override { return 0; }
    bool dropRequest(void** data, int type, int kind, CPoint& where, bool drop) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* sender) override;
    void zonedraw(CDrawContext* context);

    // The slot under x (the lower one on a shared border pixel), or -1.
    int slotAt(double x) const;
    // The left edge of slot i.
    long slotLeft(int i) const;
    int offset() const;

    OTZoneHandlerInterface* handler;
    OTControl* menu = nullptr;
    float* keyOffset = nullptr;
    int numKeys = 48;
    int zoneType = 0;
    int minKey = 0;
    int maxKey = 128;
    CBitmap* zoneBitmap = nullptr;
    int bitmapAlpha = 0;
    std::function<void(CDrawContext*, OTZone*)> drawZoneCallback;
    std::function<void(CDrawContext*, OTZone*, const CRect&, int, int)> drawOverlayCallback;
    CColor lowColor = VSTGUI::MakeCColor(0, 255, 0, 255);
    CColor highColor = VSTGUI::MakeCColor(255, 255, 0, 255);
    CColor frameColor = VSTGUI::MakeCColor(255, 0, 0, 255);
    bool deleteEnabled = true;
    bool doubleClickDeletes = true;
    bool multiZone = true;
    bool alwaysPush = false;
    bool drawFrames = true;
    OTZone* dragZone = nullptr;
    int clickedKey = 0;
    int moveKey = 0;
    int grabOffset = 0;
    bool moveMode = false;
    bool lowerHalf = false;
    bool pushNeighbours = false;
    int previewLow = -1;
    int previewHigh = -1;
    int previewType = 0;
    intptr_t redrawIdent = 0;

private:
    CMouseEventResult grab(OTZone* zone, int key, long buttons);
    void report(float value);
    void createUndo();
    void clearPreview();
    void resizeLow(int k);
    void resizeHigh(int k);
    // Whether every key of first..last is free or the dragged zone's.
    bool keysFree(int first, int last) const;
    double keyWidth() const { return numKeys > 0 ? static_cast<double>(size.width()) / numKeys : 0.0; }
};

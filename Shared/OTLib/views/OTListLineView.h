#pragma once
// A row of bitmap cells editing a list-line model: each step shows its list entry and is chosen
// from a grid pop-up, dragged vertically through the entries, painted sideways or stepped with
// the wheel. The step at the play position is drawn with a second strip. UI thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTListLine;
class OTListLineView;

// The grid of entries a list-line view pops up for one step: the background face, the current
// entry's cell from the selected image and the hovered cell from the hover image.
class OTListLineViewMenu : public OTControl {
public:
    OTListLineViewMenu(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTListLineViewMenu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    void looseFocus() override;
    void update(CDrawContext* context) override;
    // The cell of entry k in the pop-up's own coordinates.
    void getRect(CRect& out, unsigned long k) const;

    std::uint64_t columns = 1;
    std::uint64_t rows = 1;
    std::int64_t originX = 0;
    std::int64_t originY = 0;
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* selectedBitmap = nullptr;
    CBitmap* hoverBitmap = nullptr;
    bool valueOffset = false;
    std::int64_t step = -1;
    std::int32_t hover = -1;
    std::int32_t cellWidth = 10;
    std::int32_t cellHeight = 10;
    OTListLineView* owner = nullptr;
    OTListLine* model = nullptr;

private:
    // The first entry whose cell (edges included) holds the point relative to origin, or -1.
    long entryAt(const CPoint& where, const CPoint& origin) const;
    // Reports every entry holding the point to the owner.
    void choose(const CPoint& where, bool snapshot);
};

class OTListLineView : public OTControl, public CControlListener {
public:
    OTListLineView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noPopup = false);
    ~OTListLineView() override;

    void valueChanged(CControl* sender) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(OTControl* m) override { menu = m; }
    // Starts the hover companions' hide delay from the frame's clock.
    void armHideTime();

    OTControl* menu = nullptr;
    OTListLine* model = nullptr;
    OTListLineViewMenu* popup = nullptr;
    CPoint lastPoint;
    CBitmap* stepBitmap = nullptr;
    CBitmap* highlightBitmap = nullptr;
    std::int64_t positionSeen = 0;
    std::int64_t layerSeen = 0;
    std::uint64_t pressedStep = 0;
    float dragValue = 0.0f;
    std::int32_t popupOffsetY = 0;
    std::int32_t popupOffsetX = 0;
    std::int32_t popupAlign = 0;
    std::int32_t dragMode = 0;
    std::int32_t dragState = 0;
    std::uint32_t dragThreshold = 3;
    float dragSensitivity = 0.01f;
    bool tracking = false;
    bool valueOffset = false;
    bool popupOpen = false;
    bool frameRedrawPending = false;
    bool plainPress = false;

private:
    float* values() const;
    void openPopup(const CPoint& where, long step, bool fitFrame);
    // The vertical drag: dragValue moves by sensitivity per pixel of travel and picks the entry.
    void verticalDrag(const CPoint& where, float sensitivity);
    // The normalised drag value of a raw entry; 0 when there is at most one entry.
    float normalised(float value) const;
};

#pragma once
// A scrolling list of text rows: the row area draws the rows that fit (kit font, bitmap font or
// a row-painting callback), reports clicks as a chosen index and scrolls by wheel, by dragging
// the rows and by an inertial flick timed with the run loop's millisecond clock; the list holds
// it beside a vertical scroll bar with an optional bitmap track and repaints its offscreen only
// when something changed. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/gui/OTViewContainer.h"

namespace VSTGUI {
class CBaseObject;
}

class OTListView;
class OTScrollbarX;

class OTListViewDetail : public OTControl {
public:
    // Behaviour bits of flags.
    static constexpr std::int32_t kDragScrolls = 1;
    static constexpr std::int32_t kScrolledPress = 2;
    static constexpr std::int32_t kChooseOnPress = 4;
    static constexpr std::int32_t kPressing = 8;
    static constexpr std::int32_t kOwnCoordinates = 16;
    static constexpr std::int32_t kDrawEmptyRows = 32;
    static constexpr std::int32_t kAlwaysScrollBar = 64;
    static constexpr std::int32_t kTrackHover = 128;
    static constexpr std::int32_t kInertia = 256;
    // Row flag bits handed to the row painter.
    static constexpr std::int32_t kRowFirst = 1;
    static constexpr std::int32_t kRowLast = 2;
    static constexpr std::int32_t kRowEmpty = 4;
    static constexpr std::int32_t kRowHover = 8;

    using RowPainter = void (*)(CDrawContext* context, const CRect& row, const char* text, long index,
                                std::int32_t* rowFlags, void* data);

    OTListViewDetail(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTListViewDetail() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    long getVirtualHeight() override;
    void update(CDrawContext* context) override;

    void setEntryHeight(unsigned long h);
    // The first index shown at a scroll position, and the scroll position that shows an index first.
    int relToAbs(float rel) const;
    float absToRel(int index) const;
    long ypixtoindex(int y) const;
    // The run loop's clock in milliseconds.
    static std::int64_t nowMs();

    std::uint64_t entryHeight = 16;
    std::uint64_t visibleRows = 0;
    std::int32_t pressedRow = -1;
    std::int32_t dragRow = 0;
    VSTGUI::CBaseObject* observer = nullptr;
    RowPainter drawRowCallback = nullptr;
    void* callbackData = nullptr;
    std::vector<std::string> entries;
    float scroll = 0.0f;
    OTListView* container = nullptr;
    std::int32_t hoverRow = -1;
    std::int32_t flags = kDragScrolls;
    std::int64_t lastTime = 0;
    std::int64_t pressTime = 0;
    std::int32_t lastY = 0;
    float velocity = 0.0f;
    float mouseAccFactor = 1.0f;
    bool rightPress = false;

private:
    long count() const { return static_cast<long>(entries.size()); }
    // Shows newFirst (capped to the rows that can come first) at the top.
    void scrollToFirst(long newFirst);
    void changed();
    void tell(const char* message);
};

class OTListView : public OTViewContainer, public CControlListener {
public:
    OTListView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noScrollBar = false,
               int scrollBarWidth = 20);
    ~OTListView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(CRect rect) override;
    void valueChanged(CControl* sender) override;

    void setUseOffscreen(bool on);
    void setMouseAccFactor(float f);
    void setupScrollBar(unsigned width, CBitmap* top, CBitmap* middle, CBitmap* bottom);
    void checkScrollbarVisibility();
    void moveScrollToIndex(int index);
    void moveScrollToSelected() { moveScrollToIndex(selected); }
    void drawList(CDrawContext* context);

    std::int32_t selected = -1;
    std::int32_t previousSelected = -1;
    OTListViewDetail* detail = nullptr;
    OTScrollbarX* scrollBar = nullptr;
    // The offscreen buffer of the whole list is the container's own `offscreen`.
    CBitmap* trackBitmap = nullptr;
    CBitmap* trackTopBitmap = nullptr;
    CBitmap* trackMiddleBitmap = nullptr;
    CBitmap* trackBottomBitmap = nullptr;
    std::int32_t trackInset = 0;
    std::int32_t scrollBarMarginLeft = 0;
    std::int32_t scrollBarMarginRight = 0;
    bool redraw = true;
    bool useOffscreen = true;

private:
    // Paints the offscreen when it is missing, stale or of another size.
    void refreshOffscreen();
    void drawTrack(CDrawContext* context, long originX, long originY);
    void placeDetail(long rightInset);
    long offscreenWidth = 0;
    long offscreenHeight = 0;
};

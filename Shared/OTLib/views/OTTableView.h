#pragma once
// The editor widget of one table model: bars, a continuous curve, an anti-aliased graph or a row
// of bitmap frames, with guide lines, beat grid, ruler, loop bar and read-position cursor, edited
// with the mouse, the wheel and a right-click menu. Almost every choice of look and behaviour is
// read from the table's flag word when it is needed. The table's view-lock bit keeps the table's
// own resize away while the view draws or drags; its busy bit keeps the view away while the
// table rebuilds itself.

#include <cstdint>

#include "OTLib/base/OTArray.h"
#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTControl.h"

class OTTable;
using VSTGUI::CCoord;

class OTTableView : public OTControl, public CControlListener {
public:
    // The table's flag bits the view reads.
    static constexpr std::uint32_t kBusy = 0x1;
    static constexpr std::uint32_t kViewLock = 0x2;
    static constexpr std::uint32_t kCurve = 0x8;
    static constexpr std::uint32_t kBeats = 0x10;
    static constexpr std::uint32_t kLayoutToggle = 0x20;
    static constexpr std::uint32_t kRuler = 0x40;
    static constexpr std::uint32_t kLoopBar = 0x80;
    static constexpr std::uint32_t kFixedWidth = 0x100;
    static constexpr std::uint32_t kCurveColumns = 0x200;
    static constexpr std::uint32_t kBipolar = 0x400;
    static constexpr std::uint32_t kToggle = 0x800;
    static constexpr std::uint32_t kSideButton = 0x4000;
    static constexpr std::uint32_t kInteger = 0x8000;
    static constexpr std::uint32_t kDashed = 0x10000;
    static constexpr std::uint32_t kMouseEdit = 0x20000;
    static constexpr std::uint32_t kShowPosition = 0x40000;
    static constexpr std::uint32_t kAntiAliased = 0x100000;
    static constexpr std::uint32_t kNoBackground = 0x200000;
    static constexpr std::uint32_t kTransparentBars = 0x400000;
    static constexpr std::uint32_t kWatchValues = 0x800000;
    static constexpr std::uint32_t kConnectSteps = 0x1000000;

    // The option menu's tags.
    static constexpr long kMenuCopy = 10057;
    static constexpr long kMenuPaste = 10058;
    static constexpr long kMenuRandomize = 10059;
    static constexpr long kMenuDefault = 10060;

    OTTableView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, bool layoutFlag);
    ~OTTableView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    using OTControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    using OTControl::setViewSize;
    void setViewSize(CRect& rect, bool invalid = true) override;
    void addMenu(OTControl* m) override { menu = m; }
    void valueChanged(CControl* control) override;
    virtual void setTable(OTTable* t);

    void setColors(CColor line, CColor back, CColor fill) { bufferDraw.setColors(line, back, fill); }
    void drawAntiAliased(CDrawContext* context);
    void updateGraphBuffer();
    // Pixel column to table position and pixel row to relative value (0..1).
    float recttotablex(int x) const;
    float recttotabley(int y) const;
    // Pixel row of a relative value.
    CCoord valueToPixel(float relative) const;
    std::int32_t getOptimalWidth() const;
    // Sets the table's view-lock bit; false (and the bit left clear) while the table is busy.
    bool aquirelock();

    OTTable* table = nullptr;
    OTTable* backupTable = nullptr;
    OTBufferDraw bufferDraw;
    float* glideSource = nullptr;
    float glide = 0.0f;
    std::int64_t yChangeSeen = 0;
    OTArray<float> valueSnapshot;
    const std::int64_t* stepHeights = nullptr;
    std::int64_t stepHeightCount = 0;
    OTControl* menu = nullptr;
    OTControl* subControls[4] = {nullptr, nullptr, nullptr, nullptr};
    CRect graphRect;
    CRect rulerRect;
    CRect buttonRect;
    CRect loopRect;
    CPoint lastMouse;
    CPoint dragPoint;
    CColor backgroundColor = VSTGUI::MakeCColor(140, 140, 140, 140);
    CColor curveColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CColor gridColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CColor markColor = VSTGUI::MakeCColor(40, 40, 40, 40);
    CColor barFrameColor = VSTGUI::MakeCColor(140, 254, 140, 140);
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* barBitmap = nullptr;
    CBitmap* entryBitmap = nullptr;
    CBitmap* entryBitmapCurrent = nullptr;
    OTTable* referenceTable = nullptr;
    float* editIndicator = nullptr;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    float positionSeen = 0.0f;
    float anchorValue = 0.0f;
    float dragOffset = 0.0f;
    std::int32_t loopGrab = 0;
    std::uint64_t anchorIndex = 0;
    std::int32_t bitmapFrames = 16;
    bool loopDrag = false;
    bool showZeroLine = false;
    bool showDefaultLine = false;
    bool hasSideButton = false;
    bool layoutSeen;
    bool dragLoopStart = false;
    bool dragLoopMove = false;
    bool dragLoopEnd = false;
    bool pressed = false;
    bool firstDraw = true;
    bool fineMode = false;
    bool offsetMode = false;
    bool lineMode = false;
    bool bitmapFramesHorizontal = false;

private:
    std::uint32_t tableFlags() const;
    void releaseLock();
    // Zoomed horizontal window: visible entries and the first visible position.
    void visibleWindow(std::uint64_t n, float& visible, float& first) const;
    void drawGuideLine(CDrawContext* context, float relative);
    void drawReference(CDrawContext* context);
    void drawCurve(CDrawContext* context, long& cursorColumn);
    void drawBars(CDrawContext* context);
    void drawBeatGrid(CDrawContext* context);
    void drawRuler(CDrawContext* context);
    void drawBitmapEntries(CDrawContext* context);
    void ensureOffscreen(CDrawContext* context);
    // Every edit's end: dirty, and the anti-aliased graph rebuilt.
    void edited();
    void dragLoop(const long& buttons);
    void setRelative(std::uint64_t index, float value);
};

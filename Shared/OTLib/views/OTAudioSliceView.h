#pragma once
// The lower half of the slice sampler editor: the zoomed part of the current layer with its
// slice boundaries as sprites, cursors for the voices that play and the highlighted slice. The
// user drags boundaries in the strip along the bottom, clicks a slice above it to audition it,
// and drops files to load into the current layer. User-interface thread only.

#include <cstdint>

#include "OTLib/views/OTAudioDraw.h"

class OTSliceSampler;

class OTAudioSliceView : public OTControl {
public:
    static constexpr long kMargin = 12;
    static constexpr long kStripHeight = 20;  // the boundary-drag strip along the bottom
    static constexpr long kSpriteWidth = 21;
    static constexpr long kRowPlaying = 93;
    static constexpr long kRowHighlighted = 186;
    static constexpr long kLastSpriteColumn = 336;

    OTAudioSliceView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                     OTSliceSampler* sampler);
    ~OTAudioSliceView() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;

    // Asks for a new render at the next draw.
    void preDraw();
    // Renders the zoomed part at once.
    void preDrawDo();
    void setRerender() { rerender = true; }
    bool needsRerender() const { return rerender; }
    int32_t getDraggedMarker() const { return draggedMarker; }
    const OTAudioDraw& getAudioDraw() const { return audioDraw; }

    CBitmap* markerSheet = nullptr;
    CBitmap* overlayBitmap = nullptr;

private:
    CRect renderRect() const;
    // The frame under x within the zoom window.
    int64_t frameAt(long x) const;
    void report();

    uint32_t lastLayout;
    uint32_t lastTrigger;
    uint64_t lastView;
    const uint64_t* layoutCounterRef;
    const uint64_t* triggerCounterRef;
    uint64_t* zoomStartRef = nullptr;
    uint64_t* zoomEndRef = nullptr;
    OTAudioDraw audioDraw;
    OTSliceSampler* sampler;
    int32_t draggedMarker = -1;
    bool rerender = true;
};

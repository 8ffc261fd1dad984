#pragma once
// The upper half of the slice sampler editor: an overview of the current layer's whole sample
// with a zoom window the user moves, stretches by its edges or shifts with the wheel, its two
// edge handles and the slice markers. Audio files dropped on it load into the current layer.
// Edits the sampler's range of the current layer directly; user-interface thread only.

#include <cstdint>

#include "OTLib/views/OTAudioDraw.h"

class OTSliceSampler;

class OTAudioZoomView : public OTControl {
public:
    // The margin left and right of the overview, and the shortest window an edge drag leaves.
    static constexpr long kMargin = 12;
    static constexpr long kTopMargin = 8;
    static constexpr int64_t kMinimumSpan = 2000;
    enum DragMode { kNone = 0, kStartEdge = 1, kEndEdge = 2, kWholeWindow = 3 };

    OTAudioZoomView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                    OTSliceSampler* sampler);
    ~OTAudioZoomView() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;

    // Renders the overview of the current layer.
    void preDraw();
    // Where the overview is rendered and shown.
    CRect overviewRect() const;
    int getDragMode() const { return dragMode; }
    const OTAudioDraw& getAudioDraw() const { return audioDraw; }

    // Pictures set by the owner (not owned); the overview shows only once startHandle is set.
    CBitmap* windowBitmap = nullptr;
    CBitmap* startHandle = nullptr;
    CBitmap* endHandle = nullptr;
    CBitmap* overlayBitmap = nullptr;
    CBitmap* markerBitmap = nullptr;

private:
    // The frame under x, in [0, frames].
    int64_t frameAt(long x, uint64_t frames) const;
    // Whether the view can be hit: wide enough, visible, mouse-enabled and its layer loaded.
    bool acceptsMouse(uint64_t& frames) const;
    void report();

    uint32_t lastLayout;
    const uint64_t* layoutCounterRef;
    OTAudioDraw audioDraw;
    OTSliceSampler* sampler;
    int32_t dragMode = kNone;
    int64_t grabOffset = 0;
    int64_t windowLength = 0;
};

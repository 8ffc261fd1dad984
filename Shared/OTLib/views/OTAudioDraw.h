#pragma once
// Renders a waveform once into an offscreen that the slice sampler views copy to the screen at
// every draw: a background, an optional zoom window filled in its own colour, peaks as bars,
// combs or a line by density, and optional window and overlay pictures. Also the few reads of a
// slice sampler's current layer both slice sampler views share. User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTSliceSampler;

namespace VSTGUI {
class COffscreenContext;
class CDragContainer;
}

class OTAudioDraw {
public:
    OTAudioDraw() = default;
    ~OTAudioDraw();
    OTAudioDraw(const OTAudioDraw&) = delete;
    OTAudioDraw& operator=(const OTAudioDraw&) = delete;

    // Renders frames values of buffer (null: no waveform) over r's size; from below 0 draws no
    // window, else the window covers the pixel columns from .. to.
    void preDraw(const CRect& r, const float* buffer, uint64_t frames, OTFrame* frame, CBitmap* window, int from,
                 int to, CBitmap* overlay);
    // Copies the render into dest (nothing before the first render).
    void copyTo(CDrawContext* context, const CRect& dest);

    VSTGUI::COffscreenContext* offscreen = nullptr;
    CColor backColor = VSTGUI::kBlackCColor;
    CColor windowColor = VSTGUI::kBlackCColor;
    CColor lineColor = VSTGUI::kWhiteCColor;
};

// The current layer of a slice sampler as the views see it.
struct OTSliceLayerView {
    explicit OTSliceLayerView(OTSliceSampler* sampler);
    bool loaded = false;       // the layer holds audio
    uint64_t frames = 0;       // the layer's frame count
    const float* buffer = nullptr;  // its slot's first channel; null without a slot
    uint64_t bufferFrames = 0;      // frames the buffer holds (at most frames)
    int layer = 0;
};

// Loads the drag's first file path into the sampler's current layer (the load's own result does
// not matter to the views); false when the drag carries no path.
bool otLoadDropIntoCurrentLayer(OTSliceSampler* sampler, VSTGUI::CDragContainer* drag);

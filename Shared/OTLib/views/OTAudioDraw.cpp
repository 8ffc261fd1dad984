/*
 * Keeps a finished picture of the waveform so that a repaint is a plain copy and not another pass
 * over the samples. preDraw paints from back to front, background, zoom window, waveform, then the
 * two pictures, since each layer covers the one before; copyTo does nothing until that has run
 * once. OTSliceLayerView reads the sampler's current layer once, at construction, so views build a
 * new one whenever they need fresh values.
 */
#include "OTLib/views/OTAudioDraw.h"

#include <algorithm>
#include <cmath>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTSliceViewHelpers.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

OTAudioDraw::~OTAudioDraw() { delete offscreen; }

void OTAudioDraw::preDraw(const CRect& r, const float* buffer, uint64_t frames, OTFrame* frame, CBitmap* window,
                          int from, int to, CBitmap* overlay)
{
    const long w = r.width();
    const long h = r.height();
    if (w <= 0 || h <= 0)
        return;
    // The offscreen is kept from render to render and replaced only when the size differs, so
    // every pixel has to be filled again below.
    if (!offscreen || offscreen->getWidth() != w || offscreen->getHeight() != h) {
        delete offscreen;
        offscreen = new VSTGUI::COffscreenContext(frame, w, h, backColor);
    }
    VSTGUI::COffscreenContext* c = offscreen;
    if (from < 0) {
        c->setFillColor(backColor);
        c->fillRect(CRect(0, 0, w, h));
    } else {
        c->setFillColor(backColor);
        if (from != 0)
            c->fillRect(CRect(0, 0, from, h));
        if (to < w)
            c->fillRect(CRect(to, 0, w, h));
        c->setFillColor(windowColor);
        c->fillRect(CRect(from, 0, to, h));
    }
    if (buffer && frames > 0) {
        c->setFrameColor(lineColor);
        c->setLineWidth(1);
        c->moveTo(CPoint(0, h / 2));
        // s is the number of frames per pixel column and d the step between the frames read, which
        // keeps the reads below about 50 per column. With s = 1000, d is 26 and 39 frames are
        // read, so a peak between two steps can be passed over.
        const double s = static_cast<double>(frames) / static_cast<double>(w);
        const uint64_t d = static_cast<uint64_t>(0.02 * s) + 6;
        for (long x = 0; x < w; ++x) {
            const uint64_t start = static_cast<uint64_t>(static_cast<double>(x) * s);
            const uint64_t end = static_cast<uint64_t>(static_cast<double>(x + 1) * s);
            float value = 0.0f;
            // A column that reaches the last frame or beyond keeps value 0, which keeps the scan
            // inside the buffer.
            if (end < frames - 1) {
                float largest = 0.0f;
                float smallest = 0.0f;
                for (uint64_t i = start; i < end; i += d) {
                    largest = std::max(largest, buffer[i]);
                    smallest = std::min(smallest, buffer[i]);
                }
                value = std::fabs(largest) > std::fabs(smallest) ? largest : smallest;
            }
            // y counts up from the bottom: with h = 100 a value of 0.5 gives 75 and is drawn 25
            // pixels below the top. Values beyond full scale are held at the edge.
            const long y = std::clamp<long>(static_cast<long>(static_cast<float>(h) * (value * 0.5f + 0.5f)), 0, h);
            c->lineTo(CPoint(x, h - y));
            if (s > 128.0)
                c->lineTo(CPoint(x, y));
            else if (s > 32.0)
                c->lineTo(CPoint(x, h / 2));
        }
    }
    if (window && from >= 0)
        window->draw(c, CRect(from + 4, 0, to - 4, h), CPoint(0, 0));
    if (overlay)
        overlay->draw(c, CRect(0, 0, w, h), CPoint(0, 0));
}

void OTAudioDraw::copyTo(CDrawContext* context, const CRect& dest)
{
    if (offscreen)
        offscreen->copyFrom(context, dest, CPoint(0, 0));
}

OTSliceLayerView::OTSliceLayerView(OTSliceSampler* sampler)
{
    if (!sampler)
        return;
    // The clamp makes layer a valid index for the sampler's per-layer arrays, and callers index
    // with it directly.
    layer = std::clamp(sampler->currentLayer, 0, OTSliceSampler::kLayers - 1);
    loaded = sampler->layerLoaded[layer] != 0;
    frames = sampler->sampleFrames[layer];
    const uint64_t slot = sampler->layerAudio[layer];
    // The slot number is tested before it indexes audioData, and the smaller of both lengths
    // bounds what may be read.
    if (slot < static_cast<uint64_t>(OTSliceSampler::kSlots) && sampler->audioData[slot].left) {
        buffer = sampler->audioData[slot].left;
        bufferFrames = std::min(frames, sampler->audioData[slot].length);
    }
}

bool otLoadDropIntoCurrentLayer(OTSliceSampler* sampler, VSTGUI::CDragContainer* drag)
{
    const std::string path = sliceview::firstDroppedPath(drag);
    if (path.empty() || !sampler)
        return false;
    sampler->loadFile(path.c_str(), false, -1, false, nullptr, 0);
    return true;
}

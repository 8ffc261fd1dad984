#pragma once
// Two read-only pictures of an attack-hold-decay-sustain-release envelope whose five values the
// owner keeps: times in fifths of the width, the sustain a level. Both poll the values at idle
// and rebuild one level per pixel column when any changed. OTEnvelopeView renders into its pixel
// buffer on a rebuild and copies it at draw; OTAHDSRView renders at every draw.
// User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTBufferDraw.h"
#include "OTLib/gui/OTControl.h"

// Fills the first w of v with the envelope's levels: the attack rises from 0 (at least one
// column when atLeastOneAttack, else none while shorter than a column), the hold stays at 1,
// the decay falls to the sustain, the sustain holds what the five units leave, and the release
// falls towards 0 over the remaining columns.
void otBuildEnvelope(float* v, long w, float attack, float hold, float decay, float sustain, float release,
                     bool atLeastOneAttack);

// The five values an envelope view polls, and their cached copies.
struct OTEnvelopeInputs {
    float* attackRef = nullptr;
    float* holdRef = nullptr;
    float* decayRef = nullptr;
    float* sustainRef = nullptr;
    float* releaseRef = nullptr;
    float attack, hold, decay, sustain, release;

    explicit OTEnvelopeInputs(float start) : attack(start), hold(start), decay(start), sustain(start), release(start) {}
    bool attached() const { return attackRef && holdRef && decayRef && sustainRef && releaseRef; }
    // Stores the referenced values; true when any differed from its copy.
    bool poll();
};

class OTEnvelopeView : public OTControl, public OTEnvelopeInputs {
public:
    OTEnvelopeView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame);
    ~OTEnvelopeView() override = default;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setColors(CColor line, CColor back, CColor fill) { bufferDraw.setColors(line, back, fill); }
    void updateGraphBuffer();
    OTBufferDraw& getBufferDraw() { return bufferDraw; }

private:
    OTBufferDraw bufferDraw;
};

class OTAHDSRView : public OTControl, public OTEnvelopeInputs {
public:
    OTAHDSRView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool unused);
    ~OTAHDSRView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void updateBuffer();
    // A bitmap of the view's size with white (alpha 0) as transparent colour; its pixel memory.
    uint32_t* createOffScreen();
    OTBufferDraw& getBufferDraw() { return bufferDraw; }

    int64_t clickX = 0;
    int64_t clickY = 0;

private:
    OTBufferDraw bufferDraw;
    CBitmap* offscreenBitmap = nullptr;
};

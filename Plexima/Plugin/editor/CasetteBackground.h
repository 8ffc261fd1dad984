#pragma once
// The picture of a main-page slot: the slot effect's frame of a big filmstrip, following the
// slot's effect type, and the slot knob's indicator ring set to the effect's category.

#include "OTLib/gui/OTControl.h"

class KnobEngine;
class OTKnob;

class CasetteBackground : public OTControl {
public:
    static constexpr int kStripId = 1119;

    // Fetches the strip from the editor of the frame.
    CasetteBackground(CRect size, CControlListener* listener, int tag, OTFrame* frame, KnobEngine* engine);
    ~CasetteBackground() override = default;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;

    // The ring image id of an effect type's category (1121..1128), or 0 for a type without one.
    static int ringIdFor(int effectType);

    CBitmap* getStrip() const { return strip; }
    int getLastOffset() const { return lastOffset; }

    OTKnob* indicator = nullptr;  // the slot's ring knob, set by the main page

private:
    KnobEngine* engine;
    CBitmap* strip;
    int lastOffset = 0;
    bool placed = false;  // the ring and frame have followed the slot's effect once
};

#include "editor/CasetteBackground.h"

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTKnob.h"
#include "editor/ControlSupport.h"
#include "engine/KnobEngine.h"
#include "vstgui/CBitmap.h"

namespace cs = control_support;

CasetteBackground::CasetteBackground(CRect size, CControlListener* listener, int tag, OTFrame* frame,
                                     KnobEngine* engine)
    : OTControl(size, listener, tag, frame, nullptr), engine(engine), strip(cs::editorBitmap(frame, kStripId))
{
}

int CasetteBackground::ringIdFor(int effectType)
{
    switch (effectType) {
    case 22: case 23: return 1121;                                // Amp
    case 11: case 20: case 21: return 1122;                       // Delay
    case 4: case 9: case 16: return 1123;                         // Dj
    case 5: case 18: case 24: case 25: return 1124;               // Filter
    case 1: case 2: case 3: case 12: case 17: return 1125;        // Looper
    case 7: case 14: case 27: return 1126;                        // Mod
    case 13: case 26: return 1127;                                // Reverb
    case 8: case 19: return 1128;                                 // Synth
    default: return 0;
    }
}

void CasetteBackground::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !strip)
        return;
    strip->draw(context, size, CPoint(0, lastOffset));
}

void CasetteBackground::update(CDrawContext* context)
{
    if (!isVisible() || !engine)
        return;
    const OTEffect* effect = engine->getEffect();
    if (!effect || effect->type < 0 || effect->type >= static_cast<int>(kNumFXTypes))
        return;
    const long frame = ENGINELIST[effect->type];
    const int offset = static_cast<int>(strip ? cs::frameOffset(strip, size.height(), frame) : frame * size.height());
    if (offset == lastOffset)
        return;
    lastOffset = offset;
    if (indicator) {
        if (const int ring = ringIdFor(effect->type))
            indicator->setKnobBitmap(cs::editorBitmap(otFrame, ring));
        indicator->setDirty();
    }
    setDirty();
}

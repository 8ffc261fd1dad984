#include "editor/CasetteBackground.h"

#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/gui/OTKnob.h"
#include "editor/ControlSupport.h"
#include "editor/EffectCategory.h"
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
    // The eight ring images follow the families in order, from the Amp ring on.
    const EffectCategory category = effectCategory(effectType);
    return category == kNoCategory ? 0 : 1121 + static_cast<int>(category);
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
    // The first poll always places the ring: the knob is built with one category's ring, and the
    // effect at the strip's first frame would otherwise keep it.
    if (placed && offset == lastOffset)
        return;
    placed = true;
    lastOffset = offset;
    if (indicator) {
        if (const int ring = ringIdFor(effect->type))
            indicator->setKnobBitmap(cs::editorBitmap(otFrame, ring));
        indicator->setDirty();
    }
    setDirty();
}

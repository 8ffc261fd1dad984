/*
 * Copies the step patterns by value, so the command does not depend on the caller's arrays, and
 * writes one back on undo or redo.
 */
#include "engine/OTCommandStepSeq.h"

#include <algorithm>

#include "UniClient/OTUniClient.h"

OTCommandStepSeq::OTCommandStepSeq(int slotIn, int idIn, const float* beforeIn, const float* afterIn)
    : slot(slotIn), id(idIn)
{
    // A null array leaves that side at the zeros from the member initialisers.
    if (beforeIn)
        std::copy(beforeIn, beforeIn + OTLfo::kNumSteps, before);
    if (afterIn)
        std::copy(afterIn, afterIn + OTLfo::kNumSteps, after);
}

void OTCommandStepSeq::apply(OTUniClient* plugin, const float* steps) const
{
    if (!plugin || slot < 0 || slot >= OTUniClient::kNumSlots)
        return;
    KnobEngine& engine = plugin->getSlot(slot);
    OTLfo* lfo = id == kLfo1Steps ? engine.getLfo1() : id == kLfo2Steps ? engine.getLfo2() : nullptr;
    // Null also when the id names neither LFO.
    if (!lfo)
        return;
    for (int s = 0; s < OTLfo::kNumSteps; ++s)
        lfo->steps[s] = steps[s];
}

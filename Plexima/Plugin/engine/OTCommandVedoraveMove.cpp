/*
 * Undoes or redoes a Vedorave fader gesture in two steps: the base class sets the fader parameter,
 * then the driven knobs get their stored values.
 */
#include "engine/OTCommandVedoraveMove.h"

#include <algorithm>

#include "UniClient/OTUniClient.h"

OTCommandVedoraveMove::OTCommandVedoraveMove(float before, float after, const float (&knobsBefore)[kKnobs],
                                             const float (&knobsAfter)[kKnobs])
    : OTCommandParameter(OTUniClient::kVedorave, before, after)
{
    // The parameters hide the members of the same name, hence this->.
    std::copy(std::begin(knobsBefore), std::end(knobsBefore), this->knobsBefore);
    std::copy(std::begin(knobsAfter), std::end(knobsAfter), this->knobsAfter);
}

void OTCommandVedoraveMove::restoreKnobs(OTUniClient* plugin, const float (&knobs)[kKnobs])
{
    // The fader has just run its lanes; the knobs it drives take the values they had instead.
    for (int s = 0; s < kKnobs; ++s)
        if (plugin->vedoraveDrivesKnob(s))
            plugin->restoreKnob(s, knobs[s]);
}

void OTCommandVedoraveMove::undo(OTUniClient* plugin)
{
    if (!plugin)
        return;
    // Has to come before restoreKnobs, or the fader's lanes would overwrite the knob values just
    // restored.
    OTCommandParameter::undo(plugin);
    restoreKnobs(plugin, knobsBefore);
}

void OTCommandVedoraveMove::redo(OTUniClient* plugin)
{
    if (!plugin)
        return;
    OTCommandParameter::redo(plugin);
    restoreKnobs(plugin, knobsAfter);
}

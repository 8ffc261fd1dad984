/*
 * Follows the plug-in's learn target by polling and prints a line on the given stream when it
 * changes. Each look compares the target with the one remembered from the look before. The
 * parameter that stopped waiting is reported first, with the MIDI sources that now list it, then
 * the one that waits now. A change that comes and goes between two looks leaves no line.
 */
#include "HostLearnReport.h"

#include <vector>

#include "UniClient/OTUniClient.h"

namespace host {

namespace {

bool holds(const OTLearnList& list, int value)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

}  // namespace

void LearnReport::look()
{
    const int target = plugin->getLearnTarget();
    if (target == waiting)
        return;
    // A learn moved straight from one parameter to another prints both lines, this one for the old
    // parameter.
    if (waiting >= 0)
        std::fprintf(to, "plexima-host edit: learn: %s waits no longer; it follows %s\n", named(waiting).c_str(),
                     sourcesOf(waiting).c_str());
    // Notes drive only the knobs, the Vedorave and Randomize; channel pressure keeps 16-bit
    // indices, which the Vedorave's randomize buttons do not fit.
    const bool notes = (target >= 0 && target <= OTUniClient::kVedorave) || target == OTUniClient::kRandomize;
    if (target >= 0 && !OTUniClient::bindableToPressure(target))
        std::fprintf(to, "plexima-host edit: learn: %s waits for a MIDI controller; channel pressure cannot drive it\n",
                     named(target).c_str());
    else if (target >= 0)
        std::fprintf(to, "plexima-host edit: learn: %s waits for a MIDI controller%s or channel pressure\n",
                     named(target).c_str(), notes ? ", a note" : "");
    std::fflush(to);
    // Stored last, because the lines above still need the old value; a repeated look then prints
    // nothing.
    waiting = target;
}

std::string LearnReport::named(int parameter) const
{
    const std::string number = "parameter " + std::to_string(parameter);
    // Below the base this is negative and falls through to the plug-in's own name; base + 3 gives
    // lane 3.
    const int trigger = parameter - OTUniClient::kVedoraveTriggerBase;
    if (trigger == 0)
        return "the Vedorave's randomize button of all lanes (" + number + ")";
    if (trigger > 0 && trigger < OTUniClient::kNumVedoraveTriggers)
        return "the Vedorave's randomize button of lane " + std::to_string(trigger) + " (" + number + ")";
    // Zeroed, so a name left unwritten reads as empty and the number stands alone.
    char name[64] = {};
    plugin->getParameterName(parameter, name);
    return name[0] ? "'" + std::string(name) + "' (" + number + ")" : number;
}

std::string LearnReport::sourcesOf(int parameter) const
{
    std::vector<std::string> sources;
    for (int controller = 0; controller < 128; ++controller)
        if (holds(plugin->getControllerLearnList(controller), parameter))
            sources.push_back("controller " + std::to_string(controller));
    for (int note = 0; note < 128; ++note)
        if (holds(plugin->getNoteLearnList(note), parameter))
            sources.push_back("note " + std::to_string(note));
    if (OTUniClient::bindableToPressure(parameter) && holds(plugin->getAftertouchLearnList(), parameter))
        sources.push_back("channel pressure");
    std::string text;
    // With two sources, k = 1 is already the last, so they join with "and" and no comma.
    for (size_t k = 0; k < sources.size(); ++k)
        text += (k == 0 ? "" : k + 1 == sources.size() ? " and " : ", ") + sources[k];
    return sources.empty() ? "no MIDI" : text;
}

}  // namespace host

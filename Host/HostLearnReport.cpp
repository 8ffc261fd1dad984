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
    if (waiting >= 0)
        std::fprintf(to, "plexima-host edit: learn: %s waits no longer; it follows %s\n", named(waiting).c_str(),
                     sourcesOf(waiting).c_str());
    // Notes drive only the knobs, the Vedorave and Randomize.
    const bool notes = (target >= 0 && target <= OTUniClient::kVedorave) || target == OTUniClient::kRandomize;
    if (target >= 0)
        std::fprintf(to, "plexima-host edit: learn: %s waits for a MIDI controller%s or channel pressure\n",
                     named(target).c_str(), notes ? ", a note" : "");
    std::fflush(to);
    waiting = target;
}

std::string LearnReport::named(int parameter) const
{
    char name[64] = {};
    plugin->getParameterName(parameter, name);
    const std::string number = "parameter " + std::to_string(parameter);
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
    if (holds(plugin->getAftertouchLearnList(), static_cast<int16_t>(parameter)))
        sources.push_back("channel pressure");
    std::string text;
    for (size_t k = 0; k < sources.size(); ++k)
        text += (k == 0 ? "" : k + 1 == sources.size() ? " and " : ", ") + sources[k];
    return sources.empty() ? "no MIDI" : text;
}

}  // namespace host

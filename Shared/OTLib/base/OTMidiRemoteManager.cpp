/*
 * Keeps a list of bound parameters for each controller, the set of attached parameters and the
 * learn target. Edits of the controller lists run between beginChange, which raises busy and waits
 * while processing is set, and endChange. The lists hold plain pointers, so a parameter has to
 * unregister before it dies.
 */
#include "OTLib/base/OTMidiRemoteManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "OTLib/base/OTMidiRemotableParameter.h"

namespace {

bool isList(int controller)
{
    return controller >= 0 && controller < OTMidiRemoteManager::kNumControllerLists;
}

const std::vector<OTMidiRemotableParameter*> kNoParameters;

} // namespace

OTMidiRemoteManager::OTMidiRemoteManager() = default;

OTMidiRemoteManager::~OTMidiRemoteManager()
{
    // Parameters that outlive the manager would otherwise call unregisterParameter on a destroyed
    // object.
    for (OTMidiRemotableParameter* p : attached)
        p->manager = nullptr;
}

void OTMidiRemoteManager::registerParameter(OTMidiRemotableParameter* parameter)
{
    if (parameter && std::find(attached.begin(), attached.end(), parameter) == attached.end())
        attached.push_back(parameter);
}

void OTMidiRemoteManager::unregisterParameter(OTMidiRemotableParameter* parameter)
{
    std::erase(attached, parameter);
    beginChange();
    for (auto& list : lists)
        std::erase(list, parameter);
    // The learn target is cleared just when it is this parameter. A failed exchange writes the
    // actual target into expected, hence the local copy.
    OTMidiRemotableParameter* expected = parameter;
    learnTarget.compare_exchange_strong(expected, nullptr);
    endChange();
}

void OTMidiRemoteManager::beginChange()
{
    // busy goes up before the wait starts; with noWait set, the change proceeds even while
    // processing.
    busy = true;
    while (processing && !noWait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OTMidiRemoteManager::midiParameterAssignmentChanged(OTMidiRemotableParameter* parameter,
                                                         int oldController, int newController)
{
    beginChange();
    // Removing before adding keeps a rebind to the same controller from listing the parameter
    // twice; it moves to the end of the list. A new controller of -1 is no list, so the call then
    // only unbinds.
    if (isList(oldController))
    {
        auto& list = lists[oldController];
        const auto at = std::find(list.begin(), list.end(), parameter);
        if (at != list.end())
            list.erase(at);
    }
    if (parameter && isList(newController))
        lists[newController].push_back(parameter);
    endChange();
}

void OTMidiRemoteManager::removeAssignment(OTMidiRemotableParameter* parameter, int controller)
{
    beginChange();
    if (isList(controller))
    {
        auto& list = lists[controller];
        const auto at = std::find(list.begin(), list.end(), parameter);
        if (at != list.end())
            list.erase(at);
    }
    endChange();
}

const std::vector<OTMidiRemotableParameter*>& OTMidiRemoteManager::getParameters(int controller) const
{
    // The result refers to the live list, not a copy, so a later assignment change can invalidate
    // iterators into it.
    return isList(controller) ? lists[controller] : kNoParameters;
}

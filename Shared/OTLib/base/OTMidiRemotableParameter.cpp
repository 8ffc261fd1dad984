/*
 * Keeps the parameter's controller number in step with its manager's lists. Construction attaches
 * and destruction detaches, so the manager is not left with a pointer to a destroyed parameter.
 */
#include "OTLib/base/OTMidiRemotableParameter.h"

#include "OTLib/base/OTMidiRemoteManager.h"

OTMidiRemotableParameter::OTMidiRemotableParameter(OTMidiRemoteManager* m) : manager(m)
{
    if (manager)
        manager->registerParameter(this);
}

OTMidiRemotableParameter::~OTMidiRemotableParameter()
{
    if (manager)
        manager->unregisterParameter(this);
}

void OTMidiRemotableParameter::setOTMidiManager(OTMidiRemoteManager* m)
{
    if (m == manager)
        return;
    if (manager)
        manager->unregisterParameter(this);
    manager = m;
    if (!manager)
        return;
    manager->registerParameter(this);
    // The new manager has no entry for this parameter yet, so passing the number as both old and
    // new just adds one.
    if (controllerNumber != -1)
        manager->midiParameterAssignmentChanged(this, controllerNumber, controllerNumber);
}

void OTMidiRemotableParameter::setRemoteCC(int controller)
{
    if (!manager || controller < -1 || controller >= OTMidiRemoteManager::kNumControllerLists)
        return;
    // The manager needs the old number to find the entry to remove, so the field is updated
    // afterwards.
    manager->midiParameterAssignmentChanged(this, controllerNumber, controller);
    controllerNumber = controller;
}

void OTMidiRemotableParameter::setLearn()
{
    if (manager)
        manager->setLearnTarget(this);
}

void OTMidiRemotableParameter::clear()
{
    // Must run before the reset below, since -1 names no list.
    if (manager)
        manager->removeAssignment(this, controllerNumber);
    controllerNumber = -1;
}

void OTMidiRemotableParameter::clearWithNoPropagation()
{
    controllerNumber = -1;
}

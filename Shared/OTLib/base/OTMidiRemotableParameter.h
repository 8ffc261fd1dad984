#pragma once
// A parameter that can be bound to a MIDI controller (0..127, or 128) through an
// OTMidiRemoteManager. Without a manager the binding operations do nothing.

#include "OTLib/base/OTParameter.h"

class OTMidiRemoteManager;

class OTMidiRemotableParameter : public OTParameter
{
public:
    // Attaches to the manager when one is given; unbound (controller -1).
    explicit OTMidiRemotableParameter(OTMidiRemoteManager* manager);
    ~OTMidiRemotableParameter() override;

    // Moves to another manager, taking the binding along.
    void setOTMidiManager(OTMidiRemoteManager* manager);
    OTMidiRemoteManager* getOTMidiManager() const { return manager; }
    // Binds to controller 0..128; -1 unbinds. Other numbers are ignored.
    void setRemoteCC(int controller);
    int getRemoteCC() const { return controllerNumber; }
    // Makes this parameter the one the manager's owner binds to the next controller it sees.
    void setLearn();
    // Unbinds, taking the parameter out of the manager's list.
    void clear();
    // Forgets the controller number without touching the manager's lists.
    void clearWithNoPropagation();

private:
    friend class OTMidiRemoteManager;

    OTMidiRemoteManager* manager;
    float rangeLow = 0.0f;
    float rangeHigh = 1.0f;
    int controllerNumber = -1;
};

#pragma once
// Keeps, per MIDI controller (0..127, and 128), the parameters bound to it, and the parameter
// waiting to learn a controller.
//
// The side that reads the lists (the MIDI/audio side) raises the processing flag while it
// reads and reads only while the busy flag is clear:
//     manager.setProcessing(true); if (!manager.isBusy()) { ...read... } setProcessing(false);
// A change raises the busy flag, then waits (1 ms at a time) until the processing flag is
// clear, unless the no-wait flag is set. The flags are sequentially consistent atomics, so
// one of the two sides always sees the other.

#include <atomic>
#include <vector>

class OTMidiRemotableParameter;

class OTMidiRemoteManager
{
public:
    static constexpr int kNumControllerLists = 129;

    OTMidiRemoteManager();
    OTMidiRemoteManager(const OTMidiRemoteManager&) = delete;
    OTMidiRemoteManager& operator=(const OTMidiRemoteManager&) = delete;
    // Parameters still attached are left without a manager.
    virtual ~OTMidiRemoteManager();

    // Called by a parameter attached to / detached from this manager. A detached parameter
    // leaves every list and stops being the learn target.
    virtual void registerParameter(OTMidiRemotableParameter* parameter);
    virtual void unregisterParameter(OTMidiRemotableParameter* parameter);

    // Takes the parameter out of list oldController (when it is there) and appends it to
    // list newController (-1: to none).
    void midiParameterAssignmentChanged(OTMidiRemotableParameter* parameter, int oldController,
                                        int newController);
    // Takes the parameter's first entry out of list controller.
    void removeAssignment(OTMidiRemotableParameter* parameter, int controller);

    void setLearnTarget(OTMidiRemotableParameter* parameter) { learnTarget = parameter; }
    OTMidiRemotableParameter* getLearnTarget() const { return learnTarget; }

    // The parameters bound to a controller (an empty list outside 0..128).
    const std::vector<OTMidiRemotableParameter*>& getParameters(int controller) const;

    void setProcessing(bool on) { processing = on; }
    bool isBusy() const { return busy; }
    void setNoWait(bool on) { noWait = on; }

private:
    void beginChange();
    void endChange() { busy = false; }

    std::vector<OTMidiRemotableParameter*> lists[kNumControllerLists];
    std::vector<OTMidiRemotableParameter*> attached;
    std::atomic<OTMidiRemotableParameter*> learnTarget{nullptr};
    std::atomic<bool> busy{false};
    std::atomic<bool> processing{false};
    std::atomic<bool> noWait{false};
};

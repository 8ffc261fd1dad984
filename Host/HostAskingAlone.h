#pragma once
// AskingAlone: one asking of a folder at a time among the effective user's runs.
//
// While alive, no other run of the user's asks folder (opened as inside) by the names it makes
// there (see refusalOfNewName in HostOutputFile.cpp): the probe's own name is one for every run, and two runs at once
// would each take up what the other left (one renaming it away as the other looks for it) or make
// a new one while the other has it under another name. Another user's file under that name is
// left alone, so that only the user's own runs meet there: the lock is a file of the user's own,
// named by the folder's device and inode, in a folder nobody else may enter, found by the user's
// id alone (see userLocksFolder), which no other user can hold, and which its holder removes as it
// lets go, or a stop that ends it (a run that then gets the lock on a name no longer there takes
// the name's new file). A wait is said, with the holder where /proc names it, so that a command
// held there is never silent; it ends only after kAskingWaitSeconds, said too, or at a stop the
// command takes itself (edit's, which saves and ends); other stops end the command as ever. The
// folder is then asked without the lock; where no lock can be had at all, that the user's runs
// are not kept apart is said once.

#include <signal.h>

#include <string>
#include <vector>

#include "corefoundation/CFUnfinishedFile.h"

namespace host {

class AskingAlone {
public:
    AskingAlone(int inside, const std::string& folder);
    ~AskingAlone();
    AskingAlone(const AskingAlone&) = delete;
    AskingAlone& operator=(const AskingAlone&) = delete;

private:
    // Takes the lock, or waits for it as the class says: the lock file last tried and not held,
    // or -1. The sleeps between two tries take the stops with the mask asleep, where given.
    int take(const std::string& folder, const sigset_t* asleep);
    // The lock files no longer waited for.
    static std::vector<std::string>& givenUp();
    // Whether the lock file open as file is still the one under its name.
    bool stillNamed(int file) const;

    int locks = -1;         // the folder of the user's locks
    std::string locksPath;  // and its path
    std::string name;       // the lock file's name there
    std::string path;       // and its path
    int descriptor = -1;    // the lock file, held
    CFUnfinishedFile unfinished;  // its removal by a stop
};

}  // namespace host

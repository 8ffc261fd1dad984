#pragma once
// Files a command is still making when SIGINT or SIGTERM stops it (an output's partial file, a
// state's temporary file) are removed on the way out. The handler only unlinks names prepared
// beforehand and then lets the signal's default action end the process, so that the exit
// status still names the signal.

#include <string>

namespace host {

// Installs the handler for SIGINT and SIGTERM; a signal ignored from the start (a command
// started in the background by a shell) stays ignored.
void removeUnfinishedFilesOnStop();

// One file the handler removes while armed. A few can be armed at once; a name too long to
// keep is not armed (the file then outlives a stop, as before).
class RemovedOnStop {
public:
    RemovedOnStop() = default;
    ~RemovedOnStop() { disarm(); }
    RemovedOnStop(const RemovedOnStop&) = delete;
    RemovedOnStop& operator=(const RemovedOnStop&) = delete;

    // The file at path, just created by this process.
    void arm(const std::string& path);
    // The file was renamed or removed: a stop leaves it alone.
    void disarm();

private:
    int slot = -1;
};

}  // namespace host

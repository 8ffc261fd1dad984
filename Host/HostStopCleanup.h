#pragma once
// Files a command is still making when a stop (any signal whose default action ends the
// process, SIGKILL aside: see CFHeldStops::stops) ends it (an output's partial file, the
// temporary file of any whole-file save) are removed on the way out, and the dialogs still open
// (an editor's boxes and file chooser) are ended. The handler only unlinks the names armed
// beforehand (see CFUnfinishedFile.h), closing an open one first, says on standard error each
// that the system keeps (a folder that deletes nothing), signals the dialogs and then lets the
// signal's default action end the process, so that the exit status still names the signal. A stop that comes
// while a file is written over in place, on any thread, waits until the file is whole (see
// CFHeldStops.h); a fault of the program's own instruction does not wait.

namespace host {

// Installs the handler for the stops; a signal ignored from the start (SIGINT of a command
// started in the background by a shell, SIGHUP under nohup) stays ignored, and one the command
// handles itself (edit's SIGINT and SIGTERM, which save the state) stays its own.
void removeUnfinishedFilesOnStop();
// The command the line saying a file a stop could not remove names ("render"); a text that lasts.
void nameStoppedCommand(const char* command);
// That name, null before one is given.
const char* stoppedCommand();
// A stop that the command takes itself and ends by in its own time (edit's SIGINT, SIGTERM and
// SIGHUP, which save the state): its handler notes it (async-signal-safe), so that a wait of the
// checks before the work ends at it, whether it came before the wait or during it.
void noteStopTaken();
bool stopTaken();

}  // namespace host

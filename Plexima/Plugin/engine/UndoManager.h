#pragma once
// UndoManager: the plug-in's command undo list, oldest first, with the number of commands that
// are done. The undo and redo buttons step through it; a new command after undos drops the
// undone ones. The manager owns its commands.

#include <cstddef>
#include <cstdint>
#include <vector>

class OTCommandBase;
class OTCommandPrepare;
struct OTPresetNames;
class OTUniClient;

class UndoManager
{
public:
    UndoManager() = default;
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void setOwner(OTCommandPrepare* prepare) { owner = prepare; }
    // Takes the command: drops the undone commands (newest first), lets the owner prepare it
    // and appends it. A null command is ignored.
    void addCommand(OTCommandBase* command);
    // Takes a command whose change is made already: as addCommand, but stamped with the names
    // the plug-in showed before the change, in place of asking the owner now.
    void addDoneCommand(OTCommandBase* command, const OTPresetNames& namesBefore);
    // The editor's undo and redo buttons: one step back or forward with the plug-in object;
    // false at the ends of the list. Each step also gives back the names the plug-in showed
    // for that state (a preset saved meanwhile names only the state it was saved from). The
    // caller redraws the editor.
    bool undo(OTUniClient* plugin);
    bool redo(OTUniClient* plugin);
    // Drops every command, done or undone: the history starts at the present setting, as for a
    // host that sets the instance up before the user first sees it.
    void clear();

    uint64_t getPosition() const { return position; }
    std::size_t getCount() const { return commands.size(); }
    OTCommandBase* getCommand(std::size_t index) const { return index < commands.size() ? commands[index] : nullptr; }

private:
    // Deletes the undone commands, newest first.
    void dropUndone();

    OTCommandPrepare* owner = nullptr;
    uint64_t position = 0;
    std::vector<OTCommandBase*> commands;
};

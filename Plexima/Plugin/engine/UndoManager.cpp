/*
 * Keeps one list of commands split by a position: entries before it are done, entries from it on
 * are undone. Adding a command cuts off the undone tail, appends and moves the position to the
 * end. Undo runs the entry just before the position and redo the one at it, then each moves the
 * position by one. Around that call they store the names shown for the state being left and show
 * those kept for the state reached.
 */
#include "engine/UndoManager.h"

#include "OTLib/plugin/OTCommandPrepare.h"
#include "UniClient/OTUniClient.h"
#include "engine/OTCommandBase.h"

UndoManager::~UndoManager()
{
    clear();
}

void UndoManager::clear()
{
    while (!commands.empty()) {
        delete commands.back();
        commands.pop_back();
    }
    position = 0;
}

void UndoManager::addCommand(OTCommandBase* command)
{
    if (!command)
        return;
    dropUndone();
    if (owner)
        owner->prepareCommand(command);
    commands.push_back(command);
    position = commands.size();
}

void UndoManager::addDoneCommand(OTCommandBase* command, const OTPresetNames& namesBefore)
{
    if (!command)
        return;
    dropUndone();
    command->namesBefore = namesBefore;
    command->hasNamesBefore = true;
    commands.push_back(command);
    position = commands.size();
}

void UndoManager::dropUndone()
{
    // With five commands and position 3, entries 4 and 3 are deleted; the position itself stays
    // valid.
    while (commands.size() > position) {
        delete commands.back();
        commands.pop_back();
    }
}

bool UndoManager::undo(OTUniClient* plugin)
{
    if (position == 0)
        return false;
    OTCommandBase* command = commands[position - 1];
    // Read before the command runs, while the plug-in still shows the state that a later redo
    // returns to.
    if (plugin) {
        command->namesAfter = plugin->presetNames();
        command->hasNamesAfter = true;
    }
    command->undo(plugin);
    if (plugin && command->hasNamesBefore)
        plugin->showPresetNames(command->namesBefore);
    command->needReInit();
    --position;
    return true;
}

bool UndoManager::redo(OTUniClient* plugin)
{
    if (position >= commands.size())
        return false;
    OTCommandBase* command = commands[position];
    if (plugin) {
        command->namesBefore = plugin->presetNames();
        command->hasNamesBefore = true;
    }
    command->redo(plugin);
    if (plugin && command->hasNamesAfter)
        plugin->showPresetNames(command->namesAfter);
    command->needReInit();
    ++position;
    return true;
}

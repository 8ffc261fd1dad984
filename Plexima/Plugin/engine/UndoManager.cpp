#include "engine/UndoManager.h"

#include "OTLib/plugin/OTCommandPrepare.h"
#include "engine/OTCommandBase.h"

UndoManager::~UndoManager()
{
    while (!commands.empty()) {
        delete commands.back();
        commands.pop_back();
    }
}

void UndoManager::addCommand(OTCommandBase* command)
{
    if (!command)
        return;
    while (commands.size() > position) {
        delete commands.back();
        commands.pop_back();
    }
    if (owner)
        owner->prepareCommand(command);
    commands.push_back(command);
    position = commands.size();
}

bool UndoManager::undo(OTUniClient* plugin)
{
    if (position == 0)
        return false;
    OTCommandBase* command = commands[position - 1];
    command->undo(plugin);
    command->needReInit();
    --position;
    return true;
}

bool UndoManager::redo(OTUniClient* plugin)
{
    if (position >= commands.size())
        return false;
    OTCommandBase* command = commands[position];
    command->redo(plugin);
    command->needReInit();
    ++position;
    return true;
}

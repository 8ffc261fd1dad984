#pragma once
// OTCommandBase: one undoable edit of the plug-in. The editor makes a command at each edit and
// hands it to the UndoManager, which steps back and forth through them; a command owns the
// snapshots it holds.

#include "engine/OTPresetNames.h"

class OTChunk;
class OTUniClient;

class OTCommandBase
{
public:
    virtual ~OTCommandBase() = default;
    virtual void undo(OTUniClient* plugin) = 0;
    virtual void redo(OTUniClient* plugin) = 0;
    // Whether the editor's pages must be rebuilt after undo or redo.
    virtual bool needReInit() { return false; }
    virtual const char* getName() const = 0;

    // The names shown before the command (from when it was made, or the last redo) and after
    // it (from its last undo); the history gives them back as it steps.
    OTPresetNames namesBefore;
    OTPresetNames namesAfter;
    bool hasNamesBefore = false;
    bool hasNamesAfter = false;

protected:
    // Rewinds a stored block and reads its header into the chunk's fields; true when it holds
    // data with one of the four header types a reader accepts.
    static bool rewindAndCheckHeader(OTChunk& chunk);
};

#pragma once
// OTUndoEntry: one step of the library's snapshot undo history: a storable object's before and
// after chunks, a parameter's or a float's before and after values, or the whole plug-in state
// before and after (plain or compressed).

#include "OTLib/base/OTCompressedData.h"

class OTChunk;
class OTChunkableClass;

class OTUndoEntry
{
public:
    // A whole-state entry.
    OTUndoEntry();
    // An object entry for object.
    explicit OTUndoEntry(OTChunkableClass* object);
    // A parameter entry for the parameter index.
    explicit OTUndoEntry(long parameterIndex);
    ~OTUndoEntry();
    OTUndoEntry(const OTUndoEntry&) = delete;
    OTUndoEntry& operator=(const OTUndoEntry&) = delete;

    bool isObjectEntry() const { return object != nullptr; }
    bool isValueEntry() const { return parameterIndex != -1; }

    OTChunk* undoChunk = nullptr;   // before snapshot (object or uncompressed whole state)
    OTChunk* redoChunk = nullptr;   // after snapshot, null until the first undo
    OTChunkableClass* object = nullptr;
    OTCompressedData undoData;      // compressed before state
    OTCompressedData redoData;      // compressed after state
    int parameterIndex = -1;
    float* valuePointer = nullptr;
    float undoValue = 0.0f;
    float redoValue = 0.0f;
};

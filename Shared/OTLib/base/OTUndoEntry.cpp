/*
 * Gives each new entry its own empty before chunk, so a snapshot can be written straight into it.
 * The destructor deletes both chunks, but not the object or the float the entry points to.
 */
#include "OTLib/base/OTUndoEntry.h"

#include "OTLib/base/OTChunk.h"

namespace {

// An empty measure-only memory chunk with the library's default header values.
OTChunk* emptyChunk()
{
    auto* chunk = new OTChunk();
    chunk->type = OTChunk::kTypeEmpty;
    chunk->tempo = 120.0f;
    chunk->sampleRate = 44100.0f;
    return chunk;
}

} // namespace

OTUndoEntry::OTUndoEntry() : undoChunk(emptyChunk()) {}

OTUndoEntry::OTUndoEntry(OTChunkableClass* objectIn) : undoChunk(emptyChunk()), object(objectIn) {}

OTUndoEntry::OTUndoEntry(long index) : undoChunk(emptyChunk()), parameterIndex(static_cast<int>(index)) {}

OTUndoEntry::~OTUndoEntry()
{
    delete undoChunk;
    delete redoChunk;
}

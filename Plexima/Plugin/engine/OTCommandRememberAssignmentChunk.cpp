/*
 * Swaps the MIDI assignment map between two stored blocks. The constructor fills the first; every
 * undo refills the second from the live map before loading the first, and redo loads the second.
 */
#include "engine/OTCommandRememberAssignmentChunk.h"

#include "UniClient/OTUniClient.h"

OTCommandRememberAssignmentChunk::OTCommandRememberAssignmentChunk(OTUniClient* plugin)
{
    if (plugin)
        store(before, plugin);
}

void OTCommandRememberAssignmentChunk::store(OTChunk& chunk, OTUniClient* plugin)
{
    chunk.measureOnly = true;
    chunk.position = 0;
    chunk.writeHeader(OTChunk::kTypePlain);
    plugin->exportMidiCCMap(chunk);
    const unsigned int total = chunk.position;
    chunk.measureOnly = false;
    if (!chunk.allocateBuffer(total)) {
        // On a failed allocation the block is left empty, which rewindAndCheckHeader rejects, so a
        // later apply changes nothing.
        chunk.setBuffer(nullptr, 0, false);
        return;
    }
    chunk.clearOverrun();
    chunk.position = total;  // the header's size word
    chunk.writeHeader(OTChunk::kTypePlain);
    plugin->exportMidiCCMap(chunk);
}

void OTCommandRememberAssignmentChunk::apply(OTChunk& chunk, OTUniClient* plugin)
{
    // The map block follows the header.
    if (rewindAndCheckHeader(chunk))
        plugin->importMidiCCMap(chunk);
}

void OTCommandRememberAssignmentChunk::undo(OTUniClient* plugin)
{
    if (!plugin)
        return;
    // Saved first, because loading overwrites the live map.
    store(after, plugin);
    apply(before, plugin);
}

void OTCommandRememberAssignmentChunk::redo(OTUniClient* plugin)
{
    if (plugin)
        apply(after, plugin);
}

/*
 * Undoes an effect change by saving and reloading state. The constructor snapshots the state
 * before the edit; undo snapshots the current state, then loads the earlier one, and redo loads
 * what the last undo saved, so redo needs an undo first.
 */
#include "engine/OTCommandRememberChunk.h"

#include "OTLib/base/OTLib.h"
#include "UniClient/OTUniClient.h"

OTCommandRememberChunk::OTCommandRememberChunk(int slotIn, OTUniClient* plugin) : slot(slotIn)
{
    for (OTDynamicWriteChunk* chunk : {&before, &after}) {
        chunk->type = OTChunk::kTypeEmpty;
        chunk->tempo = 120.0f;
        chunk->sampleRate = 44100.0f;
    }
    after.measureOnly = true;  // until the first undo fills it
    if (plugin)
        snapshot(before, plugin);
}

void OTCommandRememberChunk::snapshot(OTDynamicWriteChunk& chunk, OTUniClient* plugin)
{
    chunk.measureOnly = false;
    chunk.position = 0;
    chunk.clearOverrun();
    chunk.tempo = 120.0f;
    chunk.sampleRate = 44100.0f;
    // Placeholder for the total word count, which is known only once the body is written.
    chunk.addInt(0);
    chunk.addInt(OTLIB::getPresetVersion());
    chunk.addFloat(chunk.tempo);
    chunk.addFloat(chunk.sampleRate);
    chunk.addInt(static_cast<int>(OTChunk::kTypePlain));
    plugin->saveToChunk(chunk, slot, nullptr);
    chunk.setWord(0, chunk.position);
    (&chunk == &before ? beforeValid : afterValid) = !chunk.hasOverrun();
}

void OTCommandRememberChunk::restore(OTDynamicWriteChunk& chunk, OTUniClient* plugin)
{
    // A snapshot that did not fit in memory is not applied.
    if (&chunk == &before ? beforeValid : afterValid)
        plugin->load(chunk, slot, false, false, false);
    plugin->findPrgUpdateDisplay();
}

void OTCommandRememberChunk::undo(OTUniClient* plugin)
{
    if (!plugin)
        return;
    // Must precede the restore, which overwrites the state being captured.
    snapshot(after, plugin);
    restore(before, plugin);
}

void OTCommandRememberChunk::redo(OTUniClient* plugin)
{
    // measureOnly still set means no undo has filled the after snapshot.
    if (!plugin || after.measureOnly)
        return;
    restore(after, plugin);
}

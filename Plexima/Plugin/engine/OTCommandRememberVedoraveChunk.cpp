/*
 * Saves the Vedorave block when the command is made and again at each undo, then loads the block
 * for the side being stepped to.
 */
#include "engine/OTCommandRememberVedoraveChunk.h"

#include "UniClient/OTUniClient.h"

OTCommandRememberVedoraveChunk::OTCommandRememberVedoraveChunk(OTUniClient* plugin)
{
    if (plugin)
        plugin->saveVedorave(nullptr, &before);
}

void OTCommandRememberVedoraveChunk::apply(OTChunk& chunk, OTUniClient* plugin)
{
    if (rewindAndCheckHeader(chunk))
        plugin->loadVedorave(nullptr, &chunk);
}

void OTCommandRememberVedoraveChunk::undo(OTUniClient* plugin)
{
    if (!plugin)
        return;
    // Taken before apply replaces the live key frames.
    plugin->saveVedorave(nullptr, &after);
    apply(before, plugin);
}

void OTCommandRememberVedoraveChunk::redo(OTUniClient* plugin)
{
    if (plugin)
        apply(after, plugin);
}

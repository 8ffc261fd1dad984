/*
 * Readies a stored block for another read, so one snapshot can be applied again and again.
 */
#include "engine/OTCommandBase.h"

#include "OTLib/base/OTChunk.h"

bool OTCommandBase::rewindAndCheckHeader(OTChunk& chunk)
{
    if (!chunk.getBuffer() || chunk.getBufferWords() == 0)
        return false;
    chunk.position = 0;
    chunk.measureOnly = false;
    chunk.clearOverrun();
    return chunk.readHeader(true);
}

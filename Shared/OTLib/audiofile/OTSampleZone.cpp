/*
 * Stores a zone's untagged words and then its sample; read must keep the order of write, as only
 * position tells the values apart.
 */
#include "OTLib/audiofile/OTSampleZone.h"

#include "OTLib/base/OTChunk.h"

void OTSampleZone::write(OTChunk& chunk)
{
    chunk.addInt(lowKey);
    chunk.addInt(highKey);
    chunk.addInt(lowVelocity);
    chunk.addInt(highVelocity);
    chunk.addInt(rootKey);
    chunk.addInt(spare);
    chunk.addFloat(tune);
    sample.write(chunk);
}

int OTSampleZone::read(OTChunk& chunk, bool skip)
{
    int keys[6];
    for (int& value : keys)
        value = chunk.getInt();
    const float t = chunk.getFloat();
    // Skipping has still taken all seven words, so the chunk stands at the sample block.
    if (!skip) {
        lowKey = keys[0];
        highKey = keys[1];
        lowVelocity = keys[2];
        highVelocity = keys[3];
        rootKey = keys[4];
        spare = keys[5];
        tune = t;
    }
    return sample.read(chunk, skip);
}

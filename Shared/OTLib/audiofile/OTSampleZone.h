#pragma once
// OTSampleZone: one zone of a rompler: a rectangle of keys and velocities, the key at which
// its sample plays at its own pitch, a tuning value and the sample itself.

#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTChunkableClass.h"

class OTSampleZone : public OTAligned, public OTChunkableClass
{
public:
    OTSampleZone() = default;
    ~OTSampleZone() override = default;

    // Seven words (keys, velocities, root key, spare, tune), then the sample block; the result
    // is the sample block's.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    OTSampleData sample;
    int lowKey = 0;
    int highKey = 0;
    int lowVelocity = 0;
    int highVelocity = 127;
    int rootKey = 0;
    int spare = 0;  // kept with the zone, not interpreted
    float tune = 0.0f;
    bool selected = false;
};

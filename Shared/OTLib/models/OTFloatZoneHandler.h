#pragma once
// A zone handler that mirrors its zones into flat float tables: the low and high key of each
// zone by list position, and for every MIDI key the 1-based number of the zone covering it, so
// a reader takes plain values with single table reads. Its zones rebuild the tables whenever
// their range changes.

#include "OTLib/models/OTZoneHandler.h"

class OTFloatZoneHandler;

class OTFloatZone : public OTZone
{
public:
    explicit OTFloatZone(OTFloatZoneHandler* owner) : owner(owner) {}

    void setHiLoKey(int low, int high) override;
    void setHi(int high) override;
    void setLo(int low) override;

    OTFloatZoneHandler* owner;
};

class OTFloatZoneHandler : public OTZoneHandler
{
public:
    static constexpr int kKeys = 128;

    OTFloatZoneHandler(OTSystemInfo* sys, unsigned long layer, bool isClone);

    bool addZone(OTZone* zone) override;
    void remZone(OTZone* zone) override;
    void clearZones(bool deferred) override;
    OTZone* createZone(int type) override;
    int getViewOffset(int position) const override { return viewZone == position ? 1 : 0; }
    int getStateOffset() const override { return stateOffset < 0 ? 0 : stateOffset; }
    void setStateOffset(int offset) override { stateOffset = offset; }
    // The 1-based number of the zone covering the key, 0 for none or a key above 127.
    unsigned long getZoneIdxForKey(unsigned long key) const override
    {
        return key < kKeys ? static_cast<unsigned long>(keyZoneTable[key]) : 0;
    }

    // Rebuilds the tables from the zone list (marked zones included). Keys are clamped to
    // 0 .. 127 and at most 128 zones are mirrored.
    void update();

    float loTable[kKeys] = {};
    float hiTable[kKeys] = {};
    float keyZoneTable[kKeys] = {};
    float zoneCount = 0.0f;
    int viewZone = -1;
    int stateOffset = 0;
};

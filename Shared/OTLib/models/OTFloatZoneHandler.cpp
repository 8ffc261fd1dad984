/*
 * Keeps flat lookup tables in step with the zone list. The list and key range changes overridden
 * here go through the base class first, then update rebuilds from the new state, which zones reach
 * through owner.
 */
#include "OTLib/models/OTFloatZoneHandler.h"

#include <algorithm>

void OTFloatZone::setHiLoKey(int low, int high)
{
    OTZone::setHiLoKey(low, high);
    owner->update();
}

void OTFloatZone::setHi(int high)
{
    OTZone::setHi(high);
    owner->update();
}

void OTFloatZone::setLo(int low)
{
    OTZone::setLo(low);
    owner->update();
}

OTFloatZoneHandler::OTFloatZoneHandler(OTSystemInfo* sys, unsigned long layer, bool isClone)
    : OTZoneHandler(sys, layer, isClone)
{
}

bool OTFloatZoneHandler::addZone(OTZone* zone)
{
    const bool added = OTZoneHandler::addZone(zone);
    update();
    return added;
}

void OTFloatZoneHandler::remZone(OTZone* zone)
{
    OTZoneHandler::remZone(zone);
    update();
}

void OTFloatZoneHandler::clearZones(bool deferred)
{
    OTZoneHandler::clearZones(deferred);
    update();
}

OTZone* OTFloatZoneHandler::createZone(int type)
{
    return new OTFloatZone(this);
}

void OTFloatZoneHandler::update()
{
    // Keys that lost their zone must read 0 again. loTable and hiTable are not cleared, so only
    // their first zoneCount entries are current.
    std::fill(std::begin(keyZoneTable), std::end(keyZoneTable), 0.0f);
    const std::size_t mirrored = std::min<std::size_t>(zones.size(), kKeys);
    for (std::size_t i = 0; i < mirrored; ++i)
    {
        const OTZone* zone = zones[i];
        loTable[i] = static_cast<float>(zone->lowKey);
        hiTable[i] = static_cast<float>(zone->highKey);
        const int low = std::clamp(zone->lowKey, 0, kKeys - 1);
        const int high = std::clamp(zone->highKey, 0, kKeys - 1);
        // Without this test a zone of 130 to 140 would clamp onto key 127. Later zones overwrite
        // earlier ones: after 0 to 60 and 50 to 70, key 55 reads 2.
        if (zone->lowKey <= zone->highKey && zone->highKey >= 0 && zone->lowKey < kKeys)
            std::fill(keyZoneTable + low, keyZoneTable + high + 1, static_cast<float>(i + 1));
    }
    zoneCount = static_cast<float>(mirrored);
}

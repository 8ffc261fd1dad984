/*
 * Turns changes of a zone's keys into listener calls and moves its range to and from a chunk. The
 * setters store first and then walk the listener list within the same call, so a listener already
 * finds the new range in the zone it is handed.
 */
#include "OTLib/models/OTZone.h"

#include <algorithm>

#include "OTLib/base/OTChunk.h"

void OTZoneInformer::addZoneListener(OTZoneListener* listener)
{
    listeners.push_back(listener);
}

void OTZoneInformer::removeZoneListener(OTZoneListener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

bool OTZoneInformer::hasZoneListener(const OTZoneListener* listener) const
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

int OTZone::read(OTChunk& chunk, bool skip)
{
    if (chunk.getInt() != kElementVersion)
        return 4;
    const int low = chunk.getInt();
    const int high = chunk.getInt();
    if (skip)
        return 1;
    // Starting from the full range keeps low from passing high when setLo notifies: for stored
    // keys 60 and 72, listeners see 60-127 first, then 60-72.
    lowKey = 0;
    highKey = 127;
    setLo(low);
    setHi(high);
    return 1;
}

void OTZone::write(OTChunk& chunk)
{
    chunk.addInt(kElementVersion);
    chunk.addInt(lowKey);
    chunk.addInt(highKey);
}

void OTZone::setHiLoKey(int low, int high)
{
    lowKey = low;
    highKey = high;
    tellListeners();
}

void OTZone::setHi(int high)
{
    highKey = high;
    tellListeners();
}

void OTZone::setLo(int low)
{
    lowKey = low;
    tellListeners();
}

void OTZone::tellListeners()
{
    for (OTZoneListener* listener : listeners)
        listener->zoneChanged(this);
}

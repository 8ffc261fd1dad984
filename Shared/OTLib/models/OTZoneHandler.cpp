/*
 * Keeps a sorted list of owned zones that one side edits while another reads it, using two flags:
 * busy is raised by the editing code, audioLock by the reader. An edit raises busy, waits for
 * audioLock to clear, changes the list and lowers busy. A zone that cannot go yet is marked, which
 * hides it from lookups, and queued in removeList until tryCleanUp deletes it. Copying,
 * randomizing and restoring all build on clearZones followed by addZone.
 */
#include "OTLib/models/OTZoneHandler.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

// Words of one stored zone: type, element version, low key, high key.
constexpr unsigned long long kZoneWords = 4;

float nextRandom()
{
    return OTLIB::getRandValue(0);
}

}  // namespace

// Every handler, clones included, joins the instance list that instanceInit walks. Only a
// non-clone with a context registers there, and the flag lets the destructor undo exactly that.
OTZoneHandler::OTZoneHandler(OTSystemInfo* context, unsigned long layer, bool clone)
    : isClone(clone), registered(context != nullptr && !clone)
{
    sys = context;
    initLayer = layer;
    zoneHandlerInstanceList.push_back(this);
    if (registered)
        sys->addInitInterface(this);
}

OTZoneHandler::~OTZoneHandler()
{
    const auto self = std::find(zoneHandlerInstanceList.begin(), zoneHandlerInstanceList.end(), this);
    if (self != zoneHandlerInstanceList.end())
        zoneHandlerInstanceList.erase(self);
    // A paste after this handler is gone must not read it.
    if (copyHandler == this)
        copyHandler = nullptr;
    while (!zones.empty())
    {
        OTZone* zone = zones.front();
        zones.erase(zones.begin());
        deleteZone(zone);
    }
    removeList.clear();
    if (registered)
        sys->removeInitInterface(this);
}

bool OTZoneHandler::contains(const std::vector<OTZone*>& list, const OTZone* zone)
{
    return std::find(list.begin(), list.end(), zone) != list.end();
}

void OTZoneHandler::eraseFrom(std::vector<OTZone*>& list, const OTZone* zone)
{
    const auto it = std::find(list.begin(), list.end(), zone);
    if (it != list.end())
        list.erase(it);
}

OTZone* OTZoneHandler::createZone(int type)
{
    return new OTZone();
}

void OTZoneHandler::deleteZone(OTZone* zone)
{
    delete zone;
}

// Returns at once when the lock is clear, otherwise sleeps in 1 ms steps and tests again after the
// last one. On false the caller must leave the list unchanged and lower busy itself.
bool OTZoneHandler::checkAudioLock() const
{
    if (audioLock.load() == 0)
        return true;
    for (int tries = 0; tries < kAudioLockTries && audioLock.load() != 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (audioLock.load() != 0)
    {
        OTMSGBOX("Can't delete Zone. Reduce CPU Usage and try again.");
        return false;
    }
    return true;
}

bool OTZoneHandler::addZone(OTZone* zone)
{
    if (zone == nullptr)
        return false;
    // The first strictly larger low key marks the place, so equal keys keep their order of
    // arrival: adding low key 20 to 10, 20, 30 gives index 2. keyToZone and getPossibleRange
    // depend on this order.
    auto at = std::find_if(zones.begin(), zones.end(),
                           [zone](const OTZone* z) { return z->lowKey > zone->lowKey; });
    const auto index = at - zones.begin();
    // Raised before the wait, so getZones already hands out the empty list while this call sleeps.
    busy.store(1);
    if (!checkAudioLock())
    {
        busy.store(0);
        return false;
    }
    zones.insert(zones.begin() + index, zone);
    busy.store(0);
    return true;
}

void OTZoneHandler::remZone(OTZone* zone)
{
    if (zone == nullptr || !contains(zones, zone))
        return;
    // Marked before any test, so lookups stop returning the zone even if its deletion has to wait.
    zone->markedForRemoval.store(1);
    if (zone->inUse.load() != 0)
    {
        if (!contains(removeList, zone))
            removeList.push_back(zone);
        return;
    }
    busy.store(1);
    if (!checkAudioLock())
    {
        if (!contains(removeList, zone))
            removeList.push_back(zone);
        busy.store(0);
        return;
    }
    // The zone must leave both lists before it is deleted, or a later walk would follow a dangling
    // pointer.
    eraseFrom(zones, zone);
    eraseFrom(removeList, zone);
    deleteZone(zone);
    busy.store(0);
}

void OTZoneHandler::clearZones(bool deferred)
{
    if (deferred)
    {
        for (OTZone* zone : zones)
        {
            zone->markedForRemoval.store(1);
            if (!contains(removeList, zone))
                removeList.push_back(zone);
        }
        return;
    }
    std::size_t i = 0;
    while (i < zones.size())
    {
        OTZone* zone = zones[i];
        zone->markedForRemoval.store(1);
        if (zone->inUse.load() != 0)
        {
            if (!contains(removeList, zone))
                removeList.push_back(zone);
            ++i;
            continue;
        }
        busy.store(1);
        if (checkAudioLock())
        {
            eraseFrom(removeList, zone);
            zones.erase(zones.begin() + static_cast<long>(i));
            deleteZone(zone);
            // Each deletion restarts the scan, giving zones passed over earlier another chance.
            // The loop still ends, because every restart leaves one zone fewer.
            i = 0;
        }
        else
        {
            busy.store(0);
            ++i;
        }
    }
    busy.store(0);
}

// False means no attempt was made: the lock is held, nothing is queued or an edit is running. True
// means the queue was looked at, not that it is empty; a zone still in use ends the pass early.
bool OTZoneHandler::tryCleanUp()
{
    if (audioLock.load() != 0 || removeList.empty() || busy.load() != 0)
        return false;
    std::size_t i = 0;
    while (i < removeList.size())
    {
        OTZone* zone = removeList[i];
        if (zone->inUse.load() != 0)
            return true;
        busy.store(1);
        if (!checkAudioLock() || !contains(zones, zone))
        {
            busy.store(0);
            ++i;
            continue;
        }
        eraseFrom(zones, zone);
        removeList.erase(removeList.begin() + static_cast<long>(i));
        deleteZone(zone);
        busy.store(0);
        if (removeList.empty())
            return true;
        i = 0;
    }
    busy.store(0);
    return true;
}

// With overlapping zones the first in list order wins: for 10-30 and 20-40, key 25 gives 10-30.
OTZone* OTZoneHandler::keyToZone(int key) const
{
    for (OTZone* zone : zones)
        if (zone->markedForRemoval.load() == 0 && zone->lowKey <= key && key <= zone->highKey)
            return zone;
    return nullptr;
}

// The index counts unmarked zones only, so it can differ from the position in the zones vector.
OTZone* OTZoneHandler::IndexToZone(unsigned long index) const
{
    unsigned long visible = 0;
    for (OTZone* zone : zones)
    {
        if (zone->markedForRemoval.load() != 0)
            continue;
        if (visible == index)
            return zone;
        ++visible;
    }
    return nullptr;
}

long OTZoneHandler::zoneToIndex(OTZone* zone) const
{
    if (zone == nullptr || busy.load() != 0)
        return -1;
    long visible = 0;
    for (OTZone* z : zones)
    {
        if (z == zone)
            return visible;
        if (z->markedForRemoval.load() == 0)
            ++visible;
    }
    return -1;
}

std::vector<OTZone*>* OTZoneHandler::getZones()
{
    // The caller gets a pointer to the live list, not a copy, so its contents follow later edits.
    return busy.load() != 0 ? &busyZones : &zones;
}

// Finds how far up a new zone starting at key could reach. With zones 10-20 and 40-50, key 30
// gives true and 39, key 15 gives false, and key 60 gives true and 127. The early return on a
// higher low key relies on the sort order.
bool OTZoneHandler::getPossibleRange(int key, int& highest) const
{
    highest = 127;
    for (const OTZone* zone : zones)
    {
        if (zone->lowKey > key)
        {
            highest = zone->lowKey - 1;
            return true;
        }
        if (zone->lowKey <= key && key <= zone->highKey)
            return false;
    }
    return true;
}

void OTZoneHandler::consolidate(int low, int high)
{
    for (OTZone* zone : zones)
    {
        if (zone->lowKey < low)
            zone->setLo(low);
        // The upper bound is exclusive: with high 64, a zone ending at 64 or above is cut to 63.
        if (zone->highKey >= high)
            zone->setHi(high - 1);
    }
}

void OTZoneHandler::instanceInit(unsigned long layer)
{
    if (sys == nullptr)
        return;
    // Clearing a handler never creates or destroys handlers, so the list stays as it is.
    for (OTZoneHandler* handler : zoneHandlerInstanceList)
        if (handler->initLayer == layer && handler->sys != nullptr &&
            handler->sys->instanceNumber == sys->instanceNumber)
            handler->clearZones(false);
}

void OTZoneHandler::copy()
{
    // Only the pointer is kept, so a paste takes the zones as they are at that moment.
    copyHandler = this;
}

void OTZoneHandler::paste()
{
    copyFrom(copyHandler);
}

void OTZoneHandler::copyFrom(OTZoneHandler* source)
{
    // Pasting a handler into itself would first clear the zones it copies.
    if (source == nullptr || source == this)
        return;
    clearZones(false);
    for (unsigned long i = 0;; ++i)
    {
        const OTZone* from = source->IndexToZone(i);
        if (from == nullptr)
            break;
        // Creating by type lets a derived handler supply its own zone class; beyond the type, only
        // the key range is carried over.
        OTZone* zone = createZone(from->getType());
        zone->setHiLoKey(from->lowKey, from->highKey);
        if (!addZone(zone))
            deleteZone(zone);
    }
}

// Walks the keys with a running probability p: a draw below the threshold starts a zone or extends
// the one ending at the previous key, and a miss lowers p. Extending multiplies p by 0.9, so long
// zones become less likely.
void OTZoneHandler::randomize(unsigned long keys)
{
    clearZones(false);
    const float first = nextRandom();
    const int n = static_cast<int>(static_cast<std::uint32_t>(keys));
    if (n <= 0)
        return;
    // With 21 keys and a first draw of 0.5, base is 0.05. The first zone then sets p to 6 * 0.05 +
    // 0.7 = 1.0 and shrinks base to 0.0465, so the second sets p to about 0.54.
    float base = 2.1f / static_cast<float>(n) * first;
    float p = base;
    int last = -1;
    bool anyZone = false;
    for (int k = 0; k < n; ++k)
    {
        const float r = nextRandom();
        // Every fourth key, counted from 0, has half the chance to start or extend a zone.
        const float threshold = (k % 4 == 0) ? p * 0.5f : p;
        if (r >= threshold)
        {
            p = (last < 0) ? base : p * 0.75f;
            continue;
        }
        OTZone* growing = (last >= 0 && k == last + 1) ? keyToZone(last) : nullptr;
        if (growing != nullptr)
        {
            growing->setHi(k);
            p *= 0.9f;
            last = k;
            continue;
        }
        OTZone* zone = createZone(0);
        zone->setHiLoKey(k, k);
        if (!addZone(zone))
        {
            // The refused zone is gone, so the next key cannot grow it.
            deleteZone(zone);
            last = -1;
            continue;
        }
        p = anyZone ? 3.0f * base + 0.4f : 6.0f * base + 0.7f;
        anyZone = true;
        base *= 0.93f;
        last = k;
    }
}

int OTZoneHandler::read(OTChunk& chunk, bool skip)
{
    const int version = chunk.getInt();
    // The magic word is read only for versions above 0; a block of version 0 goes straight on to
    // its count.
    if (version > 0 && chunk.getInt() != kMagic)
        return 3;
    const int count = chunk.getInt();
    if (count <= 0)
        return 1;
    // A count the chunk cannot hold is a corrupt block: nothing is created for it.
    if (static_cast<unsigned long long>(count) * kZoneWords > chunk.wordsRemaining())
        return 3;
    for (int i = 0; i < count; ++i)
    {
        // A zone is built even when skipping, because its own read moves the chunk past its data.
        // A failure midway leaves the zones added before it in place.
        OTZone* zone = createZone(chunk.getInt());
        if (zone->read(chunk, skip) != 1)
        {
            deleteZone(zone);
            return 3;
        }
        if (skip)
            deleteZone(zone);
        else if (!addZone(zone))
            deleteZone(zone);
    }
    return 1;
}

void OTZoneHandler::write(OTChunk& chunk)
{
    chunk.addInt(kBlockVersion);
    chunk.addInt(kMagic);
    // read uses this count to find the end of the block, so it must equal the number of zones
    // written below.
    chunk.addInt(static_cast<int>(zones.size()));
    for (OTZone* zone : zones)
    {
        chunk.addInt(zone->getType());
        zone->write(chunk);
    }
}

int OTZoneHandler::Snapshot::read(OTChunk& chunk, bool skip)
{
    if (skip)
        return handler.read(chunk, true);
    // A dry pass first, so a block that does not read back whole changes nothing.
    const unsigned int start = chunk.position;
    const int status = handler.read(chunk, true);
    if (status != 1)
        return status;
    // The dry pass moved the position past the block, so it is rewound for the real read. Clearing
    // comes first because read adds to the zones present.
    chunk.position = start;
    handler.clearZones(false);
    return handler.read(chunk, false);
}

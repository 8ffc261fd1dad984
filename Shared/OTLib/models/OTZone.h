#pragma once
// A zone: a range of MIDI keys (low and high key, both included) kept by a zone handler, with
// the listeners told when its range changes and the two flags the handler's deferred removal
// works with.

#include <atomic>
#include <cstdint>
#include <vector>

#include "OTLib/base/OTChunkableClass.h"

class OTZone;

class OTZoneListener
{
public:
    virtual ~OTZoneListener() = default;
    // Called after the zone's range changed.
    virtual void zoneChanged(OTZone* zone) = 0;
};

// An ordered list of listeners, not owned; a listener may stand in it twice.
class OTZoneInformer
{
public:
    virtual ~OTZoneInformer() = default;
    virtual void addZoneListener(OTZoneListener* listener);
    // Removes the first entry equal to the listener.
    virtual void removeZoneListener(OTZoneListener* listener);
    virtual bool hasZoneListener(const OTZoneListener* listener) const;

protected:
    std::vector<OTZoneListener*> listeners;
};

class OTZone : public OTChunkableClass, public OTZoneInformer
{
public:
    static constexpr int kElementVersion = 0;

    OTZone() = default;
    OTZone(const OTZone&) = delete;
    OTZone& operator=(const OTZone&) = delete;

    // The zone element: version 0, low key, high key. 4 for another element version.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    // Store the key or keys, then tell every listener in order. No check of order or bounds.
    virtual void setHiLoKey(int low, int high);
    virtual void setHi(int high);
    virtual void setLo(int low);
    virtual int getType() const { return 0; }
    virtual void setType(int type, bool update) {}

    int lowKey = 0;
    int highKey = 0;
    // Set by the zones' user (the audio side) while the zone must not be deleted.
    std::atomic<std::uint8_t> inUse{0};
    // Set once a removal was asked for; lookups skip the zone.
    std::atomic<std::uint8_t> markedForRemoval{0};

protected:
    void tellListeners();
};

#pragma once
// An ordered set of key zones for an instrument. The editor side adds, moves and removes
// zones while the audio side reads them: a removal that could disturb the audio side (the zone
// is in use, or the audio lock is held) only marks and queues the zone, and a later clean-up
// deletes it. Stores itself as a chunk block; copy and paste go through the handler last
// copied.

#include <atomic>
#include <cstdint>
#include <vector>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTInitInterface.h"
#include "OTLib/models/OTZone.h"
#include "OTLib/models/OTZoneHandlerInterface.h"

class OTZoneHandler : public OTChunkableClass, public OTZoneHandlerInterface, public OTInitInterface
{
public:
    static constexpr int kBlockVersion = 1;
    static constexpr int kMagic = 520860;  // 0x0007F29C
    // Waits of 1 ms for the audio side before a structural change is given up.
    static constexpr int kAudioLockTries = 1000;

    // sys: timing context (may be null); layer: the init layer; isClone keeps the handler out
    // of the context's list of editable models.
    OTZoneHandler(OTSystemInfo* sys, unsigned long layer, bool isClone);
    ~OTZoneHandler() override;
    OTZoneHandler(const OTZoneHandler&) = delete;
    OTZoneHandler& operator=(const OTZoneHandler&) = delete;

    // The zone block. Zones read are added to those present. 3 for a wrong magic, a failed
    // zone or a count the chunk cannot hold.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    void doFullInit() override { clearZones(false); }
    void doDimensionalInit() override {}
    // What the zone view hands to the undo manager: the same block, but restoring a snapshot
    // must give back the list as it was, where reading a block adds to the zones present.
    OTChunkableClass* getChunkInterface() override { return &snapshot; }
    // Inserts in low-key order (after zones of the same low key); false when the audio lock
    // did not clear, and the zone stays with the caller.
    bool addZone(OTZone* zone) override;
    // Removes a zone of this handler now, or marks and queues it.
    void remZone(OTZone* zone) override;
    // deferred: mark and queue every zone; else delete what the audio side allows now.
    void clearZones(bool deferred) override;
    void deleteZone(OTZone* zone) override;
    // Every low key below low becomes low, every high key of high or more becomes high - 1.
    virtual void consolidate(int low, int high);
    OTZone* createZone(int type) override;
    const char* getTypeString(int type) override { return "empty"; }
    OTZone* keyToZone(int key) const override;
    std::vector<OTZone*>* getZones() override;
    bool getPossibleRange(int key, int& highest) const override;
    // Deletes queued zones that are no longer in use; the zone view calls it when idle.
    bool tryCleanUp() override;
    // True when the audio lock is clear, waiting up to kAudioLockTries ms for it.
    bool checkAudioLock() const override;
    bool isAudioLocked() const override { return audioLock.load() != 0; }
    unsigned long getNumZones() const override { return static_cast<unsigned long>(zones.size()); }
    void setAudioLock(bool locked) override { audioLock.store(locked ? 1 : 0); }
    void keyClicked(int key) override {}
    int getViewOffset(int position) const override { return 0; }
    int getStateOffset() const override { return 0; }
    OTZone* IndexToZone(unsigned long index) const override;
    long zoneToIndex(OTZone* zone) const override;
    // Clears the zones of every handler of this plug-in instance with the given init layer.
    virtual void instanceInit(unsigned long layer);
    void copy() override;
    void paste() override;
    void randomize(unsigned long keys) override;
    // Replaces the zones by copies of the source's visible zones.
    void copyFrom(OTZoneHandler* source);

    bool isClone;
    std::vector<OTZone*> zones;       // owned, sorted by low key
    std::vector<OTZone*> removeList;  // marked zones waiting to be deleted (also in zones)
    std::vector<OTZone*> busyZones;   // what getZones hands out while busy; stays empty
    std::atomic<std::uint8_t> audioLock{0};  // held by the audio side while it reads the zones
    std::atomic<std::uint8_t> busy{0};       // held while the handler changes zones

private:
    class Snapshot : public OTChunkableClass
    {
    public:
        explicit Snapshot(OTZoneHandler& owner) : handler(owner) {}
        // Replaces the zones; a block that does not read back leaves them as they were.
        int read(OTChunk& chunk, bool skip) override;
        void write(OTChunk& chunk) override { handler.write(chunk); }

    private:
        OTZoneHandler& handler;
    };

    Snapshot snapshot{*this};
    bool registered;
    static bool contains(const std::vector<OTZone*>& list, const OTZone* zone);
    static void eraseFrom(std::vector<OTZone*>& list, const OTZone* zone);
};

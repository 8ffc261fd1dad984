#pragma once
// The interface through which the zone views reach a zone handler.

#include <atomic>
#include <cstdint>
#include <vector>

class OTChunk;
class OTChunkableClass;
class OTSystemInfo;
class OTZone;

class OTZoneHandlerInterface
{
public:
    virtual ~OTZoneHandlerInterface() = default;
    virtual OTChunkableClass* getChunkInterface() = 0;
    virtual bool addZone(OTZone* zone) = 0;
    virtual void remZone(OTZone* zone) = 0;
    virtual void clearZones(bool deferred) = 0;
    virtual void deleteZone(OTZone* zone) = 0;
    virtual int read(OTChunk& chunk, bool skip) = 0;
    virtual void write(OTChunk& chunk) = 0;
    virtual OTZone* createZone(int type) = 0;
    virtual const char* getTypeString(int type) = 0;
    virtual OTZone* keyToZone(int key) const = 0;
    virtual std::vector<OTZone*>* getZones() = 0;
    virtual bool getPossibleRange(int key, int& highest) const = 0;
    virtual bool tryCleanUp() = 0;
    virtual bool checkAudioLock() const = 0;
    virtual bool isAudioLocked() const = 0;
    virtual unsigned long getNumZones() const = 0;
    virtual void setAudioLock(bool locked) = 0;
    virtual void keyClicked(int key) = 0;
    virtual int getViewOffset(int position) const = 0;
    virtual int getStateOffset() const = 0;
    virtual void setStateOffset(int offset) {}
    virtual OTZone* IndexToZone(unsigned long index) const = 0;
    virtual long zoneToIndex(OTZone* zone) const = 0;
    // The 1-based number of the zone covering the key; all ones when the handler keeps none.
    virtual unsigned long getZoneIdxForKey(unsigned long key) const { return static_cast<unsigned long>(-1); }
    virtual int getRedrawIdent() const { return 0; }
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void randomize(unsigned long keys) = 0;
    virtual void setMax(unsigned long max) {}
    virtual void copyDimensional(unsigned long first, unsigned long end) {}
    virtual void pasteDimensional(unsigned long first, unsigned long end) {}
    virtual void doDimensionalCopy(unsigned long first, unsigned long end) {}
    virtual void doDimensionalPaste(unsigned long first, unsigned long end) {}

    // Set by whoever changes the zones behind a view's back; the zone view redraws and clears it.
    std::atomic<std::uint8_t> redrawFlag{0};
    OTSystemInfo* sys = nullptr;  // may be null
};

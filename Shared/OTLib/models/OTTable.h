#pragma once
// A one-dimensional table of float values: a row of entries with a value range, a default, a
// length in entries, beats or bars, loop points and a word of option flags. The model behind
// the table editor views (which read its fields directly) and a resizable buffer for older
// effects. While a whole-table operation rebuilds the values its busy bit keeps other callers
// off: their reads give 0 and their writes are refused.

#include <atomic>
#include <cstdint>
#include <thread>

#include "OTLib/base/OTChunkableClass.h"

class OTSystemInfo;

enum OTTableCopyMode
{
    kOTTableCopyRebuild = 0,  // rebuild from the default value
    kOTTableCopyKeep = 1,     // keep the old entries
    kOTTableCopyStretch = 2,  // stretch the old entries over the new length
};

// 0 below 0, 1 above 1, else the value.
float clip01(float value);

class OTTable : public OTChunkableClass
{
public:
    static constexpr std::uint32_t kBusy = 0x1;
    static constexpr std::uint32_t kViewLock = 0x2;
    static constexpr std::uint32_t kInterpolate = 0x8;
    static constexpr std::uint32_t kNoRepeats = 0x1000;
    static constexpr std::uint32_t kIntegerMode = 0x8000;
    static constexpr std::uint32_t kRegisterMemory = 0x80000;
    static constexpr std::uint32_t kConstructionFlags = 0x60188;
    static constexpr int kMagic = static_cast<int>(0xFFCB4286);
    static constexpr int kVersion = 1;
    // The default value that makes a counting table.
    static constexpr float kCountingDefault = -0.33f;

    OTTable(OTSystemInfo& sys, unsigned long size);
    ~OTTable() override;
    OTTable(const OTTable&) = delete;
    OTTable& operator=(const OTTable&) = delete;

    // The table block (current form, or the older one without magic and version). Always 1; a
    // size the chunk cannot hold leaves the table unchanged.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;
    void readMorphChunk(OTMorphChunk& morph) override;
    void writeMorphChunk(OTChunk& chunk, OTMorphChunk& morph) override;

    virtual void setSize(unsigned long n, OTTableCopyMode mode);
    // Length in beats; the entry count follows from the tempo and the control rate.
    virtual void setBeats(float beats, OTTableCopyMode mode);
    virtual void setBars(float bars, OTTableCopyMode mode);
    virtual void upShift(unsigned long from, unsigned long to);
    virtual void downShift(unsigned long from, unsigned long to);
    virtual void defaultize();
    virtual void setTouched() {}
    virtual float getValue(float position);
    virtual float getValue(unsigned long index);
    virtual float getValue() const;
    virtual void setValue(unsigned long index, float value);
    virtual void setValue(float value);
    virtual void setValueFloat(float value);
    virtual void setValueInteger(float value);
    virtual float getValueRelative(float position) const;
    virtual float getValueRelative(unsigned long index) const;
    virtual void setValueRelative(unsigned long index, float share);
    virtual void setValueRelative(float position, float share);
    virtual void setIntegerMode(bool on);
    virtual unsigned long getYChange() { return 0; }
    // Remembers this table as the clipboard; paste copies its values as they are then.
    virtual void copy();
    virtual void paste();

    void setLoopS(float position);
    void setLoopE(float position);
    void normalize();
    void outofrangefix();
    void checkForRepeat();
    void middlefilter(unsigned long from, unsigned long to);
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    void mutate();
    void randomize();
    void dealloc();

    OTSystemInfo* sys;
    std::atomic<std::uint32_t> flags{0};
    float readPosition = 0.0f;
    float writePosition = 0.0f;
    std::int32_t loopBarHeight = 10;  // pixels of the loop bar the editor view reserves (bit 7)
    std::int32_t minLoopLength = 1;   // entries
    float* values = nullptr;          // size + 1 entries; the last repeats entry 0
    std::uint64_t size = 0;
    float beats = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float density = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;

protected:
    // True when another thread's whole-table operation holds the busy bit.
    bool refused() const
    {
        return (flags.load(std::memory_order_acquire) & kBusy) != 0 &&
               busyOwner.load(std::memory_order_acquire) != std::this_thread::get_id();
    }
    void holdBusy();
    void releaseBusy();
    // Waits, 1 ms per try, while the editor view holds the table.
    void waitForViewLock() const;
    float relative(float value) const;
    float absolute(float share) const;
    // The counting limit of a counting table: 0 for none.
    float countLimit() const;
    void writeEntry(unsigned long index, float value);
    // Every entry, the wrap entry included, into min .. max (not-a-number becomes min).
    void limitEntries();

private:
    std::atomic<std::thread::id> busyOwner{};
    int busyDepth = 0;
    void freeValues(float* block);
    float* allocValues(unsigned long count);
};

// The table last copied; cleared when that table is destroyed.
extern OTTable* copytable;

#pragma once
// A stack of equal-length table rows: a two-dimensional table whose X is the entry within a
// row and whose Y is the row. One row is current; single-row operations act on it, and reads
// at a fractional Y blend it with the next row. Carries a preset name, stores itself as a
// chunk block (accepting two older forms) and copies through the table stacks' clipboards.

#include <string>

#include "OTLib/base/OTInitInterface.h"
#include "OTLib/models/OTTable.h"

struct OTTableXYResizeListener
{
    void (*function)(void* context, float rows) = nullptr;
    void* context = nullptr;
};

class OTTableXY : public OTTable, public OTInitInterface
{
public:
    static constexpr int kMagic = 0x27BAD581;  // 666555777
    static constexpr int kVersion = 1003;
    static constexpr std::uint32_t kObsoleteMarker = 0x3ECCCCCD;  // the float 0.4
    // Largest entry and row counts a stored block may ask for (a block without rows carries
    // no values that would bound its entry count).
    static constexpr long long kMaxEntries = 1 << 20;
    static constexpr long long kMaxRows = 1 << 16;

    OTTableXY(OTSystemInfo& sys, unsigned long entries, unsigned long initLayer, bool isClone);
    ~OTTableXY() override;

    // The stack block, an obsolete float-0.4 block (skipped) or a plain table block. Always 1;
    // counts the chunk cannot hold leave the stack unchanged.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;
    void setPresetName(const char* name) override;
    char* getPresetNamePtr() override { return presetName.data(); }
    void setSize(unsigned long n, OTTableCopyMode mode) override;
    void upShift(unsigned long from, unsigned long to) override;
    void downShift(unsigned long from, unsigned long to) override;
    // Marks the preset name with a single "*".
    void setTouched() override;
    float getValue(float x) override;
    float getValue(unsigned long x) override;
    float getValue() const override;
    void setValue(unsigned long x, float value) override;
    void setValue(float value) override;
    float getValueRelative(float x) const override;
    float getValueRelative(unsigned long x) const override;
    void setValueRelative(unsigned long x, float share) override;
    void setValueRelative(float x, float share) override;
    void setIntegerMode(bool on) override;
    unsigned long getYChange() override { return currentY; }
    using OTTable::copy;
    using OTTable::paste;

    void doFullInit() override { defaultize(); }
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned long from, unsigned long to) override { rightShift(from, to); }
    void doDimensionalMutate() override { mutate(); }
    void doDimensionalRandomize() override { randomize(); }
    OTInitInterface* createClone() override;
    // Two-dimensional access; a row outside the stack reads row 0 (the last row for a
    // fractional Y).
    virtual float getValue(float x, float y);
    virtual float getValue(unsigned long x, unsigned long y);
    virtual float getValue(unsigned long x, float y);
    virtual float getValue(float x, unsigned long y);
    virtual float getValueRelative(float x, unsigned long y) const;
    virtual float getValueRelative(unsigned long x, unsigned long y) const;
    virtual void setValue(unsigned long x, unsigned long y, float value);
    virtual void copy(unsigned long first, unsigned long end);
    virtual void paste(unsigned long first, unsigned long end);

    void setSizeY(unsigned long rows);
    void setDimension(unsigned long entries, unsigned long rows, OTTableCopyMode mode);
    void setPosY(float y);
    void setPosY(unsigned long y);
    OTTable* getCurrentTable() { return tables[currentY]; }
    float* getYDataRaw() { return tables[currentY]->values; }
    void getYData(float* out);
    void setPushValues(const float* in);
    void setValueRelative(unsigned long x, unsigned long y, float share);
    void deleteTables();

    OTTable** tables = nullptr;
    unsigned long sizeY = 0;
    OTTableXYResizeListener* resizeListener = nullptr;
    unsigned long copySourceRow = 0;
    float posY = 0.0f;
    unsigned long currentY = 0;
    std::string presetName = "Default";
    unsigned long rowsPerBlock = 1;
    int readMode = 0;  // 0 adopt the stored size, 2 crop, others resample
    bool isClone;

private:
    float fraction() const { return posY - static_cast<float>(static_cast<unsigned long>(posY)); }
    unsigned long nextRow(unsigned long row) const { return row + 1 < sizeY ? row + 1 : row; }
    unsigned long rowOrZero(unsigned long row) const { return row < sizeY ? row : 0; }
    unsigned long clampRow(float y) const;
    // Destination entries first .. end - 1 of row take the clone row's source range, repeated.
    void pasteRange(OTTable* target, const OTTable* source, unsigned long first, unsigned long end,
                    const OTTableXY& clone);
    void readValues(OTChunk& chunk, int version, long long storedEntries, long long storedRows, bool skip);
    void skipObsolete(OTChunk& chunk);
    // The copy-source row's entries into the current row (no copy group).
    void pasteSourceRow();
};

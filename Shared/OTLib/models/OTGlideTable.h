#pragma once
// Step pattern model: layers of whole-number step values 0 .. maximum (kept as floats) with a
// glide flag per step; storable as a chunk block and editable through OTInitInterface with the
// two glide-table clipboards. Every LFO owns one (16 steps, 1 layer); only old slot records
// fill it.

#include <cstdint>
#include <vector>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTCopyHelper.h"
#include "OTLib/base/OTInitInterface.h"

class OTSystemInfo;

class OTGlideTable : public OTChunkableClass, public OTInitInterface
{
public:
    static constexpr int kTag = 918221533;
    static constexpr int kVersion = 1;
    // Limits on the counts a stored block may carry.
    static constexpr std::uint64_t kMaxSteps = 4096;
    static constexpr std::uint64_t kMaxLayers = 256;

    // sys: timing context; unless notRegistered, the table enters the context's list of
    // editable tables. The last count has no effect.
    OTGlideTable(OTSystemInfo* sys, unsigned long steps, unsigned long layers, bool notRegistered,
                 int unused = 0);
    ~OTGlideTable() override;
    OTGlideTable(const OTGlideTable&) = delete;
    OTGlideTable& operator=(const OTGlideTable&) = delete;

    // Zeroed arrays of steps values and glide flags per layer.
    void init(unsigned long steps, unsigned long layers);
    void deInit();

    // Reads a block. Returns 1, or 3 when the block's counts are absurd or exceed the data
    // (the table is then unchanged and the position passes the block, or the end of data).
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    // Step editing on the current layer; indices are clamped to the table.
    void incValue(unsigned long step);
    void deIncValue(unsigned long step);
    void incBtnValue(unsigned long step);
    // Copies the current layer's step values out (steps floats).
    void getYData(float* out) const;

    void mutate();
    void randomize();
    void defaultize();
    void leftShift(unsigned long first, unsigned long end);
    void rightShift(unsigned long first, unsigned long end);
    void copy(unsigned long first, unsigned long end);
    void paste(unsigned long first, unsigned long end);

    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long first, unsigned long end) override { leftShift(first, end); }
    void doDimensionalRightShift(unsigned long first, unsigned long end) override { rightShift(first, end); }
    OTInitInterface* createClone() override;

    float getValue(unsigned long step) const;
    std::int64_t getGlide(unsigned long step) const;
    void setValue(unsigned long step, float value);
    void setGlide(unsigned long step, std::int64_t glide);

    bool notRegistered;
    OTSystemInfo* sys;
    std::vector<std::vector<float>> values;        // per layer, steps values
    std::vector<std::vector<std::int64_t>> glides; // per layer, steps flags 0 or 1
    std::uint64_t steps = 0;
    std::uint64_t layers = 0;
    float maximum = 1.0f;
    std::uint64_t currentLayer = 0;
    float density = 0.0f;

private:
    bool hasLayer() const { return currentLayer < layers && steps > 0; }
    void pasteFrom(OTInitInterface* source, unsigned long first, unsigned long end);
};

// The glide tables' clipboards: whole-table copies and dimensional copies.
extern OTCopyHelper s_glidetabletableCopyHelper;
extern OTCopyHelper s_glidetableDimensionalCopyHelper;

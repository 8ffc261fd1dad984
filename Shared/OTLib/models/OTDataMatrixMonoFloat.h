#pragma once
// A grid that keeps one chosen row per column and a counter of repeated presses on it.

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTInitInterface.h"
#include "OTLib/models/OTDataMatrixBase.h"

class OTSystemInfo;

class OTDataMatrixMonoFloat : public OTChunkableClass, public OTInitInterface, public OTDataMatrixBase
{
public:
    static constexpr int kMagic = 81991464;
    static constexpr int kVersion = 1;
    // Most columns x layers a stored block may ask for (the block carries no cell data).
    static constexpr unsigned long long kMaxEntries = 1ull << 20;

    OTDataMatrixMonoFloat(OTSystemInfo* sys, bool isClone);
    ~OTDataMatrixMonoFloat() override;
    OTDataMatrixMonoFloat(const OTDataMatrixMonoFloat&) = delete;
    OTDataMatrixMonoFloat& operator=(const OTDataMatrixMonoFloat&) = delete;

    // Dimensions and state count; values and counters start at 0. Always 1; dimensions out of
    // bounds leave the matrix unchanged.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    unsigned long getValueAnimationState(unsigned long column, unsigned long row) const override { return 0; }
    int incValue(unsigned long column, unsigned long row) override;
    void swapValues(unsigned long, unsigned long, unsigned long, unsigned long) override {}
    void setValue(unsigned long column, unsigned long row, int value) override;

    OTSystemInfo* sys;
    std::int64_t stateCount = 0;
    float* values = nullptr;    // the chosen row per column (and layer)
    float* counters = nullptr;  // presses on the chosen row per column (and layer)
    bool isClone;

private:
    bool holds(unsigned long c) const { return values != nullptr && c < columns * layers; }
};

#pragma once
// A grid of cells on several layers, each holding a state 0 .. state count - 1 that a press
// steps through; copies, pastes, fills and rotates columns of the current layer through the
// matrices' clipboards, and stores itself as a chunk block.

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTInitInterface.h"
#include "OTLib/models/OTDataMatrixBase.h"

class OTSystemInfo;

class OTDataMatrixPolyFloat : public OTChunkableClass, public OTInitInterface, public OTDataMatrixBase
{
public:
    static constexpr int kMagic = 81991533;
    static constexpr int kVersion = 1;
    // Most columns x layers a stored block may ask for (a block without rows carries no cells).
    static constexpr unsigned long long kMaxColumns = 1ull << 20;
    // Every dimension and every pair of them costs work (row allocations, the walks of writing,
    // defaulting and filling) even where the block carries no cell: each may exceed the words
    // the block still holds by this much at most.
    static constexpr unsigned long long kShapeAllowance = 4096;

    OTDataMatrixPolyFloat(OTSystemInfo* sys, bool isClone);
    ~OTDataMatrixPolyFloat() override;
    OTDataMatrixPolyFloat(const OTDataMatrixPolyFloat&) = delete;
    OTDataMatrixPolyFloat& operator=(const OTDataMatrixPolyFloat&) = delete;

    // The block. Always 1; dimensions the chunk cannot hold leave the matrix unchanged.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    unsigned long getValueAnimationState(unsigned long column, unsigned long row) const override;
    int incValue(unsigned long column, unsigned long row) override;
    int deIncValue(unsigned long column, unsigned long row) override;
    void swapValues(unsigned long column1, unsigned long row1, unsigned long column2, unsigned long row2) override;
    void setValue(unsigned long column, unsigned long row, int value) override;
    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned long first, unsigned long end) override { leftShift(first, end); }
    void doDimensionalRightShift(unsigned long first, unsigned long end) override { rightShift(first, end); }
    OTInitInterface* createClone() override;

    // New cells of the default value unless all four equal the current ones.
    void init(unsigned long columns, unsigned long rows, unsigned long layers, unsigned long states);
    void defaultize();
    void randomize();
    void leftShift(unsigned long first, unsigned long end);
    void rightShift(unsigned long first, unsigned long end);
    void copy(unsigned long first, unsigned long end);
    void paste(unsigned long first, unsigned long end);

    OTSystemInfo* sys;
    float** cells = nullptr;  // columns x layers rows of `rows` floats; index layer x columns + column
    std::uint64_t stateCount = 2;
    bool isClone;

private:
    float* column(unsigned long c) const { return cells[currentLayer * columns + c]; }
    bool holds(unsigned long c, unsigned long r) const
    {
        return cells != nullptr && currentLayer < layers && c < columns && r < rows;
    }
    void freeCells();
    void pasteFrom(const OTDataMatrixPolyFloat* clone, unsigned long first, unsigned long end);
};

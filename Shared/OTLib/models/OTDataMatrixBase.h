#pragma once
// The view-facing side of the library's grid models: the fields and the cell operations the
// grid editor uses to draw and edit a matrix of small whole-number states.

#include <cstdint>

class OTChunk;

// The head both matrix blocks share: columns, rows, layers and the state count as stored.
struct OTDataMatrixDimensions
{
    long long columns, rows, layers, states;
    bool negative() const { return columns < 0 || rows < 0 || layers < 0 || states < 0; }
};

class OTDataMatrixBase
{
public:
    virtual ~OTDataMatrixBase() = default;
    virtual unsigned long getValueAnimationState(unsigned long column, unsigned long row) const = 0;
    virtual void setValue(unsigned long column, unsigned long row, int value) = 0;
    virtual int incValue(unsigned long column, unsigned long row) = 0;
    virtual int deIncValue(unsigned long column, unsigned long row) { return 0; }
    virtual void swapValues(unsigned long column1, unsigned long row1, unsigned long column2, unsigned long row2) = 0;
    // The grid editor's blend amount, 0 .. 255.
    virtual int getAlphaDrawValue() const { return 128; }

    std::int64_t editMode = 2;  // 0 paint, 1 swap, 2 cycle, 3 cycle and swap
    std::int64_t drawMode = 0;  // 0 plain, 1 transparent, 2 alpha-blended
    std::uint64_t columns = 16;
    std::uint64_t rows = 1;
    std::uint64_t layers = 1;
    std::uint64_t currentLayer = 0;
    float density = 0.0f;       // random-fill threshold; 0 fills every cell
    float defaultValue = 0.0f;  // value of new cells and of a reset

protected:
    // Magic, version, the dimensions and the state count.
    void writeHead(OTChunk& chunk, int magic, std::int64_t states) const;
    // Reads the head; magic and version are not checked.
    static OTDataMatrixDimensions readHead(OTChunk& chunk);
};

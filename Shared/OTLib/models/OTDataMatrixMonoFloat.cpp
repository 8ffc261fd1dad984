/*
 * Keeps a value and a press counter per column in two parallel arrays that are always replaced
 * together. The block holds dimensions and the state count but no cell data, so a matrix that has
 * been read starts from zeros.
 */
#include "OTLib/models/OTDataMatrixMonoFloat.h"

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTSystemInfo.h"

OTDataMatrixMonoFloat::OTDataMatrixMonoFloat(OTSystemInfo* context, bool clone) : sys(context), isClone(clone)
{
    if (!isClone && sys != nullptr)
        sys->addInitInterface(this);
}

OTDataMatrixMonoFloat::~OTDataMatrixMonoFloat()
{
    delete[] values;
    delete[] counters;
    if (!isClone && sys != nullptr)
        sys->removeInitInterface(this);
}

int OTDataMatrixMonoFloat::incValue(unsigned long column, unsigned long row)
{
    if (!holds(column))
        return 0;
    // A press on another row just moves the choice and leaves the counter as it was. Repeated
    // presses with 3 states count 1, 2, 1, 2, since reaching the state count goes back to 1, not
    // 0.
    if (values[column] == static_cast<float>(row))
    {
        counters[column] += 1.0f;
        if (counters[column] >= static_cast<float>(stateCount))
            counters[column] = 1.0f;
    }
    else
    {
        values[column] = static_cast<float>(row);
    }
    return static_cast<int>(counters[column]);
}

void OTDataMatrixMonoFloat::setValue(unsigned long column, unsigned long row, int value)
{
    if (holds(column))
        values[column] = static_cast<float>(value);
}

void OTDataMatrixMonoFloat::write(OTChunk& chunk)
{
    writeHead(chunk, kMagic, stateCount);
}

int OTDataMatrixMonoFloat::read(OTChunk& chunk, bool skip)
{
    const OTDataMatrixDimensions d = readHead(chunk);
    if (d.columns < 0 || d.rows < 0 || d.layers < 0 ||
        static_cast<unsigned long long>(d.columns) * static_cast<unsigned long long>(d.layers) > kMaxEntries)
        return 1;
    const unsigned long entries = static_cast<unsigned long>(d.columns * d.layers);
    float* freshValues = new float[entries]();
    float* freshCounters = new float[entries]();
    // The old arrays go after both new ones exist, and the dimensions change with them because
    // holds() derives its bound from columns x layers.
    delete[] values;
    delete[] counters;
    values = freshValues;
    counters = freshCounters;
    columns = static_cast<unsigned long>(d.columns);
    rows = static_cast<unsigned long>(d.rows);
    layers = static_cast<unsigned long>(d.layers);
    stateCount = d.states;
    return 1;
}

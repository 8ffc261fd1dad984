/*
 * Writes and reads the six integers that open a matrix block; both functions must keep the same
 * order.
 */
#include "OTLib/models/OTDataMatrixBase.h"

#include "OTLib/base/OTChunk.h"

void OTDataMatrixBase::writeHead(OTChunk& chunk, int magic, std::int64_t states) const
{
    chunk.addInt(magic);
    chunk.addInt(1);
    chunk.addInt(static_cast<int>(columns));
    chunk.addInt(static_cast<int>(rows));
    chunk.addInt(static_cast<int>(layers));
    chunk.addInt(static_cast<int>(states));
}

OTDataMatrixDimensions OTDataMatrixBase::readHead(OTChunk& chunk)
{
    // Magic and version are read just to move the position on to the dimensions.
    chunk.getInt();
    chunk.getInt();
    OTDataMatrixDimensions d;
    d.columns = chunk.getInt();
    d.rows = chunk.getInt();
    d.layers = chunk.getInt();
    d.states = chunk.getInt();
    return d;
}

/*
 * Holds the cells as one separately allocated row array per column and layer, and edits them
 * through column(), which resolves an index on the current layer. Edits to single cells are
 * guarded by holds(), while shifts and pastes check the layer once and then walk whole columns.
 * Copies go out through the clipboard helpers, and pasteFrom brings a clone's columns back in.
 * Allocation and release both depend on columns and layers, so those two change in init alone,
 * after the old cells are gone.
 */
#include "OTLib/models/OTDataMatrixPolyFloat.h"

#include <new>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTCopyHelper.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTCyclicPaste.h"

namespace {

// Rows are allocated and released with this same alignment, as aligned new and delete require.
constexpr std::align_val_t kRowAlignment{16};

}  // namespace

OTDataMatrixPolyFloat::OTDataMatrixPolyFloat(OTSystemInfo* context, bool clone) : sys(context), isClone(clone)
{
    // Clones stay out of the system's list; the destructor tests the same condition so that it
    // removes just what was added here.
    if (!isClone && sys != nullptr)
        sys->addInitInterface(this);
}

OTDataMatrixPolyFloat::~OTDataMatrixPolyFloat()
{
    freeCells();
    if (!isClone && sys != nullptr)
        sys->removeInitInterface(this);
}

void OTDataMatrixPolyFloat::freeCells()
{
    if (cells == nullptr)
        return;
    // The loop relies on columns and layers still describing the existing array, so this must run
    // before either is changed.
    for (unsigned long i = 0; i < columns * layers; ++i)
        ::operator delete[](cells[i], kRowAlignment);
    delete[] cells;
    cells = nullptr;
}

void OTDataMatrixPolyFloat::init(unsigned long c, unsigned long r, unsigned long l, unsigned long states)
{
    // An identical shape keeps its cells and their contents; a caller that wants defaults must
    // fill them itself. A different state count alone is enough to rebuild everything.
    if (cells != nullptr && c == columns && r == rows && l == layers && states == stateCount)
        return;
    stateCount = states;
    freeCells();
    columns = c;
    rows = r;
    layers = l;
    cells = new float*[c * l];
    for (unsigned long i = 0; i < c * l; ++i)
    {
        // One float more than the rows is reserved and left unset, so a matrix with 0 rows still
        // gets a valid array per column.
        cells[i] = static_cast<float*>(::operator new[]((r + 1) * sizeof(float), kRowAlignment));
        for (unsigned long k = 0; k < r; ++k)
            cells[i][k] = defaultValue;
    }
}

unsigned long OTDataMatrixPolyFloat::getValueAnimationState(unsigned long c, unsigned long r) const
{
    return holds(c, r) ? static_cast<unsigned long>(column(c)[r]) : 0;
}

void OTDataMatrixPolyFloat::setValue(unsigned long c, unsigned long r, int value)
{
    // The value is stored as given, without a check against the state count.
    if (holds(c, r))
        column(c)[r] = static_cast<float>(value);
}

int OTDataMatrixPolyFloat::incValue(unsigned long c, unsigned long r)
{
    if (!holds(c, r))
        return 0;
    float& v = column(c)[r];
    v += 1.0f;
    // With 3 states the cell runs 0, 1, 2, 0.
    if (v >= static_cast<float>(stateCount))
        v = 0.0f;
    return static_cast<int>(v);
}

int OTDataMatrixPolyFloat::deIncValue(unsigned long c, unsigned long r)
{
    if (!holds(c, r))
        return 0;
    float& v = column(c)[r];
    v -= 1.0f;
    // Below 0 the cell wraps to the highest state: with 3 states, 0 becomes 2.
    if (v < 0.0f)
        v = static_cast<float>(stateCount) - 1.0f;
    return static_cast<int>(v);
}

void OTDataMatrixPolyFloat::swapValues(unsigned long c1, unsigned long r1, unsigned long c2, unsigned long r2)
{
    if (!holds(c1, r1) || !holds(c2, r2))
        return;
    const float v = column(c1)[r1];
    column(c1)[r1] = column(c2)[r2];
    column(c2)[r2] = v;
}

void OTDataMatrixPolyFloat::defaultize()
{
    // Reaches the current layer alone, since setValue works there. The default is cut to a whole
    // number here, whereas init stores it unchanged: 0.5 becomes 0.
    for (unsigned long c = 0; c < columns; ++c)
        for (unsigned long r = 0; r < rows; ++r)
            setValue(c, r, static_cast<int>(defaultValue));
}

void OTDataMatrixPolyFloat::randomize()
{
    // The highest state, so that a draw scaled by it and rounded stays in range: with 4 states a
    // draw of 0.5 gives 0.5 x 3 + 0.5 = 2.
    const float top = static_cast<float>(stateCount) - 1.0f;
    for (unsigned long c = 0; c < columns; ++c)
        for (unsigned long r = 0; r < rows; ++r)
        {
            const float u = OTLIB::getRandValue(0);
            int state;
            // With a density set, the first draw decides whether the cell is empty and a second
            // one picks the state, so the state is not tied to the threshold.
            if (density != 0.0f)
                state = u <= density ? 0 : static_cast<int>(OTLIB::getRandValue(0) * top + 0.5f);
            else
                state = static_cast<int>(u * top + 0.5f);
            setValue(c, r, state);
        }
}

void OTDataMatrixPolyFloat::leftShift(unsigned long first, unsigned long end)
{
    // An end of 0 or past the last column means the whole width. Columns a b c d shifted over the
    // full range become b c d a.
    const unsigned long e = (end == 0 || end > columns) ? static_cast<unsigned long>(columns) : end;
    if (first + 1 > e || cells == nullptr || currentLayer >= layers)
        return;
    for (unsigned long r = 0; r < rows; ++r)
    {
        // The first column's cell is saved because the loop overwrites it before it is needed at
        // the far end.
        const float firstValue = column(first)[r];
        for (unsigned long c = first; c + 1 < e; ++c)
            setValue(c, r, static_cast<int>(column(c + 1)[r]));
        setValue(e - 1, r, static_cast<int>(firstValue));
    }
}

void OTDataMatrixPolyFloat::rightShift(unsigned long first, unsigned long end)
{
    const unsigned long e = (end == 0 || end > columns) ? static_cast<unsigned long>(columns) : end;
    if (first + 1 > e || cells == nullptr || currentLayer >= layers)
        return;
    for (unsigned long r = 0; r < rows; ++r)
    {
        const float lastValue = column(e - 1)[r];
        // Walks downwards so that each cell is read before it is overwritten; a b c d becomes d a
        // b c.
        for (unsigned long c = e - 1; c > first; --c)
            setValue(c, r, static_cast<int>(column(c - 1)[r]));
        setValue(first, r, static_cast<int>(lastValue));
    }
}

void OTDataMatrixPolyFloat::copy(unsigned long first, unsigned long end)
{
    // A group of -1 turns copying off.
    if (copyGroup != -1)
        s_datamatrixCopyHelper.doCopy(this, first, end);
}

void OTDataMatrixPolyFloat::doDimensionalCopy(unsigned long first, unsigned long end)
{
    if (dimensionalCopyGroup != -1)
        s_datamatrixDimensionalCopyHelper.doDimensionalCopy(this, first, end);
}

void OTDataMatrixPolyFloat::paste(unsigned long first, unsigned long end)
{
    // A clipboard entry of another type casts to null, and pasteFrom then leaves the matrix alone.
    pasteFrom(dynamic_cast<OTDataMatrixPolyFloat*>(s_datamatrixCopyHelper.find(copyGroup)), first, end);
}

void OTDataMatrixPolyFloat::doDimensionalPaste(unsigned long first, unsigned long end)
{
    pasteFrom(dynamic_cast<OTDataMatrixPolyFloat*>(s_datamatrixDimensionalCopyHelper.findDimensional(dimensionalCopyGroup)),
              first, end);
}

void OTDataMatrixPolyFloat::pasteFrom(const OTDataMatrixPolyFloat* clone, unsigned long first, unsigned long end)
{
    if (clone == nullptr || clone->cells == nullptr || clone->currentLayer >= clone->layers || cells == nullptr ||
        currentLayer >= layers)
        return;
    // Between shapes, each column takes as many rows as both hold.
    const unsigned long shared = static_cast<unsigned long>(rows < clone->rows ? rows : clone->rows);
    // Reads the clone's own current layer and writes this matrix's current layer. A copied range 2
    // .. 5 pasted over eight columns takes source columns 2, 3, 4, 2, 3, 4, 2, 3.
    OTCyclicPaste range(first, end, static_cast<unsigned long>(columns), static_cast<unsigned long>(clone->copyRangeStart),
                        static_cast<unsigned long>(clone->copyRangeEnd), static_cast<unsigned long>(clone->columns));
    if (clone->copyRangeStart == clone->copyRangeEnd)
        range.stop = static_cast<unsigned long>(clone->columns);  // a whole-matrix copy: every source column
    range.run([&](unsigned long target, unsigned long source) {
        const float* from = clone->column(source);
        float* to = column(target);
        for (unsigned long r = 0; r < shared; ++r)
            to[r] = from[r];
    });
}

OTInitInterface* OTDataMatrixPolyFloat::createClone()
{
    auto* clone = new OTDataMatrixPolyFloat(sys, true);
    clone->init(static_cast<unsigned long>(columns), static_cast<unsigned long>(rows),
                static_cast<unsigned long>(layers), static_cast<unsigned long>(stateCount));
    // Copies every layer, not just the current one; without cells here the clone keeps the
    // defaults init gave it.
    for (unsigned long i = 0; cells != nullptr && i < columns * layers; ++i)
        for (unsigned long r = 0; r < rows; ++r)
            clone->cells[i][r] = cells[i][r];
    // pasteFrom reads the clone's current layer, so the clone must remember which one was being
    // edited.
    clone->currentLayer = currentLayer;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyGroup = copyGroup;
    clone->dimensionalCopyGroup = dimensionalCopyGroup;
    return clone;
}

void OTDataMatrixPolyFloat::write(OTChunk& chunk)
{
    writeHead(chunk, kMagic, static_cast<std::int64_t>(stateCount));
    // Layer, then column, then row: the order of the cell array, which read fills with one flat
    // loop. Without cells the default is written, so the block still has the length its head
    // promises.
    for (unsigned long l = 0; l < layers; ++l)
        for (unsigned long c = 0; c < columns; ++c)
            for (unsigned long r = 0; r < rows; ++r)
                chunk.addFloat(cells != nullptr ? cells[l * columns + c][r] : defaultValue);
}

int OTDataMatrixPolyFloat::read(OTChunk& chunk, bool skip)
{
    const OTDataMatrixDimensions d = readHead(chunk);
    // Dimensions the chunk cannot hold: nothing is allocated and the matrix stays as it was. A
    // shape without cells (a dimension of 0) is bounded too, so that a short block cannot name
    // a matrix whose walks take seconds.
    if (d.negative())
        return 1;
    const auto c = static_cast<unsigned long long>(d.columns);
    const auto r = static_cast<unsigned long long>(d.rows);
    const auto l = static_cast<unsigned long long>(d.layers);
    const unsigned long long words = chunk.wordsRemaining();
    const unsigned long long budget = words + kShapeAllowance;
    // Single sizes are tested before their products, so each product is built from numbers already
    // bounded. A 16 x 8 x 2 block needs 256 words and is refused with 255 left; 5000 columns
    // without rows are refused when no words remain, as 5000 exceeds 4096.
    if (c > budget || r > budget || l > budget || c * l > budget || c * r > budget || r * l > budget ||
        c * l > kMaxColumns || c * r * l > words)
        return 1;
    // The current layer is not adjusted to the new shape. If it now lies beyond the last layer,
    // holds() and the shift and paste checks turn edits into no-ops.
    init(static_cast<unsigned long>(d.columns), static_cast<unsigned long>(d.rows),
         static_cast<unsigned long>(d.layers), static_cast<unsigned long>(d.states));
    for (unsigned long i = 0; i < columns * layers; ++i)
        for (unsigned long k = 0; k < rows; ++k)
            cells[i][k] = chunk.getFloat();
    return 1;
}

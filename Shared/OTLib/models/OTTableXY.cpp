/*
 * Stacks several tables of equal length as rows and presents them through the one-table interface.
 * Calls with one position work on row currentY, and such reads mix in a second row by fraction();
 * calls with two positions pick the row themselves. The rows own the cell values, while the
 * inherited part supplies the shared length, range, flags and busy bit, so resizes and mode
 * changes are passed on to the rows. Copying stores a clone of the stack in a clipboard helper,
 * and pasting takes raw values from it. Reading accepts several block layouts and fits stored rows
 * of another length.
 */
#include "OTLib/models/OTTableXY.h"

#include <cmath>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTCyclicPaste.h"

namespace {

// Writes a value as stored, keeping the wrap entry in step with entry 0.
void storeRaw(OTTable& table, unsigned long index, float value)
{
    // Bypasses setValue, so the no-repeat nudge and the busy check do not apply and the value
    // arrives unaltered. The caller keeps index below the row's size.
    table.values[index] = value;
    if (index == 0)
        table.values[table.size] = value;
}

}  // namespace

OTTableXY::OTTableXY(OTSystemInfo& context, unsigned long entries, unsigned long layer, bool clone)
    : OTTable(context, entries), isClone(clone)
{
    initLayer = layer;
    // Clones stay out of the system's list, and the destructor makes the same distinction.
    if (!isClone)
        sys->addInitInterface(this);
    // The base constructor sized its own block but could not build rows; this makes the first one.
    setSizeY(1);
    kindNumber = 5;
}

OTTableXY::~OTTableXY()
{
    if (!isClone)
        sys->removeInitInterface(this);
    deleteTables();
}

void OTTableXY::deleteTables()
{
    if (tables == nullptr)
        return;
    // sizeY must still be the count of the old array here, so setSizeY changes it only after this
    // call. The count is left as it was, and the caller puts a new array in place or is being
    // destroyed.
    for (unsigned long y = 0; y < sizeY; ++y)
        delete tables[y];
    delete[] tables;
    tables = nullptr;
}

unsigned long OTTableXY::clampRow(float y) const
{
    // The negated test sends negative values and not-a-number to row 0. With 4 rows, 2.9 gives row
    // 2 and 7.3 gives row 3.
    if (!(y > 0.0f))
        return 0;
    const unsigned long k = static_cast<unsigned long>(y);
    return k < sizeY ? k : sizeY - 1;
}

void OTTableXY::setSizeY(unsigned long n)
{
    // Zero rows are refused because other methods index tables[currentY] without a check.
    if (n == 0 || n == sizeY)
        return;
    holdBusy();
    waitForViewLock();
    OTTable** fresh = new OTTable*[n];
    const unsigned long entries = static_cast<unsigned long>(size);
    for (unsigned long j = 0; j < n; ++j)
    {
        OTTable* row = new OTTable(*sys, entries);
        // The range is set before the copy, since the values travel as shares and are scaled to
        // the new row's range.
        row->min = min;
        row->max = max;
        if (j < sizeY && tables != nullptr && entries != 0)
        {
            for (unsigned long x = 0; x < entries; ++x)
                row->setValueRelative(x, tables[j]->getValueRelative(x));
        }
        else
        {
            row->defaultize();
        }
        // The flags come last so that no-repeat and integer mode do not alter the values during
        // the copy. The busy bit is held by this stack at the moment; a row that took it over
        // would have no owner for it and would refuse all threads.
        row->flags.store(flags.load() & ~kBusy);
        fresh[j] = row;
    }
    deleteTables();
    tables = fresh;
    sizeY = n;
    if (!(posY < static_cast<float>(n)))
        posY = static_cast<float>(n) - 0.00000001f;
    // Keeps the row index valid after shrinking: from 8 rows to 4, row 6 becomes row 3.
    if (currentY >= n)
        currentY = n - 1;
    // The listener runs with the new rows in place but before the busy bit is released, so on this
    // thread it can read the stack while other threads are still refused.
    if (resizeListener != nullptr && resizeListener->function != nullptr)
        resizeListener->function(resizeListener->context, static_cast<float>(n));
    releaseBusy();
}

void OTTableXY::setDimension(unsigned long entries, unsigned long rows, OTTableCopyMode mode)
{
    // The length goes first because setSizeY builds its new rows with the length the stack has by
    // then.
    setSize(entries, mode);
    setSizeY(rows);
}

void OTTableXY::setPosY(float y)
{
    // A position outside the stack, or not-a-number, leaves the old row selected. 2.75 selects row
    // 2 and posY keeps the 0.75.
    if (y >= 0.0f && y < static_cast<float>(sizeY))
    {
        posY = y;
        currentY = static_cast<unsigned long>(y);
    }
}

void OTTableXY::setPosY(unsigned long y)
{
    if (y < sizeY)
    {
        posY = static_cast<float>(y);
        currentY = y;
    }
}

void OTTableXY::setSize(unsigned long n, OTTableCopyMode mode)
{
    // In rebuild mode the base's defaultize already writes to the current row through the virtual
    // setValue, while that row still has its old length. The loop below then resizes the rows
    // themselves.
    OTTable::setSize(n, mode);
    for (unsigned long y = 0; tables != nullptr && y < sizeY; ++y)
        tables[y]->setSize(n, mode);
}

void OTTableXY::upShift(unsigned long from, unsigned long to)
{
    // The inherited version would shift the base's own block, which the reads of this class do not
    // look at.
    tables[currentY]->upShift(from, to);
}

void OTTableXY::downShift(unsigned long from, unsigned long to)
{
    tables[currentY]->downShift(from, to);
}

void OTTableXY::setTouched()
{
    // One star marks an edited preset however often it is edited: "Lead" becomes "Lead*" and stays
    // so.
    if (presetName.empty() || presetName.back() != '*')
        presetName += '*';
}

void OTTableXY::setPresetName(const char* name)
{
    if (name != nullptr)
        presetName = name;
}

float OTTableXY::getValue(float x)
{
    if (refused())
        return 0.0f;
    // Kept so that the call without arguments can read the same place again.
    readPosition = x;
    const float p = tables[currentY]->getValue(x);
    const float q = tables[nextRow(currentY)]->getValue(x);
    // With 0.2 in the current row, 0.6 in the other and a fraction of 0.25 the result is 0.3.
    return p + (q - p) * fraction();
}

float OTTableXY::getValue(unsigned long x)
{
    if (refused())
        return 0.0f;
    readPosition = static_cast<float>(x);
    const float p = tables[currentY]->getValue(x);
    const float q = tables[nextRow(currentY)]->getValue(x);
    return p + (q - p) * fraction();
}

float OTTableXY::getValue() const
{
    if (refused())
        return 0.0f;
    // Both rows are read at the stack's own position, not at the positions the rows remember.
    const float p = tables[currentY]->getValue(readPosition);
    const float q = tables[nextRow(currentY)]->getValue(readPosition);
    return p + (q - p) * fraction();
}

void OTTableXY::setValue(unsigned long x, float value)
{
    if (!refused())
        tables[currentY]->setValue(x, value);
}

void OTTableXY::setValue(float value)
{
    if (!refused())
        tables[currentY]->setValue(value);
}

float OTTableXY::getValueRelative(float x) const
{
    if (refused())
        return 0.0f;
    const float p = tables[currentY]->getValueRelative(x);
    const float q = tables[nextRow(currentY)]->getValueRelative(x);
    return p + (q - p) * fraction();
}

float OTTableXY::getValueRelative(unsigned long x) const
{
    if (refused())
        return 0.0f;
    const float p = tables[currentY]->getValueRelative(x);
    const float q = tables[nextRow(currentY)]->getValueRelative(x);
    return p + (q - p) * fraction();
}

void OTTableXY::setValueRelative(unsigned long x, float share)
{
    if (!refused())
        tables[currentY]->setValueRelative(x, share);
}

void OTTableXY::setValueRelative(float x, float share)
{
    if (!refused())
        tables[currentY]->setValueRelative(x, share);
}

void OTTableXY::setIntegerMode(bool on)
{
    // The base's flag has to change as well, because setSizeY copies the stack's flags into the
    // rows it builds later.
    OTTable::setIntegerMode(on);
    for (unsigned long y = 0; y < sizeY; ++y)
        tables[y]->setIntegerMode(on);
}

float OTTableXY::getValue(float x, float y)
{
    if (refused())
        return 0.0f;
    readPosition = x;
    const unsigned long k = clampRow(y);
    // A y of 0, a negative one or not-a-number gives no blend, in step with clampRow choosing row
    // 0. For 1.25 the result is a quarter of the way from row 1 to the row nextRow gives.
    const float f = y > 0.0f ? y - static_cast<float>(static_cast<unsigned long>(y)) : 0.0f;
    const float p = tables[k]->getValue(x);
    const float q = tables[nextRow(k)]->getValue(x);
    return p + (q - p) * f;
}

float OTTableXY::getValue(unsigned long x, unsigned long y)
{
    if (refused())
        return 0.0f;
    readPosition = static_cast<float>(x);
    const OTTable* row = tables[rowOrZero(y)];
    // Takes the plain entry without blending; the index is checked against the row's own size, and
    // past the end the result is 0.
    return x < row->size ? row->values[x] : 0.0f;
}

float OTTableXY::getValue(unsigned long x, float y)
{
    if (refused())
        return 0.0f;
    const unsigned long k = clampRow(y);
    const float f = y > 0.0f ? y - static_cast<float>(static_cast<unsigned long>(y)) : 0.0f;
    const float p = tables[k]->getValue(x);
    const float q = tables[nextRow(k)]->getValue(x);
    return p + (q - p) * f;
}

float OTTableXY::getValue(float x, unsigned long y)
{
    if (refused())
        return 0.0f;
    readPosition = x;
    // A row number past the end uses the last row.
    return tables[y < sizeY ? y : sizeY - 1]->getValue(x);
}

float OTTableXY::getValueRelative(float x, unsigned long y) const
{
    if (refused())
        return 0.0f;
    // The stack's own flag decides first: with interpolation off here, 3.7 reads entry 3 even if
    // the row would interpolate.
    if (!(flags.load() & kInterpolate))
        x = std::trunc(x);
    return tables[rowOrZero(y)]->getValueRelative(x);
}

float OTTableXY::getValueRelative(unsigned long x, unsigned long y) const
{
    if (refused())
        return 0.0f;
    return tables[rowOrZero(y)]->getValueRelative(x);
}

void OTTableXY::setValue(unsigned long x, unsigned long y, float value)
{
    // A row outside the stack is dropped here, whereas the relative form below sends the number
    // through rowOrZero.
    if (y < sizeY && !refused())
        tables[y]->setValue(x, value);
}

void OTTableXY::setValueRelative(unsigned long x, unsigned long y, float share)
{
    if (!refused())
        tables[rowOrZero(y)]->setValueRelative(x, share);
}

void OTTableXY::getYData(float* out)
{
    const OTTable* row = tables[currentY];
    // out needs room for one float per entry of the row; the wrap entry is not handed over.
    for (unsigned long x = 0; x < row->size; ++x)
        out[x] = row->values[x];
}

void OTTableXY::setPushValues(const float* in)
{
    OTTable* row = tables[currentY];
    // in must supply one float per entry. Values are stored without clipping to the range.
    for (unsigned long x = 0; x < row->size; ++x)
        storeRaw(*row, x, in[x]);
}

void OTTableXY::copy(unsigned long first, unsigned long end)
{
    // Remembered before the group test, because a stack without a clipboard group pastes from its
    // own row.
    copySourceRow = currentY;
    if (copyGroup == -1)
        return;
    s_tableCopyHelper.doCopy(this, first, end);
    if (auto* clone = dynamic_cast<OTTableXY*>(s_tableCopyHelper.find(copyGroup)))
        clone->currentY = currentY;
}

void OTTableXY::pasteRange(OTTable* target, const OTTable* source, unsigned long first, unsigned long end,
                           const OTTableXY& clone)
{
    // The copied range belongs to the clone as a whole, not to its rows, which is why the clone is
    // passed beside the source row.
    const OTCyclicPaste range(first, end, static_cast<unsigned long>(target->size),
                              static_cast<unsigned long>(clone.copyRangeStart),
                              static_cast<unsigned long>(clone.copyRangeEnd),
                              static_cast<unsigned long>(source->size));
    range.run([&](unsigned long x, unsigned long j) { storeRaw(*target, x, source->values[j]); });
}

void OTTableXY::pasteSourceRow()
{
    // The stack may have shrunk since the copy, so the remembered row can be gone; pasting a row
    // onto itself would change nothing.
    if (copySourceRow >= sizeY || copySourceRow == currentY)
        return;
    OTTable* target = tables[currentY];
    const OTTable* source = tables[copySourceRow];
    // Reads the live row, so edits made to it after the copy are pasted too. The whole row is
    // taken, whatever range the caller of paste named.
    for (unsigned long x = 0; x < target->size && x < source->size; ++x)
        storeRaw(*target, x, source->values[x]);
}

void OTTableXY::paste(unsigned long first, unsigned long end)
{
    if (copyGroup == -1)
    {
        pasteSourceRow();
        return;
    }
    OTTable* target = tables[currentY];
    const auto* clone = dynamic_cast<OTTableXY*>(s_tableCopyHelper.find(copyGroup));
    // No clone under this group means there is nothing to paste.
    if (clone == nullptr)
        return;
    pasteRange(target, clone->tables[clone->currentY], first, end, *clone);
}

void OTTableXY::doDimensionalCopy(unsigned long first, unsigned long end)
{
    copySourceRow = currentY;
    if (dimensionalCopyGroup != -1)
        s_tableDimensionalCopyHelper.doDimensionalCopy(this, first, end);
}

void OTTableXY::doDimensionalPaste(unsigned long first, unsigned long end)
{
    if (dimensionalCopyGroup == -1)
    {
        pasteSourceRow();
        return;
    }
    const auto* clone = dynamic_cast<OTTableXY*>(s_tableDimensionalCopyHelper.findDimensional(dimensionalCopyGroup));
    const unsigned long m = rowsPerBlock;
    // The test for 0 rows per block must come before the remainder below, which would divide by
    // it.
    if (clone == nullptr || m == 0)
        return;
    // Pasting starts at the head of the block that holds the edited row: with blocks of 4 and row
    // 6 it fills rows 4 to 7. The clone's row was moved to a block start in the same way by
    // createClone.
    const unsigned long firstRow = currentY - currentY % m;
    for (unsigned long k = 0; k < m; ++k)
    {
        const unsigned long target = firstRow + k;
        const unsigned long source = clone->currentY + k;
        // Ends where either stack runs out of rows, so a block cut off at the end is pasted in
        // part.
        if (target >= sizeY || source >= clone->sizeY)
            break;
        pasteRange(tables[target], clone->tables[source], first, end, *clone);
    }
}

OTInitInterface* OTTableXY::createClone()
{
    auto* clone = new OTTableXY(*sys, static_cast<unsigned long>(size), static_cast<unsigned long>(initLayer), true);
    clone->setSizeY(sizeY);
    // Values are copied directly, up to and including the wrap entry, so flags such as no-repeat
    // cannot change them on the way.
    for (unsigned long y = 0; y < sizeY; ++y)
        for (unsigned long x = 0; x <= size; ++x)
            clone->tables[y]->values[x] = tables[y]->values[x];
    clone->currentY = rowsPerBlock >= 2 ? currentY - currentY % rowsPerBlock : currentY;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyGroup = copyGroup;
    clone->dimensionalCopyGroup = dimensionalCopyGroup;
    return clone;
}

void OTTableXY::write(OTChunk& chunk)
{
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(static_cast<int>(size));
    chunk.addInt(static_cast<int>(sizeY));
    // Rows follow one another, each without its wrap entry; storing entry 0 on reading brings it
    // back.
    for (unsigned long y = 0; y < sizeY; ++y)
        for (unsigned long x = 0; x < size; ++x)
            chunk.addFloat(tables[y]->values[x]);
    chunk.addString(presetName.c_str());
}

void OTTableXY::skipObsolete(OTChunk& chunk)
{
    chunk.getFloat();
    chunk.getFloat();
    chunk.getFloat();
    long long count = chunk.getInt();
    // Like the single table's block, this one has either the count here or the magic number, a
    // version and then the count.
    if (count == OTTable::kMagic)
    {
        chunk.getInt();
        count = chunk.getInt();
    }
    // With a count the chunk cannot hold, the values are left unread.
    if (count < 0 || static_cast<unsigned long long>(count) > chunk.wordsRemaining())
        return;
    for (long long i = 0; i < count; ++i)
        chunk.getFloat();
}

int OTTableXY::read(OTChunk& chunk, bool skip)
{
    const int first = chunk.getInt();
    if (static_cast<std::uint32_t>(first) == kObsoleteMarker)
    {
        // The marker stands where the block's first float is, so it is put back and consumed as
        // part of that block.
        chunk.stepBack();
        skipObsolete(chunk);
        return 1;
    }
    if (first != kMagic)
    {
        // Without this magic number the block is taken as a single table. Its first word is the
        // default value, so it goes back; the base reader then stores through the virtual setters,
        // which fill the current row.
        chunk.stepBack();
        return OTTable::read(chunk, skip);
    }
    const int version = chunk.getInt();
    // Blocks up to version 1002 carry one more float before the range; it is read to keep the
    // position and then ignored.
    if (version <= 1002)
        chunk.getFloat();
    const float storedMax = chunk.getFloat();
    const float storedMin = chunk.getFloat();
    const long long entries = chunk.getInt();
    const long long rows = chunk.getInt();
    // Counts the chunk cannot hold: nothing is allocated and the stack stays as it was.
    if (entries < 0 || rows < 0 || entries > kMaxEntries || rows > kMaxRows ||
        static_cast<unsigned long long>(entries) * static_cast<unsigned long long>(rows) > chunk.wordsRemaining())
        return 1;
    if (!skip)
    {
        holdBusy();
        // The range goes in before the resize because rows built by setSizeY take it over.
        max = storedMax;
        min = storedMin;
        // Other read modes keep the stack's dimensions and leave it to readValues to fit the
        // stored rows.
        if (readMode == 0)
        {
            setSize(static_cast<unsigned long>(entries), kOTTableCopyRebuild);
            setSizeY(static_cast<unsigned long>(rows));
        }
        releaseBusy();
    }
    // Called when skipping too, since the values have to be consumed before the name can be read.
    readValues(chunk, version, entries, rows, skip);
    if (version >= 1001)
    {
        std::string name;
        chunk.getString(name);
        // An empty stored name leaves the present one in place.
        if (!skip && !name.empty())
            presetName = name;
    }
    else if (!skip)
    {
        presetName = "Default";
    }
    return 1;
}

void OTTableXY::readValues(OTChunk& chunk, int version, long long storedEntries, long long storedRows, bool skip)
{
    const unsigned long e = static_cast<unsigned long>(storedEntries);
    const unsigned long r = static_cast<unsigned long>(storedRows);
    const unsigned long n = static_cast<unsigned long>(size);
    // Blocks before version 1002 hold shares of the range; later ones hold plain values.
    if (version < 1002)
    {
        for (unsigned long y = 0; y < r; ++y)
            for (unsigned long x = 0; x < e; ++x)
            {
                const float v = chunk.getFloat();
                if (!skip)
                    tables[rowOrZero(y)]->setValueRelative(x, v);
            }
        return;
    }
    // Entries are taken one to one when the lengths agree or readMode is 2. What lies outside the
    // stack is read and dropped.
    if (skip || e == n || readMode == 2)
    {
        for (unsigned long y = 0; y < r; ++y)
            for (unsigned long x = 0; x < e; ++x)
            {
                const float v = chunk.getFloat();
                if (!skip && y < sizeY && x < n)
                    tables[y]->setValue(x, v);
            }
        return;
    }
    // Resample a row of another length into this stack's rows; without entries on either side
    // the values are dropped.
    for (unsigned long y = 0; y < r; ++y)
    {
        OTTable* row = y < sizeY ? tables[y] : nullptr;
        if (e > n)
        {
            // A longer stored row is averaged in groups: 8 entries into 4 make pairs, and 1 and 3
            // become 2. With 10 into 4 the groups are still pairs, and the fifth is dropped by the
            // x < n test. With n of 0 the group is 0 and the values are just consumed.
            const unsigned long group = n == 0 ? 0 : e / n;
            unsigned long x = 0;
            float sum = 0.0f;
            unsigned long inGroup = 0;
            for (unsigned long i = 0; i < e; ++i)
            {
                sum += chunk.getFloat();
                if (group == 0 || ++inGroup < group)
                    continue;
                if (row != nullptr && x < n)
                    row->setValue(x, sum / static_cast<float>(group));
                ++x;
                sum = 0.0f;
                inGroup = 0;
            }
        }
        else
        {
            // A shorter stored row has its entries repeated: 4 into 8 writes each twice. With 3
            // into 8 the repeat is also 2, so entries 0 to 5 are written and 6 and 7 keep what
            // they had.
            const unsigned long repeat = e == 0 ? 0 : n / e;
            unsigned long x = 0;
            for (unsigned long i = 0; i < e; ++i)
            {
                const float v = chunk.getFloat();
                for (unsigned long k = 0; k < repeat && row != nullptr; ++k)
                    row->setValue(x++, v);
            }
        }
    }
}

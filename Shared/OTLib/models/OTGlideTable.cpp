/*
 * Holds a grid of step values with parallel glide flags and edits one layer of it at a time. init
 * sizes both arrays together, and the editing methods check hasLayer first, so an empty table or a
 * currentLayer out of range turns them into no-ops. read and write move the whole grid through a
 * chunk, while copy and paste work on the current layer by way of two clipboards shared by the
 * glide tables. The source of a paste can therefore differ in size from its target.
 */
#include "OTLib/models/OTGlideTable.h"

#include <algorithm>
#include <cmath>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSystemInfo.h"

OTCopyHelper s_glidetabletableCopyHelper;
OTCopyHelper s_glidetableDimensionalCopyHelper;

OTGlideTable::OTGlideTable(OTSystemInfo* sys, unsigned long steps, unsigned long layers,
                           bool notRegistered, int unused)
    : notRegistered(notRegistered), sys(sys)
{
    // Sizing comes before registration, so the table already has its arrays when it enters the
    // context's list.
    init(steps, layers);
    if (!notRegistered && sys != nullptr)
        sys->addInitInterface(this);
}

OTGlideTable::~OTGlideTable()
{
    deInit();
    // Repeats the constructor's test, so notRegistered and sys must not change during the table's
    // life, or adding and removing would no longer pair up.
    if (!notRegistered && sys != nullptr)
        sys->removeInitInterface(this);
}

void OTGlideTable::init(unsigned long stepCount, unsigned long layerCount)
{
    // Old contents are dropped even when the size is unchanged. currentLayer and maximum survive,
    // so after shrinking to fewer layers currentLayer may lie outside the table until it is set
    // again.
    deInit();
    values.assign(layerCount, std::vector<float>(stepCount, 0.0f));
    glides.assign(layerCount, std::vector<std::int64_t>(stepCount, 0));
    steps = stepCount;
    layers = layerCount;
}

void OTGlideTable::deInit()
{
    values.clear();
    glides.clear();
    steps = 0;
    layers = 0;
}

// The six header values are consumed in the order write stores them; tag and version are not
// compared. The table is changed only after the counts have passed the checks.
int OTGlideTable::read(OTChunk& chunk, bool skip)
{
    chunk.getInt(); // tag
    chunk.getInt(); // version
    const int storedLayers = chunk.getInt();
    const int storedSteps = chunk.getInt();
    chunk.getInt(); // current layer, not taken
    const int storedMaximum = chunk.getInt();

    // Negative counts become 0 here, so they add nothing to words. Each count is below 2^31, which
    // keeps the doubled product within 64 bits.
    const std::uint64_t layerCount = storedLayers > 0 ? static_cast<std::uint64_t>(storedLayers) : 0;
    const std::uint64_t stepCount = storedSteps > 0 ? static_cast<std::uint64_t>(storedSteps) : 0;
    const std::uint64_t words = layerCount * stepCount * 2;

    // A block cannot hold more than the words that follow it; a stream chunk's end is unknown.
    if (chunk.kind != OTChunk::kStorageStream)
    {
        // The comparison keeps the unsigned subtraction from wrapping when the position is already
        // past the end.
        const std::uint64_t remaining =
            chunk.position < chunk.getBufferWords() ? chunk.getBufferWords() - chunk.position : 0;
        if (chunk.hasOverrun() || words > remaining)
        {
            // Moves to the end because the claimed length cannot be used to find where the block
            // stops.
            chunk.position = chunk.getBufferWords();
            return 3;
        }
    }
    const bool absurd = storedLayers < 0 || storedSteps < 0 || layerCount > kMaxLayers || stepCount > kMaxSteps;
    if (skip || absurd)
    {
        // Steps over the payload so the chunk stands behind the block. For a stream the overrun
        // test is what ends the loop when the counts claim more than there is.
        for (std::uint64_t i = 0; i < words && !chunk.hasOverrun(); ++i)
            chunk.getInt();
        return absurd ? 3 : 1;
    }

    init(static_cast<unsigned long>(stepCount), static_cast<unsigned long>(layerCount));
    maximum = static_cast<float>(storedMaximum);
    for (std::uint64_t l = 0; l < layers; ++l)
    {
        for (std::uint64_t s = 0; s < steps; ++s)
        {
            values[l][s] = chunk.getFloat();
            glides[l][s] = chunk.getInt();
        }
    }
    return 1;
}

// Value and glide alternate step by step, so 1 layer of 16 steps gives 6 header entries and 32
// payload entries. The cast drops any fraction of maximum.
void OTGlideTable::write(OTChunk& chunk)
{
    chunk.addInt(kTag);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(layers));
    chunk.addInt(static_cast<int>(steps));
    chunk.addInt(static_cast<int>(currentLayer));
    chunk.addInt(static_cast<int>(maximum));
    for (std::uint64_t l = 0; l < layers; ++l)
    {
        for (std::uint64_t s = 0; s < steps; ++s)
        {
            chunk.addFloat(values[l][s]);
            chunk.addInt(static_cast<int>(glides[l][s]));
        }
    }
}

float OTGlideTable::getValue(unsigned long step) const
{
    if (!hasLayer())
        return 0.0f;
    // hasLayer guarantees at least one step, so steps - 1 cannot wrap. A step past the end reads
    // the last one.
    return values[currentLayer][std::min<std::uint64_t>(step, steps - 1)];
}

std::int64_t OTGlideTable::getGlide(unsigned long step) const
{
    if (!hasLayer())
        return 0;
    return glides[currentLayer][std::min<std::uint64_t>(step, steps - 1)];
}

void OTGlideTable::setValue(unsigned long step, float value)
{
    if (hasLayer())
        values[currentLayer][std::min<std::uint64_t>(step, steps - 1)] = value;
}

void OTGlideTable::setGlide(unsigned long step, std::int64_t glide)
{
    if (hasLayer())
        glides[currentLayer][std::min<std::uint64_t>(step, steps - 1)] = glide;
}

void OTGlideTable::incValue(unsigned long step)
{
    if (!hasLayer())
        return;
    const float v = getValue(step);
    // maximum itself is a valid value: with maximum 3 the cycle is 0, 1, 2, 3, 0. deIncValue runs
    // it backwards, from 0 to 3.
    setValue(step, v == maximum ? 0.0f : v + 1.0f);
}

void OTGlideTable::deIncValue(unsigned long step)
{
    if (!hasLayer())
        return;
    const float v = getValue(step);
    setValue(step, v <= 0.0f ? maximum : v - 1.0f);
}

void OTGlideTable::incBtnValue(unsigned long step)
{
    if (!hasLayer())
        return;
    // Toggles the flag; a stored glide other than 1 becomes 1.
    setGlide(step, getGlide(step) == 1 ? 0 : 1);
}

void OTGlideTable::getYData(float* out) const
{
    if (!hasLayer())
        return;
    std::copy(values[currentLayer].begin(), values[currentLayer].end(), out);
}

void OTGlideTable::defaultize()
{
    if (!hasLayer())
        return;
    std::fill(values[currentLayer].begin(), values[currentLayer].end(), 0.0f);
    std::fill(glides[currentLayer].begin(), glides[currentLayer].end(), 0);
}

void OTGlideTable::mutate()
{
    if (!hasLayer())
        return;
    for (float& value : values[currentLayer])
    {
        // Steps at 0 stay at 0, so mutation keeps the pattern's gaps.
        if (value == 0.0f)
            continue;
        // The generator's next state s scaled by 2^-33, plus 0.25: a factor in 0 .. 0.5.
        const float factor = OTLIB::getRandValue1_1() * 0.25f + 0.25f;
        float v = value + factor * (maximum - 1.0f);
        // With maximum 5, a value of 3 and factor 0.25 give 4, while factor 0.5 gives 5, which
        // wraps to 1. Written as negated comparisons, both tests also catch NaN.
        if (!(v < maximum))
            v = 1.0f;
        if (!(v > 0.0f))
            v = maximum - 1.0f;
        value = v;
    }
}

void OTGlideTable::randomize()
{
    if (!hasLayer())
        return;
    for (std::uint64_t s = 0; s < steps; ++s)
    {
        const float r = OTLIB::getRandValue(0);
        float v;
        // With a density set, the first draw only decides whether the step gets a value, and a
        // second draw picks it. At density 0 the first draw is the value: 0.6 with maximum 4 gives
        // floor(2.9) = 2.
        if (density != 0.0f)
        {
            v = 0.0f;
            if (r > density)
                v = std::floor(OTLIB::getRandValue(0) * maximum + 0.5f);
        }
        else
        {
            v = std::floor(r * maximum + 0.5f);
        }
        values[currentLayer][s] = v;
        glides[currentLayer][s] = OTLIB::getRandValue(0) > density ? 1 : 0;
    }
}

void OTGlideTable::leftShift(unsigned long first, unsigned long end)
{
    if (!hasLayer())
        return;
    std::uint64_t b = (end == 0 || end > steps) ? steps : end;
    std::uint64_t a = std::min<std::uint64_t>(first, steps - 1);
    auto& v = values[currentLayer];
    auto& g = glides[currentLayer];
    if (b - 1 <= a)
    {
        v[b - 1] = v[a];
        return;
    }
    // The head is saved because the loop overwrites it first. Values 1 2 3 4 become 2 3 4 1.
    const float head = v[a];
    for (std::uint64_t s = a; s + 1 < b; ++s)
    {
        v[s] = v[s + 1];
        g[s] = 0;
    }
    v[b - 1] = head;
}

void OTGlideTable::rightShift(unsigned long first, unsigned long end)
{
    if (!hasLayer())
        return;
    // The end is exclusive, and 0 or anything past the table means the table's end.
    std::uint64_t b = (end == 0 || end > steps) ? steps : end;
    std::uint64_t a = first;
    if (!(a + 1 < b))
        return;
    auto& v = values[currentLayer];
    auto& g = glides[currentLayer];
    const float lastValue = v[b - 1];
    const std::int64_t lastGlide = g[b - 1];
    // Runs from the top down so that each step is read before it is overwritten; 1 2 3 4 becomes 4
    // 1 2 3, with the glides moving along.
    for (std::uint64_t s = b - 1; s > a; --s)
    {
        v[s] = v[s - 1];
        g[s] = g[s - 1];
    }
    v[a] = lastValue;
    g[a] = lastGlide;
}

void OTGlideTable::copy(unsigned long first, unsigned long end)
{
    // A copyGroup of -1 keeps this table off the clipboard.
    if (copyGroup != -1)
        s_glidetabletableCopyHelper.doCopy(this, first, end);
}

void OTGlideTable::paste(unsigned long first, unsigned long end)
{
    pasteFrom(s_glidetabletableCopyHelper.find(copyGroup), first, end);
}

void OTGlideTable::doDimensionalCopy(unsigned long first, unsigned long end)
{
    if (dimensionalCopyGroup != -1)
        s_glidetableDimensionalCopyHelper.doDimensionalCopy(this, first, end);
}

void OTGlideTable::doDimensionalPaste(unsigned long first, unsigned long end)
{
    pasteFrom(s_glidetableDimensionalCopyHelper.findDimensional(dimensionalCopyGroup), first, end);
}

void OTGlideTable::pasteFrom(OTInitInterface* held, unsigned long first, unsigned long end)
{
    // The cast gives null both for an empty clipboard and for a held object of another type, and
    // the paste then does nothing.
    auto* source = dynamic_cast<OTGlideTable*>(held);
    if (source == nullptr || !hasLayer() || !source->hasLayer())
        return;

    std::uint64_t a = first;
    std::uint64_t b = end;
    if (a == b)
    {
        // The whole table but its last step.
        a = 0;
        b = steps - 1;
    }
    // Bounds the writes to this table; the source is bounded separately below.
    b = std::min<std::uint64_t>(b, steps);

    std::uint64_t rangeStart = source->copyRangeStart;
    std::uint64_t rangeEnd = source->copyRangeEnd;
    if (rangeStart == rangeEnd)
    {
        rangeStart = 0;
        rangeEnd = steps >= 2 ? steps - 2 : 0;
    }

    const auto& sv = source->values[source->currentLayer];
    const auto& sg = source->glides[source->currentLayer];
    std::uint64_t src = rangeStart;
    for (std::uint64_t t = a; t < b; ++t)
    {
        // The source may be shorter than the copied range or this table, so its index stops at its
        // last step.
        const std::uint64_t from = std::min<std::uint64_t>(src, source->steps - 1);
        values[currentLayer][t] = sv[from];
        glides[currentLayer][t] = sg[from];
        ++src;
        // The range end is exclusive and the source repeats: range 2 to 5 pasted over 8 steps
        // takes 2, 3, 4, 2, 3, 4, 2, 3.
        if (src == rangeEnd)
            src = rangeStart;
    }
}

// The clone stays out of the context's list, and the table keeps no pointer to it. It carries the
// grid and the edited layer, which pasteFrom reads from its source.
OTInitInterface* OTGlideTable::createClone()
{
    auto* clone = new OTGlideTable(sys, static_cast<unsigned long>(steps), static_cast<unsigned long>(layers), true);
    clone->values = values;
    clone->glides = glides;
    clone->currentLayer = currentLayer;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyGroup = copyGroup;
    clone->dimensionalCopyGroup = dimensionalCopyGroup;
    return clone;
}

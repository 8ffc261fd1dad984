/*
 * Holds a row of floats in a block one entry longer than the row; that extra wrap entry lets
 * interpolation past the final entry run back to entry 0 without a special case. The indexed
 * getters and setters check the index against size and then the busy bit, and the relative forms
 * convert shares of 0 to 1 to and from the table's range. Resizing fills a new block beside the
 * old one and swaps it in under the busy bit. The thread holding that bit can still use the
 * ordinary getters and setters, which the default fill and the random edits rely on.
 */
#include "OTLib/models/OTTable.h"

#include <chrono>
#include <cmath>
#include <new>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTMorphChunk.h"
#include "OTLib/base/OTSystemInfo.h"

constinit OTTable* copytable = nullptr;

float clip01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    // Not-a-number fails both comparisons above and comes back unchanged.
    return value;
}

namespace {

// The aligned delete in freeValues must name the same alignment as the allocation, so both take it
// from here.
constexpr std::align_val_t kValueAlignment{16};

float roundHalfUp(float value)
{
    // The cast truncates, so adding a half rounds values from 0 up to the nearest whole number:
    // 2.4 gives 2 and 2.5 gives 3.
    return static_cast<float>(static_cast<long long>(value + 0.5f));
}

}  // namespace

OTTable::OTTable(OTSystemInfo& context, unsigned long n) : sys(&context), loopEnd(static_cast<float>(n))
{
    kindNumber = 4;
    // Inside a constructor the virtual call runs this class's setSize even when a derived object
    // is being built, so a derived class has to size its own parts afterwards. With n of 0 it
    // returns at once and values stays null.
    setSize(n, kOTTableCopyRebuild);
    flags.fetch_or(kConstructionFlags);
}

OTTable::~OTTable()
{
    dealloc();
    // paste follows this raw pointer later, so it must not outlive the table it names.
    if (copytable == this)
        copytable = nullptr;
}

float* OTTable::allocValues(unsigned long count)
{
    // The nothrow form reports failure as null, which setSize answers by leaving an empty table.
    return static_cast<float*>(::operator new[](count * sizeof(float), kValueAlignment, std::nothrow));
}

void OTTable::freeValues(float* block)
{
    if (block == nullptr)
        return;
    // The entry is taken out of the memory manager while the block still exists; the release
    // follows.
    if ((flags.load() & kRegisterMemory) && sys->memoryManager)
        sys->memoryManager->removeEntry(block);
    ::operator delete[](block, kValueAlignment);
}

void OTTable::dealloc()
{
    freeValues(values);
    values = nullptr;
    // A size of 0 makes the index checks turn down each access, so the null block is not touched.
    // The range, the default and beats stay.
    size = 0;
}

void OTTable::holdBusy()
{
    // Calls nest: read holds the bit around setSize, which holds it again, and the outermost call
    // alone publishes it. busyDepth is a plain int, so whole-table operations must come from one
    // thread at a time.
    if (busyDepth++ == 0)
    {
        // The owner is stored before the bit. A thread that sees the bit in refused then also sees
        // whose it is; in the other order the owner could be judged a stranger.
        busyOwner.store(std::this_thread::get_id(), std::memory_order_release);
        flags.fetch_or(kBusy, std::memory_order_acq_rel);
    }
}

void OTTable::releaseBusy()
{
    // The depth test makes a release without a matching hold do nothing.
    if (busyDepth > 0 && --busyDepth == 0)
    {
        flags.fetch_and(~kBusy, std::memory_order_acq_rel);
        busyOwner.store(std::thread::id(), std::memory_order_release);
    }
}

void OTTable::waitForViewLock() const
{
    while (flags.load(std::memory_order_acquire) & kViewLock)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

float OTTable::relative(float value) const
{
    // With a range of 20 to 120 the value 70 gives 50 / 100 = 0.5; values outside the range end at
    // 0 or 1.
    return clip01((value - min) / std::fabs(max - min));
}

float OTTable::absolute(float share) const
{
    return min + std::fabs(max - min) * clip01(share);
}

float OTTable::countLimit() const
{
    // 100 and -100 (no slice sampler has published a count yet) both mean "no limit".
    const float last = sys->lastSliceIndex;
    return (last == 100.0f || last == -100.0f) ? 0.0f : last;
}

void OTTable::writeEntry(unsigned long index, float value)
{
    // There is no bounds check here. Callers test index < size first, which also rules out a null
    // block because dealloc clears both together.
    values[index] = value;
    if (index == 0)
        values[size] = value;
}

void OTTable::setSize(unsigned long n, OTTableCopyMode mode)
{
    // An unchanged length returns before the mode is looked at, so a rebuild request at the same
    // size leaves the values alone.
    if (n == size)
        return;
    // The bit goes up before the wait, so other threads are already refused while the view
    // finishes.
    holdBusy();
    waitForViewLock();
    if (n == 0)
    {
        dealloc();
        releaseBusy();
        return;
    }
    float* fresh = allocValues(n + 1);
    if (fresh == nullptr)
    {
        // A failed allocation drops the old block too and leaves an empty table, not one of the
        // old length.
        dealloc();
        releaseBusy();
        return;
    }
    const unsigned long old = static_cast<unsigned long>(size);
    for (unsigned long j = 0; j <= n; ++j)
        fresh[j] = defaultValue;
    if (mode == kOTTableCopyStretch && values != nullptr)
    {
        // Going from 4 entries to 8 gives a step of 0.5, so the new entries take old ones 0, 0, 1,
        // 1, 2, 2, 3, 3 and the new wrap entry takes the old one.
        const float step = static_cast<float>(old) / static_cast<float>(n);
        float s = 0.0f;
        for (unsigned long j = 0; j <= n; ++j)
        {
            fresh[j] = values[static_cast<unsigned long>(s)];
            s += step;
            // Rounding in the running sum could carry s past the old wrap entry, the last one that
            // may be read.
            if (s > static_cast<float>(old))
                s = static_cast<float>(old);
        }
    }
    else if (mode == kOTTableCopyKeep && values != nullptr)
    {
        // Growing from 4 to 6 entries copies 0 to 3 and leaves 4 and 5 at the default filled in
        // above.
        for (unsigned long j = 0; j < old && j < n; ++j)
            fresh[j] = values[j];
    }
    if ((flags.load() & kRegisterMemory) && sys->memoryManager)
        sys->memoryManager->addEntry(fresh, (n + 1) * sizeof(float));
    freeValues(values);
    values = fresh;
    size = n;
    // defaultize writes through setValue, which checks the new size and stores into the new block,
    // so both must be in place first. The busy bit does not stop it because this thread owns it.
    if (mode != kOTTableCopyKeep && mode != kOTTableCopyStretch)
        defaultize();
    // With controlRate 64 and samplesPerBeat 24000, 375 entries make one beat.
    beats = static_cast<float>(n) * sys->controlRate / sys->samplesPerBeat;
    limitEntries();
    releaseBusy();
}

void OTTable::limitEntries()
{
    for (unsigned long i = 0; i <= size; ++i)
    {
        if (values[i] > max)
            values[i] = max;
        else if (!(values[i] >= min))
            values[i] = min;
    }
}

void OTTable::setBeats(float newBeats, OTTableCopyMode mode)
{
    beats = newBeats;
    // The count is truncated and setSize then recomputes beats from it: at 24000 samples per beat
    // and a control rate of 64, half a beat asks for 187.5 entries, gets 187 and ends as about
    // 0.4987. If the count does not change, the requested length stays.
    setSize(static_cast<unsigned long>(sys->samplesPerBeat * newBeats / sys->controlRate), mode);
}

void OTTable::setBars(float bars, OTTableCopyMode mode)
{
    // A bar is taken as four beats, so 2 bars ask for 8 beats.
    setBeats(4.0f * bars, mode);
}

void OTTable::upShift(unsigned long from, unsigned long to)
{
    if (values == nullptr || to <= from)
        return;
    // A table of range 0 to 1 moves by a twentieth, other ranges by a whole unit. The result stops
    // at max, so 0.98 becomes 1, and the entry at to is left out.
    const float step = (max == 1.0f && min == 0.0f) ? 0.05f : 1.0f;
    for (unsigned long i = from; i < to && i < size; ++i)
    {
        values[i] += step;
        if (values[i] >= max)
            values[i] = max;
    }
}

void OTTable::downShift(unsigned long from, unsigned long to)
{
    if (values == nullptr || to <= from)
        return;
    const float step = (max == 1.0f && min == 0.0f) ? 0.05f : 1.0f;
    for (unsigned long i = from; i < to && i < size; ++i)
    {
        values[i] -= step;
        if (values[i] < min)
            values[i] = min;
    }
}

void OTTable::defaultize()
{
    if (values == nullptr)
        return;
    // The marker default asks for a ramp instead of a constant. With a limit of 4 the entries run
    // 0, 1, 2, 3, 0, 1; without one they keep counting, and when setSize is the caller it clamps
    // the counts above max afterwards.
    if (defaultValue == kCountingDefault && max > 1.0f)
    {
        const float limit = countLimit();
        float x = 0.0f;
        for (unsigned long i = 0; i < size; ++i)
        {
            setValue(i, x);
            x += 1.0f;
            if (limit != 0.0f && !(x < limit))
                x = 0.0f;
        }
        return;
    }
    for (unsigned long i = 0; i < size; ++i)
        setValue(i, defaultValue);
}

float OTTable::getValue(float position)
{
    // Written as a negated range test so that not-a-number also gives 0.
    if (!(position >= 0.0f && position < static_cast<float>(size)))
        return 0.0f;
    if (!(flags.load(std::memory_order_relaxed) & kInterpolate))
        return getValue(static_cast<unsigned long>(position));
    if (refused())
        return 0.0f;
    readPosition = position;
    const unsigned long k = static_cast<unsigned long>(position);
    // For the last entry k + 1 is the wrap entry. In a table of 4 with entry 3 at 0.8 and entry 0
    // at 0.4, position 3.25 gives 0.8 + 0.25 * (0.4 - 0.8) = 0.7.
    return values[k] + (position - static_cast<float>(k)) * (values[k + 1] - values[k]);
}

float OTTable::getValue(unsigned long index)
{
    if (index >= size || refused())
        return 0.0f;
    readPosition = static_cast<float>(index);
    return values[index];
}

float OTTable::getValue() const
{
    // Reads again where the last accepted read left readPosition, and interpolates whether or not
    // kInterpolate is set.
    const float p = readPosition;
    if (!(p >= 0.0f && p < static_cast<float>(size)) || refused())
        return 0.0f;
    const unsigned long k = static_cast<unsigned long>(p);
    return values[k] + (p - static_cast<float>(k)) * (values[k + 1] - values[k]);
}

void OTTable::setValue(unsigned long index, float value)
{
    if (index >= size || refused())
        return;
    if (flags.load() & kNoRepeats)
    {
        // Entry 0 is compared with the last entry, since the table is played round. A second 0.5
        // becomes 0.5001; at a max of 1 a second 1 becomes 0.9999. The following neighbour is not
        // looked at.
        const float previous = values[index == 0 ? size - 1 : index - 1];
        if (value == previous)
            value = (value <= max - 0.0001f) ? value + 0.0001f : value - 0.0001f;
    }
    writeEntry(index, value);
}

void OTTable::setValue(float value)
{
    const float p = writePosition;
    if (!(p >= 0.0f && p < static_cast<float>(size)) || refused())
        return;
    values[static_cast<unsigned long>(p)] = value;
    if (p == 0.0f)
        values[size] = value;
}

void OTTable::setValueFloat(float value)
{
    setValue(value);
}

void OTTable::setValueInteger(float value)
{
    // Ends in the virtual setValue, so a derived table's override receives the rounded value.
    setValueFloat(roundHalfUp(value));
}

float OTTable::getValueRelative(float position) const
{
    if (!(position >= 0.0f && position < static_cast<float>(size)) || refused())
        return 0.0f;
    // Dropping the fraction here makes the interpolation term below zero. Unlike getValue, this
    // read leaves readPosition alone.
    if (!(flags.load(std::memory_order_relaxed) & kInterpolate))
        position = static_cast<float>(static_cast<unsigned long>(position));
    const unsigned long k = static_cast<unsigned long>(position);
    return relative(values[k] + (position - static_cast<float>(k)) * (values[k + 1] - values[k]));
}

float OTTable::getValueRelative(unsigned long index) const
{
    if (index >= size || refused())
        return 0.0f;
    return relative(values[index]);
}

void OTTable::setValueRelative(unsigned long index, float share)
{
    if (index >= size || refused())
        return;
    share = clip01(share);
    float v = absolute(share);
    const std::uint32_t bits = flags.load();
    if (bits & kNoRepeats)
    {
        if (v == values[index == 0 ? size - 1 : index - 1])
            v += 0.0001f;
    }
    if (bits & kIntegerMode)
    {
        // Adding 1 to the span gives each whole number an equal part of the share. For 0 to 3, a
        // share of 0.3 gives 1.2 and so 1; a share of 1 gives 4, which the clamp brings back to 3.
        v = min + static_cast<float>(static_cast<long long>((std::fabs(max - min) + 1.0f) * share));
        if (v < min)
            v = min;
        else if (v > max)
            v = max;
    }
    writeEntry(index, v);
}

void OTTable::setValueRelative(float position, float share)
{
    if (!(position >= 0.0f && position < static_cast<float>(size)))
        return;
    setValueRelative(static_cast<unsigned long>(position), share);
}

void OTTable::setIntegerMode(bool on)
{
    if (!on)
    {
        flags.fetch_and(~kIntegerMode);
        return;
    }
    if (!refused() && values != nullptr)
    {
        for (unsigned long i = 0; i < size; ++i)
        {
            // Rounding can leave the range, as 2.6 does by becoming 3 when max is 2.6, hence the
            // clamp. Switching the mode off clears the bit but does not bring the fractions back.
            float v = roundHalfUp(values[i]);
            if (v < min)
                v = min;
            else if (v > max)
                v = max;
            values[i] = v;
        }
    }
    flags.fetch_or(kIntegerMode);
}

void OTTable::copy()
{
    copytable = this;
}

void OTTable::paste()
{
    OTTable* source = copytable;
    // Tables of different length are not fitted to each other; the paste is dropped.
    if (source == nullptr || source == this || size == 0 || source->size != size)
        return;
    for (unsigned long i = 0; i < size; ++i)
        setValue(i, source->getValue(i));
}

void OTTable::setLoopS(float position)
{
    if (position >= 0.0f && position <= static_cast<float>(size))
        loopStart = position;
}

void OTTable::setLoopE(float position)
{
    if (position >= 0.0f && position <= static_cast<float>(size))
        loopEnd = position;
}

void OTTable::normalize()
{
    if (values == nullptr)
        return;
    holdBusy();
    // Clamps and does not rescale: in a range of 0 to 1, 1.7 becomes 1 while 0.5 stays 0.5.
    limitEntries();
    releaseBusy();
}

void OTTable::outofrangefix()
{
    if (values == nullptr)
        return;
    holdBusy();
    // Unlike normalize, an outlier gets the default instead of the nearest limit. Not-a-number
    // fails both tests and stays.
    for (unsigned long i = 0; i <= size; ++i)
        if (values[i] > max || values[i] < min)
            values[i] = defaultValue;
    releaseBusy();
}

void OTTable::checkForRepeat()
{
    if (values == nullptr || !(flags.load() & kNoRepeats))
        return;
    // The walk ends at the wrap entry; nothing is stored beyond it.
    for (unsigned long i = 1; i <= size; ++i)
        if (values[i] == values[i - 1])
            values[i] += (values[i] > max - 0.0001f) ? -0.0001f : 0.0001f;
}

void OTTable::middlefilter(unsigned long from, unsigned long to)
{
    if (values == nullptr)
        return;
    // Entry 0 has no left neighbour and is skipped; the last entry uses the wrap entry as its
    // right one.
    const unsigned long a = from == 0 ? 1 : from;
    const unsigned long b = to < size ? to : static_cast<unsigned long>(size);
    // The pass works in place, so the left neighbour is already smoothed: 0, 1, 0, 0 turns into 0,
    // 0.8, 0.08, 0.008.
    for (unsigned long i = a; i < b; ++i)
        values[i] = 0.1f * (values[i - 1] + values[i + 1]) + 0.8f * values[i];
}

void OTTable::leftShift(unsigned long from, unsigned long to)
{
    if (values == nullptr)
        return;
    const unsigned long e = (to == 0 || to > size) ? static_cast<unsigned long>(size) : to;
    if (from + 1 > e)
        return;
    // Saved before the loop overwrites it: 1, 2, 3, 4 becomes 2, 3, 4, 1.
    const float first = getValue(from);
    for (unsigned long i = from; i + 1 < e; ++i)
        setValue(i, getValue(i + 1));
    setValue(e - 1, first);
}

void OTTable::rightShift(unsigned long from, unsigned long to)
{
    if (values == nullptr)
        return;
    const unsigned long e = (to == 0 || to > size) ? static_cast<unsigned long>(size) : to;
    if (from + 1 > e)
        return;
    const float last = getValue(e - 1);
    // Runs downwards so that an entry is read before it is overwritten: 1, 2, 3, 4 becomes 4, 1,
    // 2, 3.
    for (unsigned long i = e - 1; i > from; --i)
        setValue(i, getValue(i - 1));
    setValue(from, last);
}

void OTTable::mutate()
{
    if (values == nullptr)
        return;
    holdBusy();
    for (unsigned long i = 0; i < size; ++i)
    {
        const float change = OTLIB::getRandValue1_1() * 0.1f;  // the next state x 0.2 x 2^-32
        // The change is a share of the range, and setValueRelative clips the sum to 0 to 1.
        setValueRelative(i, getValueRelative(i) + change);
    }
    releaseBusy();
}

void OTTable::randomize()
{
    if (values == nullptr)
        return;
    holdBusy();
    const float limit = countLimit();
    for (unsigned long i = 0; i < size; ++i)
    {
        const float a = sys->randomRangeStart;
        const float b = sys->randomRangeEnd;
        // A start above the end means a range that wraps through 1. From 0.8 to 0.2 the span is
        // 0.4, x runs from 0.8 towards 1.2, and the part above 1 comes back as 0 to 0.2.
        const float span = b >= a ? std::fabs(a - b) : 1.0f - std::fabs(a - b);
        float x = OTLIB::getRandValue(0) * span + a;
        if (x > 1.0f)
            x -= 1.0f;
        // Scales the share so that a counting table stays below its limit: with limit 8, max 15
        // and min 0, a share of 1 becomes 7 / 15 and is stored as 7.
        if (limit != 0.0f && defaultValue == kCountingDefault && limit - 1.0f < max)
            x = x * (limit - 1.0f) / max;
        // The second draw happens only with a density above 0, so density also changes which
        // random numbers later entries get.
        if (density > 0.0f && OTLIB::getRandValue(0) < density)
            setValue(i, defaultValue);
        else
            setValueRelative(i, x);
    }
    releaseBusy();
}

int OTTable::read(OTChunk& chunk, bool skip)
{
    const float storedDefault = chunk.getFloat();
    const float storedMax = chunk.getFloat();
    const float storedMin = chunk.getFloat();
    const int word = chunk.getInt();
    int version = 0;
    bool current = false;
    long long count = word;
    // The older layout has the entry count in this place, so the word itself serves as count
    // unless it is the magic number.
    if (word == kMagic)
    {
        version = chunk.getInt();
        count = chunk.getInt();
        current = true;
    }
    // A size the chunk cannot hold: nothing is allocated and the table stays as it was.
    if (count < 0 || static_cast<unsigned long long>(count) > chunk.wordsRemaining())
        return 1;
    const unsigned long n = static_cast<unsigned long>(count);
    if (skip)
    {
        // The values are still consumed, so the chunk stands behind the block for the next reader.
        for (unsigned long i = 0; i < n; ++i)
            chunk.getFloat();
        return 1;
    }
    holdBusy();
    // The default and range go in before setSize, whose refill and clamping use them.
    defaultValue = storedDefault;
    max = storedMax;
    min = storedMin;
    setSize(n, kOTTableCopyRebuild);
    releaseBusy();
    const bool absoluteValues = current && version >= 1;
    for (unsigned long i = 0; i < n; ++i)
    {
        const float v = chunk.getFloat();
        // The current layout holds plain values, the older one shares of the range just stored.
        if (absoluteValues)
            setValue(i, v);
        else
            setValueRelative(i, v);
    }
    return 1;
}

void OTTable::write(OTChunk& chunk)
{
    chunk.addFloat(defaultValue);
    chunk.addFloat(max);
    chunk.addFloat(min);
    chunk.addInt(kMagic);
    chunk.addInt(kVersion);
    chunk.addInt(static_cast<int>(size));
    // The wrap entry is not written; storing entry 0 on reading restores it.
    for (unsigned long i = 0; i < size; ++i)
        chunk.addFloat(values[i]);
}

void OTTable::readMorphChunk(OTMorphChunk& morph)
{
    // A vector longer than the table does no harm, as setValueRelative drops indexes from size on.
    for (std::size_t i = 0; i < morph.size(); ++i)
        setValueRelative(static_cast<unsigned long>(i), morph[i]);
}

void OTTable::writeMorphChunk(OTChunk& chunk, OTMorphChunk& morph)
{
    chunk.getFloat();
    const float storedMax = chunk.getFloat();
    const float storedMin = chunk.getFloat();
    // A block in the current form carries magic, version and size before absolute values,
    // which the vector takes as shares of the block's range like the older form's.
    const bool current = chunk.getInt() == kMagic;
    if (current)
    {
        chunk.getInt();
        chunk.getInt();
    }
    const float span = std::fabs(storedMax - storedMin);
    for (unsigned long i = 0; i < size && chunk.wordsRemaining() > 0; ++i)
    {
        const float v = chunk.getFloat();
        // A stored 70 in a block of range 20 to 120 becomes 0.5. A block with an empty range
        // passes its values through, which avoids dividing by zero.
        morph.push_back(current && span > 0.0f ? clip01((v - storedMin) / span) : v);
    }
}

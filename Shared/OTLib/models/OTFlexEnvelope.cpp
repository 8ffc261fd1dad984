/*
 * Edits and stores an envelope made of points joined by exponential segments. The segment between
 * points i - 1 and i is described by point i, whose slope, offset, amplitude and ratio belong
 * together. Edits change positions, levels or slopes, and calcSlope or calcinc then derives the
 * other values from them. When grid sync is on, that same step also moves points onto the grid.
 * Saving writes just the edited values, and loading derives the rest again.
 */
#include "OTLib/models/OTFlexEnvelope.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OTLib/base/OTChunk.h"
#include "corefoundation/CFAtomicFile.h"

namespace {

// Words of the block before its points, and per point.
constexpr unsigned long long kHeadWords = 6;
constexpr unsigned long long kPointWords = 3;

float clampLevel(float v)
{
    if (v > 1.0f)
        return 1.0f;
    // Written as a negation so that a NaN also becomes 0.
    if (!(v >= 0.0f))
        return 0.0f;
    return v;
}

// K and A of the curve A x b^t + K from the levels at both ends of a segment.
void curve(float from, float to, float b, float& k, float& a)
{
    // Chosen so that the curve meets both levels: t = 0 gives A + K = from, and t = 1 gives A x b
    // + K = to. From 0 to 1 with b = 2, K is -1 and A is 1, so the middle lies at about 0.41. b
    // must not be 1, as both terms divide by b - 1.
    const float d = from - to;
    const float spread = b / (b - 1.0f) * std::fabs(d);
    if (d >= 0.0f)
    {
        k = spread + (from < to ? from : to);
        a = std::fabs(d) / (1.0f - b);
    }
    else
    {
        k = to - spread;
        a = std::fabs(d) / (b - 1.0f);
    }
}

// A float position as a 32-bit integer, held within that range.
std::int32_t toInt32(float x)
{
    // Converting a float outside the integer's range is undefined in C++, so the limits are tested
    // first. The negated test sends NaN to the lower limit.
    if (!(x > -2147483648.0f))
        return INT32_MIN;
    if (!(x < 2147483648.0f))
        return INT32_MAX;
    return static_cast<std::int32_t>(x);
}

float randomShare()
{
    return static_cast<float>(std::rand()) * 4.656612873e-10f;  // 2^-31
}

}  // namespace

OTFlexEnvelope::OTFlexEnvelope(OTSystemInfo& context) : sys(context)
{
    reset();
}

void OTFlexEnvelope::reset()
{
    count = 4;
    sustainPoint = 1;
    releasePoint = 2;
    ready = 1;
    // Every slot gets a neutral level and slope, including those beyond the four points in use.
    // Flags and speed are not touched.
    for (OTFlexEnvelopePoint& p : points)
    {
        p = OTFlexEnvelopePoint();
        p.value = 0.5f;
        p.slope = 0.6f;
    }
    const struct
    {
        std::int64_t position;
        float value, slope;
    } shape[] = {{0, 0.0f, 0.0f}, {800, 1.0f, 1000.0f}, {1600, 0.8f, 0.9f}, {3000, 0.0f, 10.2f}};
    for (int i = 0; i < 4; ++i)
    {
        points[i].position = shape[i].position;
        points[i].value = shape[i].value;
        points[i].slope = shape[i].slope;
    }
    calcinc();
}

float OTFlexEnvelope::gridStep() const
{
    // A step of 0 means there is no grid, which callers test for before dividing by it.
    if (beatLength == nullptr)
        return 0.0f;
    const float g = *beatLength * 4.0f * speed;
    return g > 0.0f ? g : 0.0f;
}

long OTFlexEnvelope::snap(long stored, long p) const
{
    const float g = gridStep();
    if (g <= 0.0f)
        return p;
    // Finds the grid cell around the stored position and returns its upper edge once p reaches it,
    // else its lower edge. With a grid of 100 and 250 stored, p = 310 gives 300 and p = 290 gives
    // 200. Passing the same position twice therefore rounds down.
    const std::int32_t k = toInt32(static_cast<float>(stored) / g);
    const std::int32_t lo = toInt32(static_cast<float>(k) * g);
    // Widened to 64 bits because k may already be the largest 32-bit value.
    const std::int32_t hi = toInt32(static_cast<float>(static_cast<std::int64_t>(k) + 1) * g);
    return (static_cast<long>(hi) - p <= 0) ? hi : lo;
}

void OTFlexEnvelope::setBreakPoint(int index, int position, float value, float slope)
{
    if (index < 0 || index >= count)
        return;
    points[index].position = position;
    points[index].value = value;
    points[index].slope = slope;
    // Updates the segment that ends at this point; the one that starts here keeps its derived
    // values until calcSlope(index + 1) or calcinc runs.
    calcSlope(index);
}

void OTFlexEnvelope::calcSlope(long i)
{
    // The first point ends no segment. An index equal to count is ignored too, so callers may pass
    // i + 1 for the last point.
    if (i < 1 || i >= count)
        return;
    OTFlexEnvelopePoint& p = points[i];
    const OTFlexEnvelopePoint& before = points[i - 1];
    // curve divides by slope - 1, so slopes at or just above 1 are moved off it.
    if (p.slope >= 1.0f && p.slope < 1.00001f)
        p.slope = 1.00001f;
    if (p.slope < 0.00001f)
        p.slope = 0.00001f;
    if ((flags & kSync) && gridStep() > 0.0f)
    {
        // Rounds down to the grid but never before the previous point, whose own position must
        // therefore be final by now.
        const long q = snap(static_cast<long>(p.position), static_cast<long>(p.position));
        p.position = q < before.position ? before.position : q;
    }
    // Equal levels would give the curve an amplitude of 0, so this one is nudged by a millionth,
    // downwards at 1 to stay within range. The stored level itself changes.
    if (p.value == before.value)
        p.value += (p.value == 1.0f) ? -0.000001f : 0.000001f;
    const float length = static_cast<float>(p.position - before.position);
    float k = 0.0f, a = 0.0f;
    curve(before.value, p.value, p.slope, k, a);
    p.offset = k;
    p.amplitude = a;
    // The factor per unit of position: applied over the whole length it multiplies up to the
    // slope. A slope of 0.25 over a length of 2 gives 0.5.
    p.ratio = static_cast<float>(std::pow(static_cast<double>(p.slope), static_cast<double>(1.0f / length)));
}

void OTFlexEnvelope::calcinc()
{
    // Ascending order matters, because each point is limited and nudged against the finished one
    // before it.
    for (int i = 1; i < count; ++i)
        calcSlope(i);
}

long OTFlexEnvelope::getSize() const
{
    return count > 0 ? static_cast<long>(points[count - 1].position) : 0;
}

void OTFlexEnvelope::setValueRelativ(long index, float value)
{
    // The last point ignores the requested level and is held at 0 or 0.5. The index is not checked
    // here, so it must name an existing point.
    if (index == count - 1)
        value = (flags & kLastAtHalf) ? 0.5f : 0.0f;
    points[index].value = value;
    calcSlope(index);
}

float OTFlexEnvelope::slopeOfRelative(float r)
{
    // Maps a control range of 0 .. 1 to a slope, with 0.5 giving 1 from either branch. Below that
    // it is (2r)^12; above it 1 / (2(1 - r))^2, so 0.75 gives 4.
    if (r < 0.5f)
        return static_cast<float>(std::pow(2.0 * static_cast<double>(r), 12.0));
    // The factor just under 2 keeps x above 0 at r = 1, so the division stays finite.
    const float x = static_cast<float>((0.5 - static_cast<double>(r)) * 1.999999999999999 + 1.0);
    return 1.0f / (x * x);
}

float OTFlexEnvelope::relativeOfSlope(float s)
{
    // Inverse of slopeOfRelative, branch by branch: a slope of 4 gives 1 - 0.5 x 0.5 = 0.75.
    if (s < 1.0f)
        return static_cast<float>(0.5 * std::pow(static_cast<double>(s), 0.0833333358168602));
    return static_cast<float>(1.0 - 0.5000000000000003 * std::sqrt(1.0 / static_cast<double>(s)));
}

void OTFlexEnvelope::setSlopeRelativ(long index, float relative)
{
    points[index].slope = slopeOfRelative(relative);
    // calcSlope may limit the slope, so reading it back can differ: a relative 0 is raised to
    // 0.00001 and returns as about 0.19.
    calcSlope(index);
}

float OTFlexEnvelope::getSlopeRelativ(long index) const
{
    return relativeOfSlope(points[index].slope);
}

float OTFlexEnvelope::getValueByPosition(long position) const
{
    if (count <= 0)
        return 0.0f;
    int j = 0;
    // Stops at the first point after the position, so with points in order the segment found has a
    // length above 0 and the division below holds. At or beyond the last point the result is 0.
    while (j < count && points[j].position <= position)
        ++j;
    if (j == count)
        return 0.0f;
    if (j == 0)
        return points[0].value;  // before the first point: its level
    const OTFlexEnvelopePoint& from = points[j - 1];
    const OTFlexEnvelopePoint& to = points[j];
    float k = 0.0f, a = 0.0f;
    // Computed afresh from the levels and slope instead of from the stored offset and amplitude.
    curve(from.value, to.value, to.slope, k, a);
    const float t = static_cast<float>(position - from.position) / static_cast<float>(to.position - from.position);
    return static_cast<float>(static_cast<double>(a) * std::pow(static_cast<double>(to.slope), static_cast<double>(t)) + k);
}

long OTFlexEnvelope::hitBP(long from, long to, float value) const
{
    long best = -1;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Both bounds are exclusive.
        if (!(points[i].position > from && points[i].position < to))
            continue;
        const float distance = std::fabs(points[i].value - value);
        // On equal distance the later point wins.
        if (best < 0 || distance <= nearest)
        {
            best = i;
            nearest = distance;
        }
    }
    return best;
}

long OTFlexEnvelope::hitSlope(long from, long to) const
{
    if (count < 2)
        return -1;
    for (int j = 1; j < count; ++j)
    {
        // A segment is hit by the middle of its positions, bounds included: points at 0 and 800
        // answer at 400. The result is the index of the point that ends it.
        const std::int64_t middle = points[j - 1].position + (points[j].position - points[j - 1].position) / 2;
        if (middle >= from && middle <= to)
            return j;
    }
    return -1;
}

void OTFlexEnvelope::setPosition(long i, long position)
{
    if (i <= 0 || i >= count)
        return;
    if (!(flags & kMoveFollowing))
    {
        // At least 2 units must remain to each neighbour; otherwise the point stays where it is.
        const bool afterPrevious = position >= points[i - 1].position + 2;
        const bool beforeNext = i == count - 1 || position <= points[i + 1].position - 2;
        if (afterPrevious && beforeNext)
            points[i].position = position;
        // Both segments that meet at this point depend on its position.
        calcSlope(i);
        calcSlope(i + 1);
        return;
    }
    if (position <= points[i - 1].position + 1)
        return;
    // All later points move by the same amount and keep their spacing: with points at 800, 1600
    // and 3000, moving the first of them to 900 gives 900, 1700 and 3100.
    const std::int64_t shift = position - points[i].position;
    for (int j = static_cast<int>(i); j < count; ++j)
        points[j].position += shift;
    calcinc();
}

void OTFlexEnvelope::insertpoint(long position, float value)
{
    if (count >= kMaxPoints)
        return;
    const float g = gridStep();
    // Snapped before the search, so the segment is chosen by the final position.
    if ((flags & kSync) && g > 0.0f)
    {
        const std::int32_t k = toInt32(static_cast<float>(position) / g);
        position = toInt32(static_cast<float>(k) * g);
    }
    int j = -1;
    for (int i = 0; i + 1 < count; ++i)
        if (points[i].position < position && position < points[i + 1].position)
        {
            j = i;
            break;
        }
    if (j < 0)
        return;
    // Runs from the end down so that no point is overwritten before it has moved.
    for (int i = count; i > j + 1; --i)
        points[i] = points[i - 1];
    // The new point inherits the slope of the point to its left.
    points[j + 1] = points[j];
    points[j + 1].position = position;
    points[j + 1].value = value;
    // Markers at or behind the gap move up to stay on the same points: inserting after point 0
    // turns sustain 1 into 2.
    if (sustainPoint >= j + 1)
        ++sustainPoint;
    if (releasePoint >= j + 1)
        ++releasePoint;
    ++count;
    calcinc();
}

void OTFlexEnvelope::removepoint(long i)
{
    if (count <= kMinPoints || i < 0 || i >= count)
        return;
    if (i == sustainPoint)
    {
        // The sustain marker falls back to the previous point but never to point 0, so the removal
        // is refused when it sits at 1.
        if (sustainPoint < 2)
            return;
        sustainPoint = static_cast<int>(i) - 1;
    }
    if (i == releasePoint)
    {
        if (i < count - 2)
            releasePoint = static_cast<int>(i) + 1;
        return;
    }
    if (i == count - 1)
    {
        // The release marker may not end up on the last point.
        if (releasePoint == i - 1)
            return;
        // The point before becomes the new end and takes level 0.
        points[i - 1].value = 0.0f;
    }
    for (int j = static_cast<int>(i); j + 1 < count; ++j)
        points[j] = points[j + 1];
    // Markers behind the removed point follow their points down by one.
    if (sustainPoint > i)
        --sustainPoint;
    if (releasePoint > i)
        --releasePoint;
    --count;
    calcinc();
}

void OTFlexEnvelope::quantizeposition(int index, long position)
{
    if (index <= 0 || index >= count || gridStep() <= 0.0f)
        return;
    // Snaps relative to the stored position, so one call moves to an edge of the point's current
    // grid cell, however far the request lies.
    const long q = snap(static_cast<long>(points[index].position), position);
    points[index].position = q < points[index - 1].position ? points[index - 1].position : q;
}

void OTFlexEnvelope::quantize()
{
    if (gridStep() <= 0.0f)
        return;
    // Works whether or not the sync flag is set. Points are taken in order because each is held at
    // or after the one before it.
    for (int i = 1; i < count; ++i)
    {
        const long q = snap(static_cast<long>(points[i].position), static_cast<long>(points[i].position));
        points[i].position = q < points[i - 1].position ? points[i - 1].position : q;
    }
    calcinc();
}

float OTFlexEnvelope::checkposition(int index, float position) const
{
    const double g = gridStep();
    if (g <= 0.0 || index < 0 || index >= count)
        return 0.0f;
    const double here = static_cast<double>(points[index].position);
    // Answers with one grid step once the position is more than half a step away. For a point at
    // 300 and a grid of 100, 351 gives 100, 249 gives -100 and 340 gives 0.
    if (position > here + g / 2.0)
        return static_cast<float>(g);
    if (position < here - g / 2.0)
        return static_cast<float>(-g);
    return 0.0f;
}

void OTFlexEnvelope::rescale(float factor)
{
    // Scales from the second point on; fractions are cut off by toInt32.
    for (int i = 1; i < count; ++i)
        points[i].position = toInt32(static_cast<float>(points[i].position) * factor);
    calcinc();
}

void OTFlexEnvelope::resyncTo(float newSpeed)
{
    ready = 0;
    // The factor needs the old speed, while rescale needs the new one in place because its calcinc
    // takes the grid from it. Going from 1 to 2 moves a point at 800 to 1600. ready stays 0 until
    // the points are consistent again.
    const float factor = newSpeed / speed;
    speed = newSpeed;
    rescale(factor);
    ready = 1;
}

void OTFlexEnvelope::scaleposition(float factor)
{
    ready = 0;
    rescale(factor);
    ready = 1;
}

void OTFlexEnvelope::scalevalue(float step)
{
    // The argument selects a direction and is not a factor: 2 raises each level by 0.01, 0.5
    // lowers it by 0.01, and other values add nothing.
    const float change = step == 2.0f ? 0.01f : step == 0.5f ? -0.01f : 0.0f;
    for (int i = 0; i < count; ++i)
        points[i].value = clampLevel(points[i].value + change);
    calcinc();
}

void OTFlexEnvelope::normalize()
{
    // Limits levels and does not stretch them: 1.2 becomes 1, while 0.5 stays.
    for (int i = 0; i < count; ++i)
        points[i].value = clampLevel(points[i].value);
}

void OTFlexEnvelope::randomize()
{
    if (count < 2)
        return;
    // The last point is left out and keeps its level.
    for (int i = 0; i < count - 1; ++i)
        points[i].value = randomShare();
}

void OTFlexEnvelope::randomizeSlope()
{
    if (count < 3)
        return;
    // Leaves out the first point, which ends no segment, and the last one, so at least three
    // points are needed.
    for (int i = 1; i < count - 1; ++i)
    {
        points[i].slope = slopeOfRelative(randomShare());
        calcSlope(i);
    }
}

void OTFlexEnvelope::mirror()
{
    ready = 0;
    for (int i = 0; i < count - 1; ++i)
        points[i].value = 1.0f - points[i].value;
    calcinc();
    ready = 1;
}

void OTFlexEnvelope::backward()
{
    ready = 0;
    // The last point keeps the level it is held at; the others come out in reverse order.
    for (int a = 0, b = count - 2; a < b; ++a, --b)
    {
        // Levels are exchanged while positions and slopes stay. Levels 0, 1, 0.8, 0 become 0.8, 1,
        // 0, 0, and calcinc then nudges the last off its equal neighbour.
        const float v = points[a].value;
        points[a].value = points[b].value;
        points[b].value = v;
    }
    calcinc();
    ready = 1;
}

void OTFlexEnvelope::savetochunk(OTChunk& chunk) const
{
    // Six head words, then three per point, in the order loadfromchunk reads them. Derived values
    // are not stored.
    chunk.addInt(static_cast<int>(flags));
    chunk.addFloat(beatLength != nullptr ? *beatLength : 0.0f);
    chunk.addFloat(speed);
    chunk.addInt(sustainPoint);
    chunk.addInt(releasePoint);
    chunk.addInt(count);
    for (int i = 0; i < count; ++i)
    {
        chunk.addFloat(points[i].value);
        chunk.addFloat(points[i].slope);
        chunk.addInt(static_cast<int>(points[i].position));
    }
}

bool OTFlexEnvelope::loadfromchunk(OTChunk& chunk)
{
    if (chunk.wordsRemaining() < kHeadWords)
        return false;
    // The head goes into locals first, so a refused block leaves the envelope as it was.
    const std::uint32_t storedFlags = static_cast<std::uint32_t>(chunk.getInt());
    chunk.getFloat();  // the beat length belongs to the owner
    const float storedSpeed = chunk.getFloat();
    const int storedSustain = chunk.getInt();
    const int storedRelease = chunk.getInt();
    const int n = chunk.getInt();
    // The product is formed in 64 bits so that a huge count cannot wrap past the test; 4 points
    // need 12 words.
    if (n < kMinPoints || static_cast<unsigned long long>(n) * kPointWords > chunk.wordsRemaining())
        return false;
    // Every stored point is read, so the position ends behind the block; 63 are kept.
    const int kept = n < kMaxPoints ? n : kMaxPoints;
    for (int i = 0; i < n; ++i)
    {
        const float value = chunk.getFloat();
        const float slope = chunk.getFloat();
        const int position = chunk.getInt();
        if (i >= kept)
            continue;
        points[i].value = value;
        points[i].slope = slope;
        points[i].position = position;
    }
    // Flags, speed and count must be in place before calcinc, which uses them for the grid and the
    // number of segments.
    flags = storedFlags;
    speed = storedSpeed;
    count = kept;
    // A marker outside the points kept becomes -1.
    sustainPoint = (storedSustain >= 0 && storedSustain < kept) ? storedSustain : -1;
    releasePoint = (storedRelease >= 0 && storedRelease < kept) ? storedRelease : -1;
    calcinc();
    return true;
}

bool OTFlexEnvelope::saveToFile(const char* path) const
{
    if (path == nullptr)
        return false;
    OTChunk chunk;
    chunk.tempo = 0.0f;
    chunk.sampleRate = 0.0f;
    chunk.position = 0;
    // The first pass just counts words, so the buffer can be allocated at its exact size. The
    // second must write the same sequence again.
    chunk.measureOnly = true;
    chunk.writeHeader(OTChunk::kTypePlain);
    savetochunk(chunk);
    const unsigned int total = chunk.position;
    chunk.measureOnly = false;
    bool built = chunk.allocateBuffer(total);
    if (built) {
        chunk.writeHeader(OTChunk::kTypePlain);
        savetochunk(chunk);
        built = !chunk.hasOverrun();
    }
    if (!built) {
        CFAtomicFile::noteUnmade("the envelope could not be built");
        return false;
    }
    // The total counts words of four bytes each.
    return CFAtomicFile::writeWhole(path, chunk.getBuffer(), static_cast<std::size_t>(total) * 4);
}

bool OTFlexEnvelope::loadFromFile(const char* path)
{
    OTChunk chunk;
    if (!chunk.LoadFromFile(path, false))
        return false;
    // False here means the block was too short for its points or named too few of them.
    return loadfromchunk(chunk);
}

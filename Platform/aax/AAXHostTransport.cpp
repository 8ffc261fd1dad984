/*
 * Answers transport queries from atomics and moves the position forward block by block. Each query
 * checks its output pointers and its failure bit before writing, so a failed query leaves the
 * caller's variables untouched. The advance method turns samples into ticks, carries the fraction
 * over to the next block and folds the position back into the loop.
 */
#include "aax/AAXHostTransport.h"

#include <cmath>

AAX_Result AAXHostTransport::GetCurrentTempo(double* bpm) const
{
    if (!bpm || fails(kTempo))
        return AAX_ERROR_NULL_OBJECT;
    *bpm = tempo.load();
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::IsTransportPlaying(bool* on) const
{
    if (!on || fails(kPlaying))
        return AAX_ERROR_NULL_OBJECT;
    *on = playing.load();
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const
{
    if (!numerator || !denominator || fails(kMeter))
        return AAX_ERROR_NULL_OBJECT;
    *numerator = meterNumerator.load();
    *denominator = meterDenominator.load();
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentTickPosition(int64_t* ticks) const
{
    if (!ticks || fails(kTickPosition))
        return AAX_ERROR_NULL_OBJECT;
    *ticks = tick.load();
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetTicksPerQuarter(int32_t* ticks) const
{
    if (!ticks || fails(kTicksPerQuarterQuery))
        return AAX_ERROR_NULL_OBJECT;
    *ticks = ticksPerQuarter.load();
    return AAX_SUCCESS;
}

AAX_Result AAXHostTransport::GetCurrentLoopPosition(bool* on, int64_t* startTick, int64_t* endTick) const
{
    if (!on || !startTick || !endTick || fails(kLoop))
        return AAX_ERROR_NULL_OBJECT;
    *on = looping.load();
    *startTick = loopStart.load();
    *endTick = loopEnd.load();
    return AAX_SUCCESS;
}

void AAXHostTransport::advance(int32_t samples, double sampleRate)
{
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!playing.load() || samples <= 0 || !(sampleRate > 0.0))
        return;
    // 64 samples at 44100 Hz and 120 bpm give about 0.0029 quarters, or 2786.39 ticks at 960000
    // per quarter.
    const double quarters = static_cast<double>(samples) / sampleRate * tempo.load() / 60.0;
    const double exact = quarters * static_cast<double>(ticksPerQuarter.load()) + tickRemainder;
    const double whole = std::floor(exact);
    // Of those 2786.39 ticks, 2786 are added now and 0.39 waits for the next block; dropping it
    // would make the position lag steadily.
    tickRemainder = exact - whole;
    int64_t next = tick.load() + static_cast<int64_t>(whole);
    // Loop positions count 960000 ticks per quarter note.
    const double scale = static_cast<double>(ticksPerQuarter.load()) / kTicksPerQuarter;
    // With 480 ticks per quarter the scale is 0.0005, so a loop end of 1920000 becomes tick 960.
    const auto start = static_cast<int64_t>(static_cast<double>(loopStart.load()) * scale);
    const auto end = static_cast<int64_t>(static_cast<double>(loopEnd.load()) * scale);
    // The modulo also covers a block longer than the loop. With start 960 and end 1920, position
    // 2000 wraps to 960 + 1040 % 960 = 1040. An empty or reversed loop is ignored, which also
    // keeps the divisor above zero.
    if (looping.load() && end > start && next >= end)
        next = start + (next - start) % (end - start);
    tick.store(next);
}

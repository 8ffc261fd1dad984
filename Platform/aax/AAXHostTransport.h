#pragma once
// Host side: a simulated transport. Tempo, play state, meter, tick position (960000 ticks per
// quarter note unless set otherwise) and loop are set by the host and read from any thread;
// each query can be made to fail, for tests.

#include <atomic>

#include "aax/AAX_ITransport.h"

class AAXHostTransport : public AAX_ITransport {
public:
    static constexpr int32_t kTicksPerQuarter = 960000;
    enum Query : uint32_t {
        kTempo = 1,
        kPlaying = 2,
        kMeter = 4,
        kTickPosition = 8,
        kTicksPerQuarterQuery = 16,
        kLoop = 32,
        kAll = 63,
    };

    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result IsTransportPlaying(bool* playing) const override;
    AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override;
    AAX_Result GetCurrentTickPosition(int64_t* ticks) const override;
    AAX_Result GetTicksPerQuarter(int32_t* ticks) const override;
    AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const override;

    void setTempo(double bpm) { tempo.store(bpm); }
    void setPlaying(bool on) { playing.store(on); }
    void setMeter(int32_t numerator, int32_t denominator)
    {
        meterNumerator.store(numerator);
        meterDenominator.store(denominator);
    }
    void setTickPosition(int64_t ticks) { tick.store(ticks); }
    void setTicksPerQuarter(int32_t ticks) { ticksPerQuarter.store(ticks); }
    void setLoop(bool on, int64_t startTick, int64_t endTick)
    {
        looping.store(on);
        loopStart.store(startTick);
        loopEnd.store(endTick);
    }
    // The queries named by the mask (Query bits) fail from now on.
    void setFailures(uint32_t mask) { failures.store(mask); }
    // Moves the position on by samples at the rate while playing; wraps at the loop end.
    void advance(int32_t samples, double sampleRate);

private:
    bool fails(Query query) const { return (failures.load() & query) != 0; }
    std::atomic<double> tempo{120.0};
    std::atomic<bool> playing{false};
    std::atomic<int32_t> meterNumerator{4};
    std::atomic<int32_t> meterDenominator{4};
    std::atomic<int64_t> tick{0};
    std::atomic<int32_t> ticksPerQuarter{kTicksPerQuarter};
    std::atomic<bool> looping{false};
    std::atomic<int64_t> loopStart{0};
    std::atomic<int64_t> loopEnd{0};
    std::atomic<uint32_t> failures{0};
    double tickRemainder = 0.0;  // host thread only
};

#pragma once
// A value that one thread writes and another picks up at its next control tick. The slot's
// settings are read without locks by design; a relaxed atomic keeps those plain loads and
// stores well defined without adding fences to the audio path.

#include <algorithm>
#include <atomic>
#include <cmath>

template <typename T>
class OTRelaxed
{
public:
    OTRelaxed() noexcept : v(T{}) {}
    OTRelaxed(T value) noexcept : v(value) {}
    OTRelaxed(const OTRelaxed& other) noexcept : v(other.get()) {}
    OTRelaxed& operator=(const OTRelaxed& other) noexcept { set(other.get()); return *this; }
    OTRelaxed& operator=(T value) noexcept { set(value); return *this; }

    T get() const noexcept { return v.load(std::memory_order_relaxed); }
    void set(T value) noexcept { v.store(value, std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

    // Read-modify-write by the single thread that owns the value at that moment; not an
    // atomic increment.
    OTRelaxed& operator+=(T d) noexcept { set(static_cast<T>(get() + d)); return *this; }
    OTRelaxed& operator-=(T d) noexcept { set(static_cast<T>(get() - d)); return *this; }

    // Replaces the value by desired only while it still holds expected, for a value that
    // two threads may change at once; true when it did.
    bool replaceIf(T expected, T desired) noexcept
    {
        return v.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    }

private:
    std::atomic<T> v;
};

// Plain floats owned by the plug-in object (its parameter array) that the slot reads while
// another thread may set them.
inline float relaxedRead(const float& value) noexcept
{
    return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
}

inline void relaxedWrite(float& value, float v) noexcept
{
    std::atomic_ref<float>(value).store(v, std::memory_order_relaxed);
}

// A parameter value as the plug-in stores it, whoever sends it (host, MIDI, a state): inside
// 0..1, and a NaN or infinity leaves the value held before, so one bad value cannot reach the
// audio path.
inline float storedParameterValue(float value, float previous) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : previous;
}

// Stored settings without the 0..1 range (modulation amounts, LFO steps) refuse only a NaN or
// an infinity.
inline float finiteOrPrevious(float value, float previous) noexcept
{
    return std::isfinite(value) ? value : previous;
}

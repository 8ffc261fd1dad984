#pragma once
// Building blocks the legacy engines share: the tick ramp and sample ramp that smooth controls,
// the timed glide, the wavetable LFO, the two fractional delay-line reads, the selector
// crossfade (the table-interpolated mix) and the 11 x 11 curve grids with their reads.
// Everything is inline arithmetic on the caller's own members, so each engine keeps its own
// epsilon and the order of its statements within a sample.

#include "OTLib/base/OTWaveTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otcurve {

// ---- Tick ramp: once per control tick, toward target t; r = 1 / samples per tick. ----
// A step strictly inside (-eps, eps) is snapped: the current value jumps to the target. So is a
// step that is not finite, since from a NaN or an infinite current value no step ever arrives.
inline void tickRamp(float& current, float& step, float target, float r, float eps = 1e-7f)
{
    step = (target - current) * r;
    if ((step > -eps && step < eps) || !std::isfinite(step)) {
        step = 0.0f;
        current = target;
    }
}

// ---- Sample ramp: once per sample, before the sample's other work. ----
inline void sampleRamp(float& current, float step) { current = current + step; }

// ---- Timed glide: reaches a new target linearly over a time in milliseconds. ----
struct Glide {
    float current = 0.0f;
    float step = 0.0f;
    float target = 0.0f;
    float remaining = 0.0f;

    // The start of the later engines' ramps: apart from any first value, so that value glides.
    void unset()
    {
        current = 0.000321f;
        step = 0.0f;
        target = 0.000123f;
        remaining = 0.0f;
    }
    // ticksPerMs: the context's control ticks per millisecond. A target equal to the stored one
    // does not restart the glide.
    void retarget(float t, float ms, float ticksPerMs)
    {
        if (t == target) return;
        target = t;
        remaining = ms * ticksPerMs;
        step = (current - t) / remaining;
    }
    // One control tick.
    void tick()
    {
        if (current == target) return;
        current = current - step;
        remaining = remaining - 1.0f;
        if (!(remaining > 0.0f)) {
            current = target;
            step = 0.0f;
        }
    }
};

// ---- Wavetable LFO on wave w of audiotable. ----
// rate in Hz; k is controlRate / sampleRate when run per tick, 1 / sampleRate per sample.
// A phase of exactly 1.0 is kept (it reads entry 1024 AND 1023 = 0).
inline float wavetableLfo(float& phase, float rate, float k, int w)
{
    phase = otlegacy::wrapPhase(phase + rate * k);
    const float p = phase * 1024.0f;
    const int i = static_cast<int>(p);
    const float f = p - static_cast<float>(i);
    const int j = i & 1023;
    return audiotable[w][j] + f * audiotablestep[w][j];
}

// ---- Delay-line writes and reads. The sample is written before the taps are read. ----
inline void lineAdvance(int length, int& write)
{
    write = write + 1;
    if (write >= length) write = 0;
}

namespace detail {
inline float positionRead(const float* line, int length, float pos)
{
    int i = static_cast<int>(pos);
    if (i >= length) i = 0;
    if (i < 0) i = 0;
    int j = i + 1;
    if (!(j < length)) j = 0;
    return line[i] + (pos - static_cast<float>(i)) * (line[j] - line[i]);
}
}  // namespace detail

// Position form, variant W: the position is wrapped into 0 .. length.
inline float readWrapped(const float* line, int length, int write, float d)
{
    const float pos = otlegacy::wrapPosition(static_cast<float>(write) - d, static_cast<float>(length));
    return detail::positionRead(line, length, pos);
}

// Position form, variant M: only positions at or below -1 gain a length, so a position in
// (-1, 0) reads from points 0 and 1 with a negative fraction. An index past the line becomes 0.
inline float readMinusOne(const float* line, int length, int write, float d)
{
    float pos = static_cast<float>(write) - d;
    if (!(pos > -1.0f)) pos = pos + static_cast<float>(length);
    int i = static_cast<int>(pos);
    if (i >= length || i < 0) i = 0;
    int j = i + 1;
    if (!(j < length)) j = 0;
    return line[i] + (pos - static_cast<float>(i)) * (line[j] - line[i]);
}

// Integer-plus-fraction form (d >= 0): line[w - n] weighted 1 - f plus line[w - n - 1] weighted f.
inline float readSplit(const float* line, int length, int write, float d)
{
    const int n = static_cast<int>(d);
    const float f = d - static_cast<float>(n);
    int a = write - n;
    int b = a - 1;
    if (a < 0) {
        a = a + length;
        b = b + length;
    } else if (a == 0) {
        b = b + length;
    }
    return line[b] + (line[a] - line[b]) * (1.0f - f);
}

// ---- Selector crossfade (table-interpolated mix) over three pointers to the engine's members.
struct Selector {
    const float* list[3] = {nullptr, nullptr, nullptr};
    const float* lo = nullptr;
    const float* hi = nullptr;
    float f = 0.0f;
    float control = -1.0f;

    // c >= 0 (values beyond 2 select the last entry); eps: 1e-6 or 1e-7, per engine.
    void set(float c, float eps)
    {
        if (c == control) return;
        control = c;
        // NaN and negatives select the first entry; past 2 every control selects the last entry
        // alike, and holding it there keeps the conversions below inside int.
        const float cc = c > 0.0f ? (c < 2.0f ? c : 2.0f) : 0.0f;
        int l = static_cast<int>(cc + eps);
        int h = static_cast<int>(cc + 0.999999f);
        l = l > 2 ? 2 : l;
        h = h > 2 ? 2 : h;
        lo = list[l];
        hi = list[h];
        f = cc - static_cast<float>(static_cast<int>(cc));
    }
    float value() const { return *lo + (*hi - *lo) * f; }
};

// ---- Curve grids: 121 points of an 11 x 11 grid in row-major order plus a (0, 0) pair. ----
struct GridPoint {
    float value;
    float slope;  // next point's value minus this one (0 for point 120)
};

extern const GridPoint stextedit169table[122];
extern const GridPoint sftable202table[122];
extern const GridPoint sftable251table[122];
extern const GridPoint sftable285table[122];

// The point at a float index k (0 <= k <= 121).
inline float gridPoint(const GridPoint* g, float k)
{
    const int i = static_cast<int>(k);
    return g[i].value + (k - static_cast<float>(i)) * g[i].slope;
}

// Row 0 read at column coordinate u (0 <= u < 10.5).
inline float gridRowRead(const GridPoint* g, float u)
{
    const int a = static_cast<int>(u - 0.5f);
    const float w = u - static_cast<float>(a);
    return gridPoint(g, static_cast<float>(a)) * (1.0f - w) + gridPoint(g, static_cast<float>(a + 1)) * w;
}

// Grid read at column u and row v; the caller keeps the cell inside the grid.
inline float gridRead(const GridPoint* g, float u, float v)
{
    const int ax = static_cast<int>(u - 0.5f);
    const float wx = u - static_cast<float>(ax);
    const int ay = static_cast<int>(v - 0.5f);
    const float wy = v - static_cast<float>(ay);
    const int i = 11 * ay + ax;
    auto clampPoint = [](int k) { return k < 0 ? 0 : (k > 120 ? 120 : k); };
    const int i11 = clampPoint(i + 11);
    const int i12 = clampPoint(i + 12);
    return gridPoint(g, static_cast<float>(i)) * (1.0f - wx) * (1.0f - wy) +
           gridPoint(g, static_cast<float>(i + 1)) * wx * (1.0f - wy) +
           gridPoint(g, static_cast<float>(i11)) * (1.0f - wx) * wy +
           gridPoint(g, static_cast<float>(i12)) * wx * wy;
}

}  // namespace otcurve

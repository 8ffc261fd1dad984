#pragma once
// Screens and repairs for blocks of samples that hosts, broken sources or an overflowed engine
// hand over: NaN and infinite samples become silence; finite samples far beyond any real signal
// become silence at the plug-in's input and are held at the input limit by the older engines'
// own guard. Real-time safe: no allocation, no lock, no system call.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace otsample {

// No signal comes beyond +-65536 (96 dB over full scale): a sample out there is damage, like a
// NaN. The plug-in's input silences it, since an engine that kept it in a loop, a line or a
// reverb tail would replay or ring it at thousands of times full scale for seconds or for good;
// the older engines' guard holds it there, so that their products and feedback cannot overflow
// to infinity. A sample exactly at the limit is still signal.
inline constexpr float kInputLimit = 65536.0f;

// True when a sample of x is NaN or infinite: only those have every exponent bit set. An OR of
// the tests has no order, so the pass runs four samples at a time.
inline bool anyNonFinite(const float* x, int n)
{
    uint32_t found = 0;
    for (int k = 0; k < n; ++k) {
        uint32_t bits;
        std::memcpy(&bits, x + k, sizeof(bits));
        found |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}

// True when a sample of x lies beyond +-kInputLimit or is NaN or infinite: as magnitudes, the
// bits of larger floats (infinity and NaN above all finite ones) are larger integers.
inline bool anyBeyondInputLimit(const float* x, int n)
{
    uint32_t found = 0;
    for (int k = 0; k < n; ++k) {
        uint32_t bits;
        std::memcpy(&bits, x + k, sizeof(bits));
        found |= static_cast<uint32_t>((bits & 0x7fffffffu) > 0x47800000u);  // the bits of kInputLimit
    }
    return found != 0;
}

// NaN and infinite samples of a block become silence (without branches, as tameInput).
inline void silenceNonFinite(float* x, int n)
{
    for (int k = 0; k < n; ++k) x[k] = std::fabs(x[k]) <= std::numeric_limits<float>::max() ? x[k] : 0.0f;
}

// Samples beyond +-kInputLimit, NaN and infinite ones become silence; the others, the limit
// itself included, stay as they are. Without branches, as tameInput; a NaN fails the comparison
// and becomes silence too.
inline void silenceBeyondInputLimit(float* x, int n)
{
    for (int k = 0; k < n; ++k) x[k] = std::fabs(x[k]) <= kInputLimit ? x[k] : 0.0f;
}

// The older engines' guard: NaN and infinite samples become silence, the others are held inside
// +-kInputLimit. Without branches, so that a block that needs it (or a stream of such blocks)
// costs a few instructions a sample.
inline void tameInput(float* x, int n)
{
    for (int k = 0; k < n; ++k) {
        const float v = x[k];
        const float held = v < -kInputLimit ? -kInputLimit : (v > kInputLimit ? kInputLimit : v);
        x[k] = std::fabs(v) <= std::numeric_limits<float>::max() ? held : 0.0f;
    }
}

}  // namespace otsample

#pragma once
// Screens and repairs for blocks of samples that hosts, broken sources or an overflowed engine
// hand over: NaN and infinite samples become silence, finite samples far beyond any real signal
// are held at the input limit. Real-time safe: no allocation, no lock, no system call.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace otsample {

// Input samples beyond +-65536 (96 dB over full scale, where no signal comes) are held there, so
// that an engine's products and feedback cannot overflow to infinity on absurd input.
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

// NaN and infinite samples become silence, the others are held inside +-kInputLimit. Without
// branches, so that a block that needs it (or a stream of such blocks) costs a few instructions
// a sample.
inline void tameInput(float* x, int n)
{
    for (int k = 0; k < n; ++k) {
        const float v = x[k];
        const float held = v < -kInputLimit ? -kInputLimit : (v > kInputLimit ? kInputLimit : v);
        x[k] = std::fabs(v) <= std::numeric_limits<float>::max() ? held : 0.0f;
    }
}

}  // namespace otsample

/*
 * Assembles values byte by byte, so the result depends neither on the machine's byte order nor on
 * alignment. The load functions return unsigned bits, and the sample types add sign and scale on
 * top. The sample types share one shape, a byte count and a static get, so templates can take them
 * as parameters.
 */
#pragma once
// Integer and float samples in either byte order, shared by the audio-file readers and
// writers.

#include <cstdint>
#include <cstring>

namespace otaudio {

inline uint32_t load16(const unsigned char* p, bool big)
{
    return big ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
}
inline uint32_t load24(const unsigned char* p, bool big)
{
    return big ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
               : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
inline uint32_t load32(const unsigned char* p, bool big)
{
    return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
inline uint64_t load64(const unsigned char* p, bool big)
{
    // Each half is already in order; the flag then decides which half is the high one.
    const uint64_t a = load32(p, big), b = load32(p + 4, big);
    return big ? (a << 32 | b) : (b << 32 | a);
}

// One sample of each type as float; full-scale integers span -1 to 1.
struct Sample8Unsigned {
    static constexpr int bytes = 1;
    // Unsigned bytes have silence at 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
    static float get(const unsigned char* p, bool) { return float(int(p[0]) - 128) * (1.0f / 128.0f); }
};
struct Sample8Signed {
    static constexpr int bytes = 1;
    static float get(const unsigned char* p, bool) { return float(int8_t(p[0])) * (1.0f / 128.0f); }
};
struct Sample16 {
    static constexpr int bytes = 2;
    // The cast to int16_t brings the sign back: 0x8000 becomes -32768 and so -1.
    static float get(const unsigned char* p, bool big) { return float(int16_t(load16(p, big))) * (1.0f / 32768.0f); }
};
struct Sample24 {
    static constexpr int bytes = 3;
    static float get(const unsigned char* p, bool big)
    {
        uint32_t v = load24(p, big);
        // No 24-bit type exists to cast to, so the upper half is moved down by 2^24: 0xFFFFFF
        // becomes -1.
        const int32_t s = v >= 0x800000u ? int32_t(v) - 0x1000000 : int32_t(v);
        return float(double(s) * (1.0 / 8388608.0));
    }
};
struct Sample32 {
    static constexpr int bytes = 4;
    static float get(const unsigned char* p, bool big)
    {
        // A double holds any 32-bit integer exactly, so rounding happens once, at the cast to
        // float.
        return float(double(int32_t(load32(p, big))) * (1.0 / 2147483648.0));
    }
};
struct Sample32Float {
    static constexpr int bytes = 4;
    static float get(const unsigned char* p, bool big)
    {
        const uint32_t v = load32(p, big);
        float f;
        // Copies the bit pattern, not the number; values beyond -1 to 1 pass through unclamped.
        std::memcpy(&f, &v, 4);
        return f;
    }
};
struct Sample64 {
    static constexpr int bytes = 8;
    static float get(const unsigned char* p, bool big)
    {
        return float(double(int64_t(load64(p, big))) * (1.0 / 9223372036854775808.0));
    }
};
struct Sample64Float {
    static constexpr int bytes = 8;
    static float get(const unsigned char* p, bool big)
    {
        const uint64_t v = load64(p, big);
        double d;
        std::memcpy(&d, &v, 8);
        return float(d);
    }
};

// Stores a 16- or 32-bit value in the given byte order.
inline void store16(unsigned char* p, uint32_t v, bool big)
{
    p[big ? 0 : 1] = uint8_t(v >> 8);
    p[big ? 1 : 0] = uint8_t(v & 0xFF);
}
inline void store32(unsigned char* p, uint32_t v, bool big)
{
    // Byte i counts from the least significant: big-endian 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        p[big ? 3 - i : i] = uint8_t(v >> (8 * i));
}

}  // namespace otaudio

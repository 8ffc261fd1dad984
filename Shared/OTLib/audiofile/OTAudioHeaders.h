#pragma once
// The headers of the 16-bit stereo files both writer families produce, as bytes, with the
// sizes of the pieces they are written in.

#include <cstdint>

namespace otaudio {

constexpr int kWavHeaderBytes = 44;
constexpr int kAiffHeaderBytes = 54;
// WAV: RIFF header, fmt chunk header, fmt body, "data", data size.
constexpr int kWavHeaderPieces[] = {12, 8, 16, 4, 4};
// AIFF: field by field.
constexpr int kAiffHeaderPieces[] = {4, 4, 4, 4, 4, 2, 4, 2, 10, 4, 4, 4, 4};

void wavHeader16Stereo(uint32_t frames, uint32_t sampleRate, unsigned char* out);
void aiffHeader16Stereo(uint32_t frames, uint32_t sampleRate, unsigned char* out);

}  // namespace otaudio

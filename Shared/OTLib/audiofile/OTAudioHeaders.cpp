/*
 * Builds both headers in memory from a frame count and rate, at 4 bytes a frame; WAV fields are
 * stored little-endian, AIFF fields big-endian.
 */
#include "OTLib/audiofile/OTAudioHeaders.h"

#include <cstring>

#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioSampleBytes.h"

namespace otaudio {

void wavHeader16Stereo(uint32_t frames, uint32_t rate, unsigned char* h)
{
    std::memcpy(h, "RIFF", 4);
    // The size leaves out its own 8-byte chunk header: 44 - 8 = 36, so 100 frames give 436.
    store32(h + 4, 4 * frames + 36, false);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    store32(h + 16, 16, false);
    store16(h + 20, 1, false);  // integer samples
    store16(h + 22, 2, false);
    store32(h + 24, rate, false);
    store32(h + 28, 4 * rate, false);
    store16(h + 32, 4, false);
    store16(h + 34, 16, false);
    std::memcpy(h + 36, "data", 4);
    store32(h + 40, 4 * frames, false);
}

void aiffHeader16Stereo(uint32_t frames, uint32_t rate, unsigned char* h)
{
    std::memcpy(h, "FORM", 4);
    // Likewise 54 - 8 = 46.
    store32(h + 4, 4 * frames + 46, true);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    // 2 + 4 + 2 + 10 bytes of fields follow.
    store32(h + 16, 18, true);
    store16(h + 20, 2, true);
    store32(h + 22, frames, true);
    store16(h + 26, 16, true);
    std::memset(h + 28, 0, 10);
    OTAudioFileAIFF::encodeSamplerate(rate, h + 28);
    std::memcpy(h + 38, "SSND", 4);
    // The extra 8 are the two zeroed words below, offset and block size.
    store32(h + 42, 4 * frames + 8, true);
    std::memset(h + 46, 0, 8);
}

}  // namespace otaudio

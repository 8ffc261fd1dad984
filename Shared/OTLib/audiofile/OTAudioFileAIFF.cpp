/*
 * Reads an AIFF or AIFF-C header into the base class's fields and writes the header of a 16-bit
 * stereo file. Opening runs closeFile, open and readHeader, which walks the chunks up to SSND and
 * sets the data range and format code that getData works from. Writing leaves the stream just past
 * the header, where setData appends the samples.
 */
#include "OTLib/audiofile/OTAudioFileAIFF.h"

#include <cstring>
#include <iterator>

#include "OTLib/audiofile/OTAudioHeaders.h"
#include "OTLib/audiofile/OTAudioSampleBytes.h"

using namespace otaudio;

OTAudioFileAIFF::OTAudioFileAIFF()
{
    fileKind = 2;
    bigEndian = 1;
}

OTAudioFileAIFF::~OTAudioFileAIFF() = default;

uint32_t OTAudioFileAIFF::openFile(const char* path, std::string*, float)
{
    closeFile();
    if (!open(path, false))
        return 0;
    return readHeader();
}

bool OTAudioFileAIFF::writeFile(const char* path, unsigned frames, unsigned rate, unsigned unused)
{
    closeFile();
    if (!open(path, true))
        return false;
    return writeHeader(frames, rate, unused);
}

bool OTAudioFileAIFF::writeHeader(unsigned frames, unsigned rate, unsigned)
{
    unsigned char header[kAiffHeaderBytes];
    aiffHeader16Stereo(frames, rate, header);
    return writeHeaderPieces(header, kAiffHeaderPieces, std::size(kAiffHeaderPieces));
}

unsigned OTAudioFileAIFF::decodeSamplerate(const unsigned char* b)
{
    if (b[0] != 0x40 || b[1] > 28)
        return 0;
    // The exponent byte means a power of two of b[1] + 1, so the top 32 mantissa bits shift down
    // by 30 - b[1], dropping any fraction. For 44100, b[1] is 14 and 0xAC440000 >> 16 gives 44100.
    return load32(b + 2, true) >> (30 - b[1]);
}

void OTAudioFileAIFF::encodeSamplerate(unsigned rate, unsigned char* b)
{
    if (rate < 2) {
        b[0] = 0x3F;
        b[1] = 0xFF;
        b[2] = 0x80;
        return;
    }
    // The extended format stores its leading 1 bit, so the highest set bit h moves to bit 31:
    // 48000 has h = 15, hence b[1] = 14 and a mantissa of 0xBB800000. The loop ends because rate
    // is at least 2 here.
    int h = 31;
    while (!(rate & (1u << h)))
        --h;
    b[0] = 0x40;
    b[1] = uint8_t(h - 1);
    store32(b + 2, rate << (31 - h), true);
}

uint32_t OTAudioFileAIFF::readHeader()
{
    if (!file)
        return 0;
    // A "sowt" file read earlier with this object may have left the flag at 0.
    bigEndian = 1;
    const int64_t length = fileLength();
    unsigned char form[12];
    if (std::fseek(file, 0, SEEK_SET) != 0 || !readExactly(form, 12)) {
        close();
        return 0;
    }
    const bool aifc = std::memcmp(form + 8, "AIFC", 4) == 0;
    bool haveComm = false, float32 = false, float64 = false;
    uint32_t frames = 0;
    uint64_t position = 12;
    char id[4];
    uint32_t size = 0;
    auto refuse = [this]() -> uint32_t {
        close();
        return 0;
    };
    for (;;) {
        if (!readChunkHeader(position, length, id, size))
            return refuse();
        if (std::memcmp(id, "SSND", 4) == 0)
            break;
        if (std::memcmp(id, "COMM", 4) == 0) {
            const bool compressed = aifc && size >= 19;
            unsigned char comm[22];
            if (size < 18 || !readExactly(comm, compressed ? 22 : 18))
                return refuse();
            numChannels = load16(comm, true);
            frames = load32(comm + 2, true);
            bitsPerSample = load16(comm + 6, true);
            sampleRate = decodeSamplerate(comm + 8);
            if (compressed) {
                if (std::memcmp(comm + 18, "sowt", 4) == 0)
                    bigEndian = 0;
                // libsndfile writes the float types in capitals.
                else if (std::memcmp(comm + 18, "fl32", 4) == 0 || std::memcmp(comm + 18, "FL32", 4) == 0)
                    float32 = true;
                else if (std::memcmp(comm + 18, "fl64", 4) == 0 || std::memcmp(comm + 18, "FL64", 4) == 0)
                    float64 = true;
                else if (std::memcmp(comm + 18, "NONE", 4) != 0)
                    return refuse();
            }
            haveComm = true;
        }
        // Chunks are padded to an even length, so size 5 advances by 14. The 64-bit sum does not
        // wrap on a huge size, and the walk ends at SSND or at a header outside the file.
        position += 8 + uint64_t(size) + (size & 1);
    }
    unsigned char ssnd[8];
    // A rate the 80-bit field cannot give as a whole number in range reads as 0: no rate.
    if (!haveComm || sampleRate == 0 || numChannels < 1 || numChannels > 2 || !readExactly(ssnd, 8))
        return refuse();
    const bool mono = numChannels == 1;
    switch (bitsPerSample) {
    case 8: formatCode = mono ? kMono8Bit : kStereo8Bit; break;
    case 16: formatCode = mono ? kMono16Bit : kStereo16Bit; break;
    case 24: formatCode = mono ? kMono24Bit : kStereo24Bit; break;
    case 32:
        formatCode = float32 ? (mono ? kMono32BitFloat : kStereo32BitFloat) : (mono ? kMono32Bit : kStereo32Bit);
        break;
    case 64:
        formatCode = float64 ? (mono ? kMono64BitFloat : kStereo64BitFloat) : (mono ? kMono64Bit : kStereo64Bit);
        break;
    default: return refuse();
    }
    const int64_t bytes = int64_t(numChannels) * frames * (bitsPerSample / 8);
    // The samples are taken as the last bytes of the SSND chunk. With the chunk at 38, size 408
    // and 100 stereo 16-bit frames, 38 + 16 + 408 - 8 - 400 gives 54.
    const int64_t offset = int64_t(position) + 16 + int64_t(size) - 8 - bytes;
    if (offset < 0 || offset + bytes > length || offset + bytes > int64_t(UINT32_MAX))
        return refuse();
    dataOffset = uint32_t(offset);
    dataSize = uint32_t(bytes);
    numFrames = frames;
    return numFrames;
}

/*
 * Reads a WAV file's layout into the fields inherited from the base, and writes the header of a
 * 16-bit stereo one. Opening leads straight into readHeader, which walks the chunks up to the
 * sample data, checks the description found on the way and turns it into a format code and frame
 * count. Writing goes through writeHeader, which needs the final frame count up front because the
 * header holds sizes derived from it. Both paths first close whatever the object had open.
 */
#include "OTLib/audiofile/OTAudioFileWAV.h"

#include <cstring>
#include <iterator>

#include "OTLib/audiofile/OTAudioHeaders.h"
#include "OTLib/audiofile/OTAudioSampleBytes.h"

using namespace otaudio;

OTAudioFileWAV::OTAudioFileWAV()
{
    fileKind = 1;
    bigEndian = 0;
}

OTAudioFileWAV::~OTAudioFileWAV() = default;

uint32_t OTAudioFileWAV::openFile(const char* path, std::string*, float)
{
    closeFile();
    if (!open(path, false))
        return OTAudioFileBase::kFormatNone;
    return readHeader();
}

bool OTAudioFileWAV::writeFile(const char* path, unsigned frames, unsigned rate, unsigned unused)
{
    closeFile();
    if (!open(path, true))
        return false;
    return writeHeader(frames, rate, unused);
}

bool OTAudioFileWAV::writeHeader(unsigned frames, unsigned rate, unsigned)
{
    unsigned char header[kWavHeaderBytes];
    wavHeader16Stereo(frames, rate, header);
    // The pieces 12 + 8 + 16 + 4 + 4 add up to the 44 bytes built above; a change to the header
    // layout must keep the two in step.
    return writeHeaderPieces(header, kWavHeaderPieces, std::size(kWavHeaderPieces));
}

namespace {

// The format code of a block align, channel count and format tag; 0 when there is none.
uint32_t wavFormatCode(uint32_t blockAlign, uint32_t channels, uint32_t tag)
{
    // The block align is the bytes of one frame, so the channel count settles the sample width: 2
    // bytes are one 16-bit sample or two 8-bit ones.
    const bool mono = channels == 1;
    switch (blockAlign) {
    case 1: return OTAudioFileBase::kMono8Bit;
    case 2: return mono ? OTAudioFileBase::kMono16Bit : OTAudioFileBase::kStereo8Bit;
    case 3: return OTAudioFileBase::kMono24Bit;
    case 4:
        if (!mono)
            return OTAudioFileBase::kStereo16Bit;
        // Four mono bytes can be integer (tag 1) or float (tag 3), so only here and at the larger
        // sizes does the tag matter.
        return tag == 1 ? OTAudioFileBase::kMono32Bit : tag == 3 ? OTAudioFileBase::kMono32BitFloat : OTAudioFileBase::kFormatNone;
    case 6: return OTAudioFileBase::kStereo24Bit;
    case 8:
        if (tag == 1)
            return mono ? OTAudioFileBase::kMono64Bit : OTAudioFileBase::kStereo32Bit;
        if (tag == 3)
            return mono ? OTAudioFileBase::kMono64BitFloat : OTAudioFileBase::kStereo32BitFloat;
        return OTAudioFileBase::kFormatNone;
    case 16:
        return tag == 1 ? OTAudioFileBase::kStereo64Bit : tag == 3 ? OTAudioFileBase::kStereo64BitFloat : OTAudioFileBase::kFormatNone;
    default: return 0;
    }
}

// Zero is refused too, which keeps the division for the frame count defined.
bool validBlockAlign(uint32_t blockAlign)
{
    return (blockAlign >= 1 && blockAlign <= 4) || blockAlign == 6 || blockAlign == 8 || blockAlign == 16;
}

}  // namespace

uint32_t OTAudioFileWAV::readHeader()
{
    if (!file)
        return OTAudioFileBase::kFormatNone;
    const int64_t length = fileLength();
    unsigned char riff[12];
    if (std::fseek(file, 0, SEEK_SET) != 0 || !readExactly(riff, 12)) {
        close();
        return OTAudioFileBase::kFormatNone;
    }
    // 64-bit positions: a chunk size near 2^32 ends the walk past the end of the file instead
    // of wrapping back into it.
    uint64_t position = 12;
    bool haveFmt = false;
    unsigned char fmt[16] = {};
    char id[4];
    uint32_t size = 0;
    for (;;) {
        if (!readChunkHeader(position, length, id, size)) {
            close();
            return 0;
        }
        if (std::memcmp(id, "data", 4) == 0)
            break;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (!readExactly(fmt, 16)) {
                close();
                return 0;
            }
            haveFmt = true;
        }
        // Chunks start on even offsets, so an odd size has a pad byte that it doesn't count: size
        // 5 moves on by 8 + 5 + 1 = 14.
        position += 8 + uint64_t(size) + (size & 1);
    }
    const uint64_t offset = position + 8;
    // Sample data must come after its description and lie inside the file.
    if (!haveFmt || offset + size > uint64_t(length)) {
        close();
        return OTAudioFileBase::kFormatNone;
    }
    const uint32_t tag = load16(fmt, false);
    numChannels = load16(fmt + 2, false);
    sampleRate = load32(fmt + 4, false);
    const uint32_t blockAlign = load16(fmt + 12, false);
    bitsPerSample = load16(fmt + 14, false);
    dataOffset = uint32_t(offset);
    dataSize = size;
    if (numChannels > 2 || !validBlockAlign(blockAlign)) {
        close();
        return OTAudioFileBase::kFormatNone;
    }
    formatCode = wavFormatCode(blockAlign, numChannels, tag);
    if (formatCode == kFormatNone)
        return OTAudioFileBase::kFormatNone;
    // The division drops an incomplete last frame: 1003 bytes at a block align of 4 give 250
    // frames.
    numFrames = dataSize / blockAlign;
    return numFrames;
}

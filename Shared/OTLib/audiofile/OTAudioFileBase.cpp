/*
 * Holds the stream handling and sample conversion that the audio-file classes share. A reader's
 * header code sets the format code, data offset and data size; getData then reads blocks and
 * convertBlock picks the converter that turns them into left and right floats. A writer's header
 * goes out first, and setData appends 16-bit frames behind it. Written files go through
 * replacement_, whose stream file also points to, so closing commits it, while a failed write is
 * marked first and then closed.
 */
#include "OTLib/audiofile/OTAudioFileBase.h"
#include "OTLib/audiofile/OTAudioSampleBytes.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

using namespace otaudio;

constexpr size_t kStreamBufferBytes = 1 << 16;
constexpr uint32_t kBlockBytes = 1024;
constexpr uint32_t kBlockBytes24 = 972;

// S gives the sample width in bytes and a get that decodes one sample to float. Both buffers are
// filled even for mono, so each needs room for the frames from frameIndex on. Bytes short of a
// whole frame are ignored: 10 bytes of 16-bit stereo give 2 frames.
template <class S, int channels>
void convert(const char* raw, float** buffers, int& frameIndex, int byteCount, bool big)
{
    constexpr int frameBytes = S::bytes * channels;
    if (byteCount < frameBytes)
        return;
    const int frames = byteCount / frameBytes;
    const auto* p = reinterpret_cast<const unsigned char*>(raw);
    float* left = buffers[0] + frameIndex;
    float* right = buffers[1] + frameIndex;
    for (int i = 0; i < frames; ++i, p += frameBytes) {
        const float l = S::get(p, big);
        left[i] = l;
        right[i] = channels == 1 ? l : S::get(p + S::bytes, big);
    }
    frameIndex += frames;
}

}  // namespace

uint32_t OTAudioFileBase::bytesPerFrame(uint32_t code)
{
    // Indexed by FormatCode, so the order must match the enum: code 10, 24-bit stereo, gives 6.
    static const uint32_t table[15] = {0, 1, 2, 3, 4, 4, 8, 8, 2, 4, 6, 8, 8, 16, 16};
    return code < 15 ? table[code] : 0;
}

OTAudioFileBase::OTAudioFileBase() = default;

OTAudioFileBase::~OTAudioFileBase()
{
    close();
}

bool OTAudioFileBase::open(const char* path, bool forWriting)
{
    if (!path)
        return false;
    // A write still open is given up: its file never takes the place of its path's.
    if (replacement_.isOpen()) {
        // file may be the replacement's own stream; cleared here, it does not keep pointing at the
        // abandoned stream if the open below fails.
        if (file == replacement_.file())
            file = nullptr;
        replacement_.abandon();
    }
    // Written beside the path, a file takes the place of the path's file at the close, unless
    // a write failed.
    FILE* f = nullptr;
    if (forWriting) {
        if (replacement_.open(path))
            f = replacement_.file();
    } else {
        f = std::fopen(path, "rb");
    }
    if (!f)
        return false;
    // Without the memory the stream just keeps its default buffering. The one buffer serves a
    // single stream at a time, so the previous file has to be closed before another is opened.
    if (!streamBuffer_)
        streamBuffer_.reset(new (std::nothrow) char[kStreamBufferBytes]);
    // setvbuf has to come before any read or write on the stream.
    if (streamBuffer_)
        std::setvbuf(f, streamBuffer_.get(), _IOFBF, kStreamBufferBytes);
    file = f;
    writeMode = forWriting;
    return true;
}

void OTAudioFileBase::close()
{
    closeStream();
}

bool OTAudioFileBase::closeStream()
{
    bool ok = true;
    if (file) {
        // Only a written file shares its stream with replacement_, and its commit can fail; a read
        // stream is simply closed.
        if (file == replacement_.file())
            ok = replacement_.commit();
        else
            std::fclose(file);
    }
    // With the handle cleared, a second close does nothing and reports success. Data size, sample
    // rate, channel count and format code keep their values.
    file = nullptr;
    writeMode = false;
    bitsPerSample = 0;
    dataOffset = 0;
    numFrames = 0;
    return ok;
}

void OTAudioFileBase::abandonWrite()
{
    // The mark must come before close, which would otherwise commit the incomplete file.
    replacement_.markFailed();
    close();
}

void OTAudioFileBase::closeFile()
{
    // With no file open the descriptive fields stay as they are, whereas close clears some of them
    // regardless.
    if (file)
        close();
}

int64_t OTAudioFileBase::fileLength()
{
    if (!file)
        return -1;
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    // The caller's read position is put back, so asking for the length does not disturb a read in
    // progress.
    std::fseek(file, here, SEEK_SET);
    return end;
}

bool OTAudioFileBase::readChunkHeader(uint64_t position, int64_t length, char id[4], uint32_t& size)
{
    // The negative length is ruled out before the cast, which would turn -1 into a huge limit. In
    // a file of 54 bytes, 46 is the last position accepted.
    if (length < 0 || position + 8 > uint64_t(length) || std::fseek(file, long(position), SEEK_SET) != 0)
        return false;
    unsigned char header[8];
    if (!readExactly(header, 8))
        return false;
    std::memcpy(id, header, 4);
    // The size's byte order follows the file kind, not bigEndian: a "sowt" AIFF-C file has
    // little-endian samples but big-endian chunk sizes. The stream now stands at the chunk's first
    // content byte.
    size = load32(header + 4, fileKind == 2);
    return true;
}

bool OTAudioFileBase::readExactly(void* bytes, size_t n)
{
    return file && std::fread(bytes, 1, n, file) == n;
}

bool OTAudioFileBase::writeExactly(const void* bytes, size_t n)
{
    if (file && std::fwrite(bytes, 1, n, file) == n)
        return true;
    abandonWrite();
    return false;
}

bool OTAudioFileBase::writeHeaderPieces(const unsigned char* header, const int* pieces, size_t count)
{
    if (!file || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    // The step expression moves header past the piece just written and only then advances i, so
    // both stay on the same piece.
    for (size_t i = 0; i < count; header += pieces[i++])
        if (!writeExactly(header, size_t(pieces[i])))
            return false;
    return true;
}

uint32_t OTAudioFileBase::blockSize() const
{
    const uint32_t limit = bitsPerSample == 24 ? kBlockBytes24 : kBlockBytes;
    const uint32_t frame = bytesPerFrame(formatCode);
    // Rounding to whole frames keeps a frame from being split between two blocks. 24-bit stereo
    // gives 972 / 6 = 162 frames. An unknown code returns the plain limit, so the size is never 0
    // and getData's loop always moves on.
    return frame ? limit / frame * frame : limit;
}

void OTAudioFileBase::convertBlock(char* bytes, float** buffers, int& frameIndex, int byteCount)
{
    switch (formatCode) {
    case kMono8Bit: readMono8Bit(bytes, buffers, frameIndex, byteCount); break;
    case kMono16Bit: readMono16Bit(bytes, buffers, frameIndex, byteCount); break;
    case kMono24Bit: readMono24Bit(bytes, buffers, frameIndex, byteCount); break;
    case kMono32Bit: readMono32Bit(bytes, buffers, frameIndex, byteCount); break;
    case kMono32BitFloat: readMono32BitFloat(bytes, buffers, frameIndex, byteCount); break;
    case kMono64Bit: readMono64Bit(bytes, buffers, frameIndex, byteCount); break;
    case kMono64BitFloat: readMono64BitFloat(bytes, buffers, frameIndex, byteCount); break;
    case kStereo8Bit: readStereo8Bit(bytes, buffers, frameIndex, byteCount); break;
    case kStereo16Bit: readStereo16Bit(bytes, buffers, frameIndex, byteCount); break;
    case kStereo24Bit: readStereo24Bit(bytes, buffers, frameIndex, byteCount); break;
    case kStereo32Bit: readStereo32Bit(bytes, buffers, frameIndex, byteCount); break;
    case kStereo32BitFloat: readStereo32BitFloat(bytes, buffers, frameIndex, byteCount); break;
    case kStereo64Bit: readStereo64Bit(bytes, buffers, frameIndex, byteCount); break;
    case kStereo64BitFloat: readStereo64BitFloat(bytes, buffers, frameIndex, byteCount); break;
    // An unknown code leaves the buffers and frameIndex untouched.
    default: break;
    }
}

bool OTAudioFileBase::getData(float** buffers)
{
    if (!file || !buffers || !buffers[0] || !buffers[1])
        return false;
    if (std::fseek(file, long(dataOffset), SEEK_SET) != 0)
        return false;
    char block[kBlockBytes];
    const uint32_t size = blockSize();
    int frameIndex = 0;
    uint32_t remaining = dataSize;
    // 2500 bytes of 16-bit stereo take two blocks of 1024 and a rest of 452, or 256 + 256 + 113 =
    // 625 frames. If a read comes up short, the frames already converted stay in the buffers.
    while (remaining >= size) {
        if (std::fread(block, 1, size, file) != size)
            return false;
        convertBlock(block, buffers, frameIndex, int(size));
        remaining -= size;
        if (remaining == 0)
            return true;
    }
    if (std::fread(block, 1, remaining, file) != remaining)
        return false;
    convertBlock(block, buffers, frameIndex, int(remaining));
    return true;
}

int16_t OTAudioFileBase::toSample16(float v)
{
    // Written as a negation so that NaN, which fails every comparison, is caught here and never
    // reaches the integer cast.
    if (!(v <= 1.0f))
        return 32767;
    if (v < -1.0f)
        return -32767;
    // The cast drops the fraction toward zero: 0.5 gives 16383 and -0.5 gives -16383.
    return int16_t(v * 32767.0f);
}

bool OTAudioFileBase::setData(float** buffers, unsigned frames, bool closeAfter)
{
    if (!file || !buffers || !buffers[0] || !buffers[1])
        return false;
    // A 16-bit stereo frame takes 4 bytes, so a chunk holds 256 frames; 600 frames go out as 256,
    // 256 and 88.
    constexpr unsigned kChunkFrames = kBlockBytes / 4;
    unsigned char chunk[kBlockBytes];
    const bool big = bigEndian != 0;
    for (unsigned done = 0; done < frames;) {
        const unsigned n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
        unsigned char* p = chunk;
        for (unsigned i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c, p += 2) {
                store16(p, uint16_t(toSample16(buffers[c][done + i])), big);
            }
        }
        // A chunk that does not reach the file (a failed flush included) ends the write.
        if (std::fwrite(chunk, 1, n * 4, file) != n * 4 || std::fflush(file) != 0) {
            abandonWrite();
            return false;
        }
        done += n;
    }
    // Left open, the stream stays at its end and the next call appends there. Zero frames write
    // nothing but still close the file when asked.
    return closeAfter ? closeStream() : true;
}

void OTAudioFileBase::put8Bit(unsigned char* dst, unsigned char v)
{
    dst[0] = v;
}

void OTAudioFileBase::put16Bit(unsigned char* dst, unsigned short v)
{
    store16(dst, v, bigEndian != 0);
}

void OTAudioFileBase::put32Bit(unsigned char* dst, int v)
{
    store32(dst, uint32_t(v), bigEndian != 0);
}

void OTAudioFileBase::putTag(char* dst, const char* tag)
{
    std::memcpy(dst, tag, std::strlen(tag));
}

// 8-bit WAV samples are unsigned around 128, AIFF ones signed.
bool OTAudioFileBase::readMono8Bit(char* b, float** buf, int& i, int n)
{
    if (fileKind == 1)
        convert<Sample8Unsigned, 1>(b, buf, i, n, false);
    else
        convert<Sample8Signed, 1>(b, buf, i, n, false);
    return true;
}
bool OTAudioFileBase::readStereo8Bit(char* b, float** buf, int& i, int n)
{
    if (fileKind == 1)
        convert<Sample8Unsigned, 2>(b, buf, i, n, false);
    else
        convert<Sample8Signed, 2>(b, buf, i, n, false);
    return true;
}

// Covers the formats wider than one byte, where byte order matters; the 8-bit readers above choose
// by signedness instead.
#define OT_AUDIOFILE_CONVERTER(name, sample, channels)                 \
    bool OTAudioFileBase::name(char* b, float** buf, int& i, int n)    \
    {                                                                  \
        convert<sample, channels>(b, buf, i, n, bigEndian != 0);       \
        return true;                                                   \
    }
OT_AUDIOFILE_CONVERTER(readMono16Bit, Sample16, 1)
OT_AUDIOFILE_CONVERTER(readMono24Bit, Sample24, 1)
OT_AUDIOFILE_CONVERTER(readMono32Bit, Sample32, 1)
OT_AUDIOFILE_CONVERTER(readMono32BitFloat, Sample32Float, 1)
OT_AUDIOFILE_CONVERTER(readMono64Bit, Sample64, 1)
OT_AUDIOFILE_CONVERTER(readMono64BitFloat, Sample64Float, 1)
OT_AUDIOFILE_CONVERTER(readStereo16Bit, Sample16, 2)
OT_AUDIOFILE_CONVERTER(readStereo24Bit, Sample24, 2)
OT_AUDIOFILE_CONVERTER(readStereo32Bit, Sample32, 2)
OT_AUDIOFILE_CONVERTER(readStereo32BitFloat, Sample32Float, 2)
OT_AUDIOFILE_CONVERTER(readStereo64Bit, Sample64, 2)
OT_AUDIOFILE_CONVERTER(readStereo64BitFloat, Sample64Float, 2)
#undef OT_AUDIOFILE_CONVERTER

/*
 * Reads and writes WAV and AIFF through one FILE and one block buffer. Opening for reading checks
 * the first four bytes, lets the matching header reader fill the fields and leaves the file at the
 * first sample; the read calls then go on from there, block by block, through the converter that
 * readSelector_ names. Writing goes to a replacement file, with header and samples produced by a
 * single writefloat call. close ends either mode and puts the fields back to their defaults, so
 * format, rate and counts must be fetched before it.
 */
#include "OTLib/audiofile/OTAudiofile.h"

#include <cstring>
#include <iterator>
#include <new>

#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileBase.h"
#include "OTLib/audiofile/OTAudioHeaders.h"
#include "OTLib/audiofile/OTAudioSampleBytes.h"

using namespace otaudio;

namespace {

// Must stay at least as large as both block sizes below.
constexpr int kBlockBufferBytes = 4096;
constexpr int kFileBlockBytes = 1024;
// Blocks must hold whole frames, since each is converted on its own: 972 divides by 3 and 6 (162
// stereo frames), which 1024 does not.
constexpr int kFileBlockBytes24 = 972;

// Advances frameIndex by the frames converted, so successive blocks append to the same buffers;
// 1024 bytes of 16-bit stereo move it by 256. Mono samples go to both sides.
template <class S, int channels>
void convertFrames(const void* raw, float* left, float* right, int& frameIndex, int byteCount, bool big)
{
    constexpr int frameBytes = S::bytes * channels;
    const int frames = byteCount / frameBytes;
    const auto* p = static_cast<const unsigned char*>(raw);
    for (int i = 0; i < frames; ++i, p += frameBytes) {
        const float l = S::get(p, big);
        left[frameIndex + i] = l;
        right[frameIndex + i] = channels == 1 ? l : S::get(p + S::bytes, big);
    }
    frameIndex += frames;
}

// The rate of an AIFF sample-rate field from its second to fourth byte; 0 for others.
int legacyAiffRate(const unsigned char* b)
{
    struct Row {
        unsigned char exponent, high, low;
        int rate;
    };
    // The exponent byte scales the two mantissa bytes: 0xAC44 is 44100 at 0x0E, half that at 0x0D
    // and double at 0x0F. Rates outside this table make readaifheader refuse the file.
    static const Row rows[] = {{0x0E, 0xAC, 0x44, 44100}, {0x0E, 0xBB, 0x80, 48000}, {0x0D, 0xAC, 0x44, 22050},
                               {0x0F, 0xAC, 0x44, 88200}, {0x0F, 0xBB, 0x80, 96000}};
    for (const Row& row : rows)
        if (b[1] == row.exponent && b[2] == row.high && b[3] == row.low)
            return row.rate;
    return 0;
}

}  // namespace

// A failed allocation leaves block_ null, which both open calls check. The rate given here goes
// into written headers, but only until the first close, which sets 44100.
OTAudiofile::OTAudiofile(int sampleRate)
    : block_(new (std::nothrow) unsigned char[kBlockBufferBytes]), sampleRate_(sampleRate)
{
}

OTAudiofile::~OTAudiofile()
{
    close();
}

// Only sets fields: close must have dealt with file_ before. The block buffer and the progress
// callback stay for the next open.
void OTAudiofile::reset()
{
    format_ = kNoFormat;
    state_ = kClosed;
    bitsPerSample_ = 16;
    readSelector_ = 0;
    numSamples_ = 0;
    blockSize_ = kFileBlockBytes;
    sampleRate_ = 44100;
    numChannels_ = 1;
}

int OTAudiofile::close()
{
    if (file_) {
        // A written file takes the place of the path's file here, unless a write failed.
        if (file_ == replacement_.file())
            replacement_.commit();
        else
            std::fclose(file_);
        file_ = nullptr;
    }
    reset();
    return 1;
}

int OTAudiofile::setreadfunction()
{
    // Bit 2 stands for stereo, bit 1 for 24-bit and bit 0 for AIFF, so a 24-bit stereo AIFF gives
    // 4 + 2 + 1 = 7. This relies on kWave being 0 and kAiff 1, and convert's cases must match.
    if ((format_ == kWave || format_ == kAiff) && (numChannels_ == 1 || numChannels_ == 2))
        readSelector_ = (numChannels_ == 2 ? 4 : 0) + (bitsPerSample_ == 16 ? 0 : 2) + format_;
    return readSelector_;
}

int OTAudiofile::swap4bytes(int value)
{
    // Shifting as unsigned keeps a negative value's sign bit from spreading; 0x01020304 becomes
    // 0x04030201.
    const auto v = uint32_t(value);
    return int((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

int OTAudiofile::rawread(void* data, int bytes)
{
    // A short read counts as failure, though the bytes it got are consumed.
    return file_ && bytes >= 0 && std::fread(data, 1, size_t(bytes), file_) == size_t(bytes);
}

int OTAudiofile::rawreadreal(void* data, int bytes)
{
    return rawread(data, bytes);
}

int OTAudiofile::rawwrite(const void* data, int bytes)
{
    if (!file_ || bytes < 0)
        return 0;
    if (std::fwrite(data, 1, size_t(bytes), file_) == size_t(bytes))
        return 1;
    replacement_.markFailed();
    return 0;
}

int OTAudiofile::rawreadswapped(void* data, int bytes)
{
    if (bytes % 4 != 0 || bytes < 0 || !file_)
        return 0;
    auto* p = static_cast<unsigned char*>(data);
    const size_t got = std::fread(p, 1, size_t(bytes), file_);
    // Unlike rawread, a short read succeeds here with the rest zeroed: 6 bytes got of 8 leave two
    // zeros, which the reversal then moves to the front of the last word.
    std::memset(p + got, 0, size_t(bytes) - got);
    for (int i = 0; i < bytes; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
    return 1;
}

int OTAudiofile::rawreadunswapped(void* data, int bytes)
{
    return rawreadswapped(data, bytes);
}

int OTAudiofile::rawwriteswapped(const void* data, int bytes)
{
    if (bytes % 4 != 0 || bytes < 0)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    // Reversing goes through a small copy, so the caller's data stays unchanged.
    unsigned char word[4];
    for (int i = 0; i < bytes; i += 4) {
        word[0] = p[i + 3];
        word[1] = p[i + 2];
        word[2] = p[i + 1];
        word[3] = p[i];
        if (!rawwrite(word, 4))
            return 0;
    }
    return 1;
}

int OTAudiofile::rawwritedata(const void* data, int bytes)
{
    if (format_ == kWave)
        return rawwrite(data, bytes);
    if (format_ == kAiff)
        return rawwriteswapped(data, bytes);
    return 0;
}

// Scans plain bytes rather than following chunk sizes, so whatever lies before the wanted chunk is
// passed over.
bool OTAudiofile::seektoident(const char* ident)
{
    if (!file_)
        return false;
    int c;
    while ((c = std::getc(file_)) != EOF) {
        if (c != static_cast<unsigned char>(ident[0]))
            continue;
        int k = 1;
        for (; k < 4; ++k) {
            c = std::getc(file_);
            if (c == EOF)
                return false;
            if (c != static_cast<unsigned char>(ident[k]))
                break;
        }
        if (k == 4)
            return true;
    }
    return false;
}

// Needs the file at the first sample and the channel and bit counts already set; the position is
// put back afterwards. A header claiming 1000 frames of 16-bit stereo with 2002 bytes left gives
// 500. If the end can't be found, the count becomes 0.
void OTAudiofile::capSamplesToFile()
{
    const long here = std::ftell(file_);
    long end = -1;
    if (here >= 0 && std::fseek(file_, 0, SEEK_END) == 0)
        end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    const long frameBytes = long(numChannels_) * (bitsPerSample_ / 8);
    const long frames = end > here && frameBytes > 0 ? (end - here) / frameBytes : 0;
    if (numSamples_ > frames)
        numSamples_ = int(frames);
}

// The first four bytes were taken by openafread, so this starts at the RIFF size, which is read
// past. Most unsupported content is refused; a file that ends inside a needed part is broken.
int OTAudiofile::readwavheader()
{
    unsigned char b[16];
    if (!rawread(b, 4))
        return kReadRefused;
    if (!rawread(b, 4) || std::memcmp(b, "WAVE", 4) != 0)
        return kReadRefused;
    if (!seektoident("fmt "))
        return kReadRefused;
    // Four bytes of chunk size, then the format tag and channel count.
    if (!rawread(b, 8))
        return kReadBroken;
    const uint32_t tag = load16(b + 4, false), channels = load16(b + 6, false);
    if (tag != 1 || (channels != 1 && channels != 2))
        return kReadRefused;
    numChannels_ = int(channels);
    // Rate, byte rate, block align and bits, in that order.
    if (!rawread(b, 12))
        return kReadBroken;
    sampleRate_ = int(load32(b, false));
    const uint32_t blockAlign = load16(b + 8, false), bits = load16(b + 10, false);
    // The block align must equal the packed frame size, so 24-bit samples kept in 4-byte slots are
    // refused.
    const bool accepted = (bits == 16 && blockAlign == 2 * channels) || (bits == 24 && blockAlign == 3 * channels);
    if (!accepted)
        return kReadRefused;
    bitsPerSample_ = int(bits);
    if (!seektoident("data") || !rawread(b, 4))
        return kReadBroken;
    // Division by at least 2 makes even the largest size, 4294967295, fit an int.
    numSamples_ = int(load32(b, false) / channels / (bits / 8));
    capSamplesToFile();
    format_ = kWave;
    setreadfunction();
    return kReadOpened;
}

int OTAudiofile::readaifheader()
{
    unsigned char b[16];
    // COMM has to follow the form type directly; it is not searched for.
    if (!rawread(b, 4) || !rawread(b, 8) || std::memcmp(b, "AIFF", 4) != 0 || std::memcmp(b + 4, "COMM", 4) != 0)
        return kReadBroken;
    if (!rawread(b, 4) || !rawread(b, 8))
        return kReadBroken;
    // The eight bytes hold channels (2), frames (4) and bits (2), big-endian, so b[1] and b[7] are
    // the low bytes of their fields.
    const int channels = b[1];
    if (channels != 1 && channels != 2)
        return kReadBroken;
    numChannels_ = channels;
    const uint32_t frames = load32(b + 2, true);
    const int bits = b[7];
    if (bits != 16 && bits != 24)
        return kReadRefused;
    bitsPerSample_ = bits;
    // Only the first 4 of the rate's 10 bytes are needed; the search for SSND runs over the rest.
    if (!rawread(b, 4))
        return kReadBroken;
    const int rate = legacyAiffRate(b);
    if (rate == 0)
        return kReadRefused;
    sampleRate_ = rate;
    if (!seektoident("SSND") || !rawread(b, 12))
        return kReadBroken;
    // The 12 bytes are chunk size, offset and block size. The offset is skipped by reading, so a
    // file too short for it is noticed: 40 takes two reads of 16 and eight single bytes.
    uint32_t skip = load32(b + 4, true);
    for (; skip > 16; skip -= 16)
        if (!rawread(b, 16))
            return kReadBroken;
    for (; skip > 0; --skip)
        if (!rawread(b, 1))
            return kReadBroken;
    // A count from 2^31 up is beyond any file this class reads; the cap below bounds the rest.
    numSamples_ = frames > uint32_t(INT32_MAX) ? INT32_MAX : int(frames);
    capSamplesToFile();
    format_ = kAiff;
    setreadfunction();
    return kReadOpened;
}

int OTAudiofile::openafread(char* path)
{
    // A file still being written is finished here before the new one is opened.
    if (file_ || state_ != kClosed)
        close();
    if (!path || std::strlen(path) < 2 || !block_)
        return kReadNoFile;
    file_ = std::fopen(path, "rb");
    if (!file_)
        return kReadNoFile;
    char magic[4];
    int result = kReadRefused;
    if (rawread(magic, 4)) {
        if (std::memcmp(magic, "RIFF", 4) == 0)
            result = readwavheader();
        else if (std::memcmp(magic, "FORM", 4) == 0)
            result = readaifheader();
    }
    state_ = kReading;
    // Closing also clears the fields that a header reader had set before it gave up.
    if (result != kReadOpened)
        close();
    return result;
}

// This and the seven functions below differ only in sample type, channel count and byte order.
void OTAudiofile::read16bitmono(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample16, 1>(b, l, r, i, n, false);
}
void OTAudiofile::read16bitmonosw(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample16, 1>(b, l, r, i, n, true);
}
void OTAudiofile::read24bitmono(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample24, 1>(b, l, r, i, n, false);
}
void OTAudiofile::read24bitmonosw(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample24, 1>(b, l, r, i, n, true);
}
void OTAudiofile::read16bitstereo(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample16, 2>(b, l, r, i, n, false);
}
void OTAudiofile::read16bitstereosw(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample16, 2>(b, l, r, i, n, true);
}
void OTAudiofile::read24bitstereo(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample24, 2>(b, l, r, i, n, false);
}
void OTAudiofile::read24bitstereosw(void* b, float* l, float* r, int& i, int n)
{
    convertFrames<Sample24, 2>(b, l, r, i, n, true);
}

void OTAudiofile::convert(void* b, float* l, float* r, int& i, int n)
{
    switch (readSelector_) {
    case 0: read16bitmono(b, l, r, i, n); break;
    case 1: read16bitmonosw(b, l, r, i, n); break;
    case 2: read24bitmono(b, l, r, i, n); break;
    case 3: read24bitmonosw(b, l, r, i, n); break;
    case 4: read16bitstereo(b, l, r, i, n); break;
    case 5: read16bitstereosw(b, l, r, i, n); break;
    case 6: read24bitstereo(b, l, r, i, n); break;
    // The selector stays within 0 to 7, so this is case 7.
    default: read24bitstereosw(b, l, r, i, n); break;
    }
}

// A report comes before each block and none after the last. 2500 bytes at 1024 a block report 0,
// about 0.41 and 0.82, then the last 452 bytes are read. Since total and block size are both whole
// frames, so is the remainder.
int OTAudiofile::readBlocks(float* left, float* right, int64_t total, bool report)
{
    if (bitsPerSample_ == 24)
        blockSize_ = kFileBlockBytes24;
    int64_t remaining = total;
    int frameIndex = 0;
    for (;;) {
        if (report && progressCallback && callbackUser)
            progressCallback(total > 0 ? float(double(total - remaining) / double(total)) : 0.0f, callbackUser);
        if (remaining < blockSize_)
            break;
        if (!rawread(block_.get(), blockSize_))
            return 0;
        convert(block_.get(), left, right, frameIndex, blockSize_);
        remaining -= blockSize_;
        if (remaining == 0)
            return 1;
    }
    // Nothing remaining at this point means total was 0, which returns 0.
    if (remaining == 0 || !rawread(block_.get(), int(remaining)))
        return 0;
    convert(block_.get(), left, right, frameIndex, int(remaining));
    return 1;
}

int OTAudiofile::readfloat(float* left, float* right)
{
    if (state_ != kReading || !left || !right)
        return 0;
    // Clearing first leaves silence, not old data, wherever a failed read stops. Both buffers need
    // room for getnumsamples() floats. Nothing rewinds the file, so this belongs right after
    // opening.
    std::memset(left, 0, sizeof(float) * size_t(numSamples_));
    std::memset(right, 0, sizeof(float) * size_t(numSamples_));
    return readBlocks(left, right, int64_t(bitsPerSample_ / 8) * numSamples_ * numChannels_, true);
}

int OTAudiofile::readfloat(float* left, float* right, int frames)
{
    if (state_ != kReading || !left || !right || frames < 0)
        return 0;
    // Each call fills the buffers from index 0 while the file position moves on. The count isn't
    // checked against numSamples_, so the caller keeps the running total within it.
    return readBlocks(left, right, int64_t(bitsPerSample_ / 8) * frames * numChannels_, false);
}

int OTAudiofile::readshort(short* left, short* right)
{
    if (state_ != kReading || !left || !right)
        return 0;
    const size_t n = size_t(numSamples_);
    std::unique_ptr<float[]> l(new (std::nothrow) float[n ? n : 1]);
    std::unique_ptr<float[]> r(new (std::nothrow) float[n ? n : 1]);
    if (!l || !r || !readfloat(l.get(), r.get()))
        return 0;
    for (size_t i = 0; i < n; ++i) {
        // The cast cuts toward zero and the scale is 32767, so values can shift by one: a 16-bit
        // 16384 reads as 0.5 and returns as 16383.
        left[i] = short(int(l[i] * 32767.0f));
        right[i] = short(int(r[i] * 32767.0f));
    }
    return 1;
}

int OTAudiofile::openafwrite(const char* path)
{
    if (file_ || state_ != kClosed)
        close();
    if (!path || !*path || !block_)
        return 0;
    // Written beside the path, the file replaces the path's file at close once complete.
    if (!replacement_.open(path))
        return 0;
    file_ = replacement_.file();
    state_ = kWriting;
    format_ = path[std::strlen(path) - 1] == 'f' ? kAiff : kWave;
    return 1;
}

int OTAudiofile::writeHeaderPieces(const unsigned char* header, const int* pieces, size_t count)
{
    // The loop step moves header past the piece just written and then advances i.
    for (size_t i = 0; i < count; header += pieces[i++])
        if (!rawwrite(header, pieces[i]))
            return 0;
    return 1;
}

int OTAudiofile::writewavheader(int frames)
{
    unsigned char header[kWavHeaderBytes];
    wavHeader16Stereo(uint32_t(frames), uint32_t(sampleRate_), header);
    // Eleven words of 4 make up the 44 bytes.
    static const int words[kWavHeaderBytes / 4] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    return writeHeaderPieces(header, words, std::size(words));
}

int OTAudiofile::writeaifheader(int frames)
{
    unsigned char header[kAiffHeaderBytes];
    aiffHeader16Stereo(uint32_t(frames), uint32_t(sampleRate_), header);
    return writeHeaderPieces(header, kAiffHeaderPieces, std::size(kAiffHeaderPieces));
}

// Each call writes a header for its own frame count first, so a file takes one call with all its
// frames.
int OTAudiofile::writefloat(float* left, float* right, int frames)
{
    if (state_ != kWriting)
        return kNotWriting;
    if (!left || !right || frames < 0)
        return 0;
    if (format_ == kAiff) {
        if (!writeaifheader(frames))
            return 0;
    } else if (format_ == kWave) {
        if (!writewavheader(frames))
            return 0;
    } else {
        return 0;
    }
    // AIFF words are reversed on the way out, so a frame is prepared right sample first,
    // both little-endian, to arrive as left then right, both big-endian.
    const bool aiff = format_ == kAiff;
    // 1024 bytes at 4 a frame make 256 frames.
    const int framesPerBlock = blockSize_ / 4;
    unsigned char* block = block_.get();
    int done = 0;
    for (;;) {
        const int n = frames - done < framesPerBlock ? frames - done : framesPerBlock;
        for (int i = 0; i < n; ++i) {
            const auto l = uint16_t(OTAudioFileBase::toSample16(left[done + i]));
            const auto r = uint16_t(OTAudioFileBase::toSample16(right[done + i]));
            // For left 0x0102 and right 0x0304 an AIFF block holds 04 03 02 01, which leaves
            // reversed as 01 02 03 04.
            store16(block + 4 * i, aiff ? r : l, false);
            store16(block + 4 * i + 2, aiff ? l : r, false);
        }
        done += n;
        // A short block is the last: 600 frames go out as 256, 256 and 88, while 512 end at the
        // check below. With 0 frames the header is written but the result is 0.
        if (n < framesPerBlock)
            return rawwritedata(block, 4 * n) && n > 0 ? 1 : 0;
        if (!rawwritedata(block, 4 * n))
            return 0;
        if (done == frames)
            return 1;
    }
}

#include "HostAudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "corefoundation/CFAtomicFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

void shortsToFloats(const int16_t* from, float* to, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = static_cast<float>(from[i]) * (1.0f / 32768.0f);
}

// libsndfile's clipping conversion: the sample scaled to 32-bit full scale (2^31), rounded to
// the nearest integer, and its top 16 bits; from 2^31 up the largest word, and the smallest
// from -2^31 down and for NaN (what the processor's conversion, which libsndfile uses, gives
// for a value it cannot convert).
void floatsToShorts(const float* from, int16_t* to, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    // The processor's conversion gives 0x80000000 for whatever it cannot convert: flipped to
    // 0x7fffffff where the sample reached 2^31.
    const __m128 fullScale = _mm_set1_ps(2147483648.0f);
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(from + i), fullScale);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(from + i + 4), fullScale);
        const __m128i wa = _mm_xor_si128(_mm_cvtps_epi32(a), _mm_castps_si128(_mm_cmpge_ps(a, fullScale)));
        const __m128i wb = _mm_xor_si128(_mm_cvtps_epi32(b), _mm_castps_si128(_mm_cmpge_ps(b, fullScale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packs_epi32(_mm_srai_epi32(wa, 16), _mm_srai_epi32(wb, 16)));
    }
#endif
    for (; i < n; ++i) {
        const float scaled = from[i] * 2147483648.0f;
        if (scaled >= 2147483648.0f)
            to[i] = 32767;
        else if (!(scaled > -2147483648.0f))
            to[i] = -32768;
        else
            to[i] = static_cast<int16_t>(static_cast<int32_t>(std::lrintf(scaled)) >> 16);
    }
}

AudioReader::~AudioReader()
{
    close();
}

void AudioReader::close()
{
    if (file)
        sf_close(file);
    file = nullptr;
}

namespace {

// libsndfile's error number for "File does not exist or is not a regular file" (its SFE_BAD_FILE,
// kept out of its public header).
constexpr int kSndfileBadFile = 7;

// libsndfile's MP3 decoder writes its own notes on standard error while it looks for frames
// (several lines on a damaged file); the one line the caller prints names the fault instead.
SNDFILE* openQuietly(const std::string& path, SF_INFO& info)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = saved >= 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    SNDFILE* const opened = sf_open(path.c_str(), SFM_READ, &info);
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    return opened;
}

}  // namespace

bool AudioReader::open(const std::string& path, std::string& error)
{
    SF_INFO info{};
    file = openQuietly(path, info);
    if (!file) {
        // The input was found to be a regular file before: libsndfile's "does not exist or is not
        // a regular file" means here that its decoder found no audio in it.
        struct stat named {};
        const bool regular = ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
        const int fault = sf_error(nullptr);
        error = "cannot read '" + path + "': " +
                (fault == kSndfileBadFile && regular ? "its contents are not audio libsndfile can decode" : sf_strerror(nullptr));
        // A format of its own that no decoder here knows (AAC in .m4a, WMA, a video's sound):
        // what it takes, and the way there.
        if (fault == SF_ERR_UNRECOGNISED_FORMAT)
            error += " The render reads WAV, AIFF, FLAC, Ogg, MP3, AU and the other formats of libsndfile, not AAC or WMA: "
                     "convert the file to one of them first, e.g. ffmpeg -i IN OUT.wav";
        return false;
    }
    if (info.channels < 1 || info.frames <= 0 || info.samplerate <= 0) {
        sf_close(file);
        file = nullptr;
        error = "'" + path + "' holds no audio";
        return false;
    }
    rate = info.samplerate;
    channelCount = info.channels;
    frameCount = static_cast<size_t>(info.frames);
    fileFormat = info.format;
    return true;
}

void AudioReader::take(AudioData&& audio)
{
    generated = std::move(audio);
    rate = generated.sampleRate;
    channelCount = generated.channels;
    frameCount = generated.frames();
    fileFormat = 0;
    position = 0;
}

size_t AudioReader::read(float* interleaved, size_t n)
{
    if (file && (fileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
        const size_t count = n * static_cast<size_t>(channelCount);
        if (count > wordCapacity) {
            words.reset(new int16_t[count]);
            wordCapacity = count;
        }
        const sf_count_t got = sf_readf_short(file, words.get(), static_cast<sf_count_t>(n));
        if (got <= 0)
            return 0;
        shortsToFloats(words.get(), interleaved, static_cast<size_t>(got) * static_cast<size_t>(channelCount));
        return static_cast<size_t>(got);
    }
    if (file) {
        const sf_count_t got = sf_readf_float(file, interleaved, static_cast<sf_count_t>(n));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    const size_t count = std::min(n, frameCount - std::min(position, frameCount));
    const auto stride = static_cast<size_t>(channelCount);
    std::memcpy(interleaved, generated.samples.get() + position * stride, count * stride * sizeof(float));
    position += count;
    return count;
}

bool AudioReader::mayGiveNonFinite() const
{
    if (!file)
        return false;  // generated audio
    switch (fileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return false;
    default:
        // Float and double files, and the lossy decoders (Vorbis, Opus, MPEG), which give floats.
        return true;
    }
}

int outputSampleFormat(int inputFormat, bool forceFloat)
{
    const int sampleFormat = inputFormat & SF_FORMAT_SUBMASK;
    if (forceFloat || inputFormat == 0)
        return SF_FORMAT_FLOAT;
    switch (sampleFormat) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return sampleFormat;
    default:
        return SF_FORMAT_FLOAT;
    }
}

namespace {

size_t bytesPerSample(int sampleFormat)
{
    switch (sampleFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    default:
        return 4;
    }
}

// The frames a plain WAV holds after a header of the given bytes: the RIFF chunk's size, the
// file less its first 8 bytes with the data padded to an even length, is a 32-bit word.
size_t plainWavFrames(off_t header, size_t frameBytes)
{
    if (header < 0)
        return 0;
    const uint64_t room = (uint64_t{0xFFFFFFFF} + 8 - static_cast<uint64_t>(header)) & ~uint64_t{1};
    return static_cast<size_t>(room / frameBytes);
}

// libsndfile stamps a float file's PEAK chunk with the time of writing: the stamp is cleared, so
// that the same samples written twice give the same bytes. The chunks before the audio are
// walked in the header's first bytes; false when the file could not be read or written.
bool clearPeakTime(int descriptor)
{
    unsigned char header[512];
    const ssize_t got = ::pread(descriptor, header, sizeof(header), 0);
    if (got < 0)
        return false;
    const auto length = static_cast<size_t>(got);
    for (size_t chunk = 12; chunk + 8 <= length && std::memcmp(header + chunk, "data", 4) != 0;) {
        uint32_t size = 0;
        std::memcpy(&size, header + chunk + 4, sizeof(size));
        // A version word, then the stamp.
        if (std::memcmp(header + chunk, "PEAK", 4) == 0 && size >= 8) {
            static const unsigned char zero[4] = {0, 0, 0, 0};
            return ::pwrite(descriptor, zero, sizeof(zero), static_cast<off_t>(chunk + 12)) == static_cast<ssize_t>(sizeof(zero));
        }
        chunk += 8 + size + (size & 1u);
    }
    return true;
}

}  // namespace

uint64_t wavBytesAtLeast(size_t frames, int channels, int sampleFormat)
{
    // The RIFF chunk's words, the format chunk of a plain WAV and the data chunk's words.
    constexpr uint64_t kPlainHeader = 12 + 24 + 8;
    return kPlainHeader + uint64_t{frames} * static_cast<uint64_t>(channels) * bytesPerSample(sampleFormat);
}

AudioWriter::~AudioWriter() { abandon(); }

bool AudioWriter::open(const std::string& path, int sampleRate, int channels, int sampleFormat, size_t frames,
                       std::string& error, const std::string& what)
{
    abandon();
    unsynced = CFUnsynced::no;
    target = path;
    name = (what.empty() ? std::string() : what + " ") + "'" + path + "'";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (sampleFormat & SF_FORMAT_SUBMASK);
    if (!sf_format_check(&info)) {
        error = "cannot write " + name + ": no WAV of that sample format";
        return false;
    }
    const CFWriteDestination destination = CFAtomicFile::destinationOf(path);
    replaced = destination.path;
    partial.clear();
    inPlace = false;
    if (destination.replace) {
        // A name of its own beside the target, armed for a stop before the file exists; or the
        // target itself when its folder takes no new file.
        const CFReplacement replacement = CFAtomicFile::startReplacing(replaced, unfinished);
        inPlace = replacement.inPlace;
        (inPlace ? node : descriptor) = replacement.descriptor;
        partial = replacement.temporary;
        // A stop closes it before it removes it.
        if (!partial.empty())
            unfinished.opened(descriptor);
    } else {
        node = CFAtomicFile::openUnreplaced(destination);
    }
    if (node >= 0) {
        // A WAV's header is complete only once its last sample is written, and a FIFO or a
        // device (or a descriptor the caller handed over) takes its bytes once, in order: the
        // file takes shape in an unnamed temporary file and goes into the node in one pass when
        // finished. A file written in place stays whole until then (it may be the very file
        // being read).
        std::FILE* staging = std::tmpfile();
        if (staging) {
            descriptor = ::fcntl(fileno(staging), F_DUPFD_CLOEXEC, 0);
            std::fclose(staging);
        }
    }
    if (descriptor < 0) {
        error = "cannot write " + name + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    // libsndfile writes a plain WAV's header at once: the sizes count what follows it.
    room = file ? plainWavFrames(::lseek(descriptor, 0, SEEK_CUR), bytesPerSample(sampleFormat) * static_cast<size_t>(channels)) : 0;
    if (file && frames > room) {
        // RF64, which libsndfile still writes as a WAV should fewer frames come after all.
        sf_close(file);
        file = nullptr;
        info.format = SF_FORMAT_RF64 | (sampleFormat & SF_FORMAT_SUBMASK);
        if (!sf_format_check(&info)) {
            error = "cannot write " + name + ": its audio passes the 4 GiB of a WAV file, and no RF64 of that sample format can be written";
            abandon();
            return false;
        }
        if (::ftruncate(descriptor, 0) == 0 && ::lseek(descriptor, 0, SEEK_SET) == 0)
            file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
        if (file)
            sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
        room = std::numeric_limits<size_t>::max();
    }
    if (!file) {
        error = "cannot write " + name + ": " + sf_strerror(nullptr);
        abandon();
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    channelCount = channels;
    sixteenBit = (sampleFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    integer = (sampleFormat & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT && (sampleFormat & SF_FORMAT_SUBMASK) != SF_FORMAT_DOUBLE;
    // An integer format's largest word, one step below full scale (the 32-bit one's step is
    // beyond a float's precision there).
    top = !integer ? std::numeric_limits<float>::max()
                   : 1.0f - std::ldexp(1.0f, 1 - 8 * static_cast<int>(bytesPerSample(sampleFormat)));
    overFullScale = 0;
    peakLevel = 0.0f;
    failure = 0;
    stagingFailed = false;
    diskFilled = false;
    return true;
}

bool AudioWriter::fail(int reason)
{
    if (failure != 0)
        return false;
    failure = reason != 0 ? reason : EIO;
    // A disk that says other than that it is full (a FAT stick through fusefat says "Operation
    // not permitted") while the file being written took its last block: that is its reason. Only
    // now can it be seen: the file goes once the failure is said.
    struct statvfs disk {};
    // The file written is the output's own, not a staging copy elsewhere, only where no node is.
    diskFilled = failure != ENOSPC && failure != EDQUOT && node < 0 && descriptor >= 0 &&
                 ::fstatvfs(descriptor, &disk) == 0 && disk.f_blocks > 0 &&
                 (::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0;
    return false;
}

bool AudioWriter::failWriting(int reason)
{
    // For a node (or a file written in place) libsndfile writes an unnamed staging copy: a
    // failure there, such as the file size limit met, is that copy's and not the output's.
    if (failure == 0)
        stagingFailed = node >= 0;
    return fail(reason);
}

size_t countBeyondFullScale(const float* samples, size_t count, float upper, float& peak)
{
    size_t over = 0, i = 0;
    float top = peak;
#if defined(__SSE2__)
    // Four samples a step, so that the count costs next to nothing beside the write. A NaN
    // counts as neither, and leaves the peak as it was: the maximum keeps its second operand
    // where either is NaN.
    const __m128 upperBound = _mm_set1_ps(upper), lowerBound = _mm_set1_ps(-1.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 tops = _mm_set1_ps(top);
    while (i + 8 <= count) {
        // A lane counts at most a quarter of a stretch's samples: 32-bit lanes hold the count.
        const size_t stretchEnd = i + std::min<size_t>((count - i) & ~size_t{7}, size_t{1} << 30);
        __m128i beyond = _mm_setzero_si128();
        for (; i < stretchEnd; i += 8) {
            const __m128 a = _mm_loadu_ps(samples + i), b = _mm_loadu_ps(samples + i + 4);
            const __m128 outA = _mm_or_ps(_mm_cmpge_ps(a, upperBound), _mm_cmplt_ps(a, lowerBound));
            const __m128 outB = _mm_or_ps(_mm_cmpge_ps(b, upperBound), _mm_cmplt_ps(b, lowerBound));
            // A lane's mask is -1 where the sample lies beyond.
            beyond = _mm_sub_epi32(beyond, _mm_add_epi32(_mm_castps_si128(outA), _mm_castps_si128(outB)));
            tops = _mm_max_ps(_mm_and_ps(a, magnitude), tops);
            tops = _mm_max_ps(_mm_and_ps(b, magnitude), tops);
        }
        uint32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), beyond);
        over += size_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
    float laneTops[4];
    _mm_storeu_ps(laneTops, tops);
    for (float lane : laneTops)
        top = std::max(top, lane);
#endif
    for (; i < count; ++i) {
        const float x = samples[i];
        over += (x >= upper || x < -1.0f) ? 1 : 0;
        top = std::max(top, std::fabs(x));
    }
    peak = top;
    return over;
}

void AudioWriter::measure(const float* samples, size_t count)
{
    // Integer formats take +1.0 as one step above their largest value; -1.0 is their smallest.
    overFullScale += countBeyondFullScale(samples, count, integer ? 1.0f : std::nextafter(1.0f, 2.0f), peakLevel);
}

bool AudioWriter::write(const float* interleaved, size_t frames)
{
    if (!file || failure != 0)
        return false;
    if (frames > room)
        return fail(EFBIG);
    room -= frames;
    measure(interleaved, frames * static_cast<size_t>(channelCount));
    errno = 0;
    if (sixteenBit) {
        // Whole frames at a time through a buffer of words on the stack.
        int16_t buffer[8192];
        const size_t step = sizeof(buffer) / sizeof(buffer[0]) / static_cast<size_t>(channelCount);
        for (size_t done = 0; done < frames; done += step) {
            const size_t part = std::min(step, frames - done);
            floatsToShorts(interleaved + done * static_cast<size_t>(channelCount), buffer, part * static_cast<size_t>(channelCount));
            if (sf_writef_short(file, buffer, static_cast<sf_count_t>(part)) != static_cast<sf_count_t>(part))
                return failWriting(errno);
        }
        return true;
    }
    if (sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
        return failWriting(errno);
    return true;
}

bool AudioWriter::failed(std::string& error)
{
    if (unsynced != CFUnsynced::no) {
        error = name + " was " + CFAtomicFile::unsyncedWords(unsynced, failure);
        // In its place already: nothing is left to remove.
        unfinished.disarm();
        partial.clear();
        abandon();
        return false;
    }
    error = "could not write all of " + name + ": " + std::strerror(failure);
    if (diskFilled)
        error += " (its disk is full)";
    // Written over in place: where the old bytes are, or why the write did not start.
    if (inPlace && !stagingFailed)
        error += CFAtomicFile::inPlaceNote();
    if (stagingFailed)
        error += std::string(" (in its staging copy, an unnamed file in ") + P_tmpdir + " where it takes shape before it goes there)";
    abandon();
    return false;
}

bool AudioWriter::stage(std::string& error)
{
    if (staged)
        return true;
    if (!file) {
        error = "cannot write " + name;
        return false;
    }
    errno = 0;
    if (sf_close(file) != 0)
        failWriting(errno);
    file = nullptr;
    errno = 0;
    if (failure == 0 && !clearPeakTime(descriptor))
        fail(errno);
    if (!partial.empty()) {
        // The file that takes the target's name is complete and closed.
        errno = 0;
        if (failure == 0 && !CFAtomicFile::syncForReplacing(descriptor, replaced))
            fail(errno);
        if (::close(descriptor) != 0)
            fail(errno);
        descriptor = -1;
        unfinished.closed();
    }
    // Written in place, its room is set aside now: a full disk or the file size limit refuses
    // it before any other output takes an old file's place.
    errno = 0;
    if (failure == 0 && inPlace && !CFAtomicFile::setAsideInPlace(descriptor, node, setAside))
        fail(errno);
    if (failure != 0)
        return failed(error);
    staged = true;
    return true;
}

bool AudioWriter::finish(std::string& error)
{
    unsynced = CFUnsynced::no;
    if (!stage(error))
        return false;
    errno = 0;
    bool copied = true;
    beside.clear();
    if (node >= 0 && !(inPlace ? CFAtomicFile::writeInPlace(descriptor, node, setAside) &&
                                     CFAtomicFile::keepNamed(descriptor, node, replaced)
                               : CFAtomicFile::copyWhole(descriptor, node))) {
        copied = false;
        fail(errno);
        if (inPlace)
            unsynced = CFAtomicFile::unsynced();
    }
    if (inPlace && copied)
        beside = CFAtomicFile::writtenBeside();
    // The staging copy the bytes were taken from: its close loses nothing.
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (node >= 0 && ::close(node) != 0) {
        fail(errno);
        // Written over in place, the new bytes are in the file already.
        if (inPlace && copied)
            unsynced = CFUnsynced::bytes;
    }
    node = -1;
    if (failure != 0)
        return failed(error);
    if (!partial.empty() && !CFAtomicFile::replaceWith(partial, replaced)) {
        const int reason = errno;
        unsynced = CFAtomicFile::unsynced();
        if (unsynced != CFUnsynced::no) {
            fail(reason);
            return failed(error);
        }
        error = "cannot write " + name + ": " + std::strerror(reason);
        abandon();
        return false;
    }
    unfinished.disarm();
    partial.clear();
    staged = false;
    return true;
}

void AudioWriter::abandon()
{
    if (file) {
        sf_close(file);
        file = nullptr;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    unfinished.closed();
    if (node >= 0) {
        if (inPlace)
            CFAtomicFile::giveBackInPlace(node, setAside);
        ::close(node);
        node = -1;
    }
    if (!partial.empty()) {
        CFAtomicFile::removeMade(partial, "it was written to take the place of '" + replaced + "'");
        partial.clear();
    }
    unfinished.disarm();
    inPlace = false;
    staged = false;
}

}  // namespace host

#pragma once
// Audio files of plexima-host, read and written through libsndfile piece by piece. The samples
// stay interleaved, as libsndfile gives and takes them, so a render reads a piece of the file
// straight into a buffer it processes in place and writes that buffer back out; memory does
// not grow with the file's length.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFUnfinishedFile.h"

namespace host {

// Generated audio held whole (the built-in demo).
struct AudioData {
    int sampleRate = 44100;
    int channels = 0;
    // Frame after frame, channels interleaved.
    std::unique_ptr<float[]> samples;
    size_t sampleCount = 0;
    size_t frames() const { return channels > 0 ? sampleCount / static_cast<size_t>(channels) : 0; }
    // Room for the frames of the channels, not cleared.
    void allocate(size_t frameCount, int channelCount)
    {
        channels = channelCount;
        sampleCount = frameCount * static_cast<size_t>(channelCount);
        samples.reset(new float[sampleCount]);
    }
};

// 16-bit samples as libsndfile gives and takes them through its float calls (full scale 1.0
// read as 32768; written clipped, as with SFC_SET_CLIPPING). libsndfile converts one sample
// at a time, most of a plain render's own work: these convert whole pieces at once to the
// same values, and the files pass as 16-bit words.
void shortsToFloats(const int16_t* from, float* to, size_t n);
void floatsToShorts(const float* from, int16_t* to, size_t n);

// The samples beyond full scale: from upper up (1.0 where +1.0 is one step above the largest
// integer word, the next float above it where the format holds 1.0) and below -1.0. Raises peak
// to the largest magnitude of the samples; a NaN counts as neither and leaves it. Allocates
// nothing, so that the audio thread may count what it plays.
size_t countBeyondFullScale(const float* samples, size_t count, float upper, float& peak);

// The frames of a file, or of generated audio, in order.
class AudioReader {
public:
    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // False with a message when the file cannot be read or holds no audio.
    bool open(const std::string& path, std::string& error);
    // Reads the generated audio instead (kept, not copied).
    void take(AudioData&& generated);

    int sampleRate() const { return rate; }
    int channels() const { return channelCount; }
    size_t frames() const { return frameCount; }
    // The libsndfile format of the file (0 for generated audio).
    int format() const { return fileFormat; }
    // Whether a sample read may be NaN, infinite or a double's value beyond a float's range:
    // only a float file's or a float decoder's can; an integer one's lies within full scale.
    bool mayGiveNonFinite() const;

    // Up to n frames into interleaved; the frames read (0 at the end or on a read error).
    size_t read(float* interleaved, size_t n);
    // Lets the file go once read: a file system may refuse to replace a file still open, or fail
    // doing it (an SMB share; an exFAT disk in user space, under another spelling of its name).
    void close();

private:
    SNDFILE* file = nullptr;
    AudioData generated;
    std::unique_ptr<int16_t[]> words;  // a 16-bit file's samples on their way to float
    size_t wordCapacity = 0;
    size_t position = 0;
    int rate = 0;
    int channelCount = 0;
    size_t frameCount = 0;
    int fileFormat = 0;
};

// The sample format a render writes for an input of the given libsndfile format: the input's
// own 16-, 24- or 32-bit integer or 32-bit float, and float for anything else, for generated
// audio and when float is asked for.
int outputSampleFormat(int inputFormat, bool forceFloat);

// The least a WAV file of those frames takes, in bytes: a plain header and the samples.
uint64_t wavBytesAtLeast(size_t frames, int channels, int sampleFormat);

// A WAV file written piece by piece into a new file beside the target, which takes the target's
// name only when everything was written; until then the target (which may be the very file being
// read) stays as it was, and a stop removes the new file (see HostStopCleanup.h); where it replaces
// a file, it is on the disk before it takes the name (see CFAtomicFile::syncForReplacing). A symbolic
// link's target is the file replaced, and a replaced file keeps its permission bits; a file the
// user may not write is refused, and one in a folder that takes no new file, or keeps its name
// from the user (a sticky folder), is written over in place once finished, its space set aside
// when staged and the stops held off meanwhile (see CFAtomicFile.h); an existing node that is not a regular file (a
// device, a FIFO) and a descriptor the caller handed over (/dev/fd/N, /dev/stdout) are written
// straight into. Integer formats clip at full scale instead of wrapping. A RIFF counts its sizes
// in 32-bit words: audio past what they count is written as RF64. The same samples give the same
// bytes: a float file's PEAK chunk carries no time of writing.
class AudioWriter {
public:
    AudioWriter() = default;
    // Abandons an unfinished file.
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // sampleFormat: SF_FORMAT_PCM_16 and the like; frames: what will be written, which picks
    // the container (a plain WAV while it holds them, RF64 beyond); what: how the messages name
    // the file before its path ("OUT.wav"), or nothing. False with a message on failure.
    bool open(const std::string& path, int sampleRate, int channels, int sampleFormat, size_t frames, std::string& error,
              const std::string& what = std::string());
    // False once anything failed (the reason is given by finish); a plain WAV takes no frame
    // past what its sizes count.
    bool write(const float* interleaved, size_t frames);
    // Makes the file whole (and synced where it will replace a file) without putting it in its
    // place, which finish then does: a command with several outputs has every one whole before
    // any replaces an old file; a file written in place has its room set aside in the target.
    // False with a message naming the system's reason on failure, the file abandoned.
    bool stage(std::string& error);
    // Completes the file under the target's name (staging it first when stage was not called);
    // false with a message naming the system's reason on failure. Where only a sync failed once
    // the new file took the old one's place, the message says so ("OUT.wav '...' was written,
    // but ...") and writtenUnsynced tells it.
    bool finish(std::string& error);
    // Where the finished file is when another file took the target's name while it was written
    // in place (see CFAtomicFile::keepNamed); empty where it is under the target's name.
    const std::string& writtenBeside() const { return beside; }
    // Whether the finish that failed left the new file in the target's place, unsynced.
    bool writtenUnsynced() const { return unsynced != CFUnsynced::no; }
    // Removes the unfinished file.
    void abandon();

    // Whether the format is an integer one, which clips a sample beyond full scale.
    bool clips() const { return integer; }
    // The smallest and largest sample the file holds: -1 and one step below 1 for an integer
    // format, a float's range for float.
    float lowest() const { return integer ? -1.0f : -std::numeric_limits<float>::max(); }
    float highest() const { return top; }
    // The samples written beyond full scale (those an integer format clipped: from +1.0 up and
    // below -1.0), and the largest magnitude of any sample written.
    size_t samplesOverFullScale() const { return overFullScale; }
    float peak() const { return peakLevel; }

private:
    bool fail(int reason);
    // A failure of the file libsndfile writes.
    bool failWriting(int reason);
    // The message for the first failure, the file then abandoned; false.
    bool failed(std::string& error);
    void measure(const float* samples, size_t count);

    SNDFILE* file = nullptr;
    int channelCount = 0;
    bool sixteenBit = false;
    bool integer = false;
    float top = 0.0f;         // see highest()
    size_t overFullScale = 0;
    float peakLevel = 0.0f;
    int descriptor = -1;      // the file libsndfile writes
    int node = -1;            // a node (or the target in place) written once the file is finished
    bool inPlace = false;     // node is the target, written over in place once the file is finished
    CFRoomSetAside setAside;  // the room set aside in node, written in place, once staged
    std::string target;       // the path as given, for the messages
    std::string name;         // what the messages call the file, then its path in quotes
    std::string replaced;     // the file the finished one takes the name of
    std::string partial;      // empty while a node is written into (the file is then unnamed)
    std::string beside;       // see writtenBeside()
    CFUnfinishedFile unfinished; // the partial file while it has its name
    size_t room = 0;          // the frames the container still takes
    int failure = 0;          // the system's reason for the first failure, 0 while none
    bool stagingFailed = false; // the first failure was the staging copy's, not the target's
    bool diskFilled = false;    // the first failure came with no block left on the file's disk
    bool staged = false;      // stage succeeded: only the rename or the copy into place is left
    CFUnsynced unsynced = CFUnsynced::no; // what a failed finish left in the target's place
};

}  // namespace host

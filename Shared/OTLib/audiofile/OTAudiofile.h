#pragma once
// OTAudiofile: the library's older WAV and AIFF reader and writer. Reads 16- and 24-bit
// integer samples, mono or stereo, into two float buffers (whole files with a progress
// report, or streamed); writes two float buffers as a 16-bit stereo file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "corefoundation/CFAtomicFile.h"

class OTAudiofile
{
public:
    // Results of openafread.
    enum { kReadBroken = 0, kReadOpened = 1, kReadRefused = 2, kReadNoFile = 3 };
    // Results of writefloat beside 1 and 0.
    enum { kNotWriting = 3 };
    enum Format { kWave = 0, kAiff = 1, kNoFormat = 2 };
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };

    explicit OTAudiofile(int sampleRate);
    ~OTAudiofile();
    OTAudiofile(const OTAudiofile&) = delete;
    OTAudiofile& operator=(const OTAudiofile&) = delete;

    // 1 opened, 2 not a WAV/AIFF this class reads, 3 no path or no file, 0 a broken file.
    int openafread(char* path);
    // All frames of the open file, with progress reports; 1 or 0.
    int readfloat(float* left, float* right);
    // The next `frames` frames from the current position; 1 or 0.
    int readfloat(float* left, float* right, int frames);
    // All frames as 16-bit values (float times 32767); 1 or 0.
    int readshort(short* left, short* right);
    // Opens for writing: AIFF when the path ends in a lower-case 'f', else WAV; 1 or 0. The
    // file is written beside the path and replaces the path's file at close (or destruction),
    // unless a write failed: then the file at the path stays as it was.
    int openafwrite(const char* path);
    // Header and 16-bit stereo frames; 1, 0, or 3 when not open for writing.
    int writefloat(float* left, float* right, int frames);
    int writewavheader(int frames);
    int writeaifheader(int frames);
    // Writes bytes in the file's byte order (AIFF: every 4-byte word reversed); 1 or 0.
    int rawwritedata(const void* data, int bytes);
    // Closes an open file (putting a written one in place) and resets; 1.
    int close();

    int getbitrate() const { return bitsPerSample_; }
    int getnumchan() const { return numChannels_; }
    int getsrate() const { return sampleRate_; }
    int getformat() const { return format_; }
    int getnumsamples() const { return numSamples_; }
    void setwaveformat() { format_ = kWave; }
    void setaiffformat() { format_ = kAiff; }
    void sethostformat() { format_ = kAiff; }
    // The read selector from format, channels and bits; unchanged for other formats/counts.
    int setreadfunction();
    static int swap4bytes(int value);

    int rawread(void* data, int bytes);
    int rawreadreal(void* data, int bytes);
    int rawwrite(const void* data, int bytes);
    int rawreadswapped(void* data, int bytes);
    int rawreadunswapped(void* data, int bytes);
    int rawwriteswapped(const void* data, int bytes);

    // Whole frames of byteCount bytes into the buffers from frameIndex on ("sw": big-endian).
    void read16bitmono(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read16bitmonosw(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read24bitmono(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read24bitmonosw(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read16bitstereo(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read16bitstereosw(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read24bitstereo(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    void read24bitstereosw(void* bytes, float* left, float* right, int& frameIndex, int byteCount);

    int readwavheader();
    int readaifheader();
    // Reads on until the four characters have passed; false at the end of the file.
    bool seektoident(const char* ident);

    void (*progressCallback)(float progress, void* user) = nullptr;
    void* callbackUser = nullptr;

    // Bytes per block of the last read or write: 1024, or 972 for 24-bit reads.
    int blockSize() const { return blockSize_; }

private:
    void reset();
    void convert(void* bytes, float* left, float* right, int& frameIndex, int byteCount);
    // Reads and converts total bytes in blocks, reporting progress when asked; 1 or 0.
    int readBlocks(float* left, float* right, int64_t total, bool report);
    int writeHeaderPieces(const unsigned char* header, const int* pieces, size_t count);
    // Limits the sample count to the whole frames between the position and the file's end.
    void capSamplesToFile();

    int readSelector_ = 0;
    std::unique_ptr<unsigned char[]> block_;
    int numSamples_ = 0;
    int blockSize_ = 1024;
    int sampleRate_ = 44100;
    int numChannels_ = 1;
    int format_ = kNoFormat;
    int state_ = kClosed;
    int bitsPerSample_ = 16;
    FILE* file_ = nullptr;
    // The file being written, while open for writing.
    CFAtomicFile replacement_;
};

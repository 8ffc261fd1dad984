#pragma once
// OTAudioFileBase: one audio file of the newer family. Readers fill the descriptive fields
// from a header and convert the sample data, block by block, into a left and a right float
// buffer; writers append two float buffers as 16-bit stereo frames.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "corefoundation/CFAtomicFile.h"

class OTAudioFileBase
{
public:
    // Sample-format codes: mono 1..7, stereo 8..14, in the order 8-bit, 16-bit, 24-bit and
    // 32-bit integer, 32-bit float, 64-bit integer, 64-bit float.
    enum FormatCode : uint32_t {
        kFormatNone = 0,
        kMono8Bit = 1,
        kMono16Bit,
        kMono24Bit,
        kMono32Bit,
        kMono32BitFloat,
        kMono64Bit,
        kMono64BitFloat,
        kStereo8Bit,
        kStereo16Bit,
        kStereo24Bit,
        kStereo32Bit,
        kStereo32BitFloat,
        kStereo64Bit,
        kStereo64BitFloat,
    };
    // Bytes of one frame of a code; 0 for a code outside 1..14.
    static uint32_t bytesPerFrame(uint32_t formatCode);

    OTAudioFileBase();
    virtual ~OTAudioFileBase();
    OTAudioFileBase(const OTAudioFileBase&) = delete;
    OTAudioFileBase& operator=(const OTAudioFileBase&) = delete;

    // Opens the file and reads its header; the frame count, 0 on failure.
    virtual uint32_t openFile(const char* path, std::string* title, float sampleRate) = 0;
    // Creates the file and writes the header of a 16-bit stereo file of `frames` frames.
    virtual bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned unused) = 0;
    virtual bool writeHeader(unsigned frames, unsigned sampleRate, unsigned unused) = 0;
    // Fills buffers[0] (left) and buffers[1] (right), frame-count floats each.
    virtual bool getData(float** buffers);
    virtual void closeFile();

    // Opens for reading, or creates a file for writing that replaces the path's file once
    // closed (unless a write failed: the path's file then stays as it was); reads no header
    // and leaves an open file to the caller.
    bool open(const char* path, bool forWriting);
    // Closes the stream (a written file takes its place) and clears bits, data offset, frame
    // count, handle.
    void close();
    // Appends frames as 16-bit stereo, left then right; closes the file when asked. False when
    // a chunk or the close failed (the path's file then stays as it was).
    bool setData(float** buffers, unsigned frames, bool closeAfter);

    // The conversion family: whole frames in byteCount bytes into the buffers from frameIndex
    // on, which advances. Byte order from the big-endian flag.
    bool readMono8Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono16Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono24Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono32Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono32BitFloat(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono64Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readMono64BitFloat(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo8Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo16Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo24Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo32Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo32BitFloat(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo64Bit(char* bytes, float** buffers, int& frameIndex, int byteCount);
    bool readStereo64BitFloat(char* bytes, float** buffers, int& frameIndex, int byteCount);

    // A value in 1, 2 or 4 bytes in the object's byte order; a tag without its terminator.
    void put8Bit(unsigned char* dst, unsigned char v);
    void put16Bit(unsigned char* dst, unsigned short v);
    void put32Bit(unsigned char* dst, int v);
    void putTag(char* dst, const char* tag);

    // The 16-bit sample the writers store for a float: clipped to +-32767, NaN as 32767.
    static int16_t toSample16(float v);

    // Bytes read per block by getData: the largest whole number of frames of the format code
    // within 972 bytes for 24-bit samples, within 1024 otherwise.
    uint32_t blockSize() const;

    FILE* file = nullptr;
    uint32_t dataOffset = 0;
    uint32_t numFrames = 0;
    uint32_t dataSize = 0;
    uint32_t sampleRate = 0;
    uint32_t numChannels = 0;
    uint32_t formatCode = kFormatNone;
    uint32_t bitsPerSample = 0;
    uint32_t fileKind = 0;  // 1 WAV, 2 AIFF, 0 decoder
    uint32_t bigEndian = 0;
    bool writeMode = false;

protected:
    // Converts one block of the format code at the running frame index.
    void convertBlock(char* bytes, float** buffers, int& frameIndex, int byteCount);
    // The file's length in bytes, -1 when it cannot be told.
    int64_t fileLength();
    // Reads the 8-byte header of the chunk at byte `position` of a file of `length` bytes:
    // false when it does not lie wholly inside the file or cannot be read.
    bool readChunkHeader(uint64_t position, int64_t length, char id[4], uint32_t& size);
    // Reads exactly n bytes at the current position.
    bool readExactly(void* bytes, size_t n);
    // Writes exactly n bytes; on a short write the file is closed and the write given up.
    bool writeExactly(const void* bytes, size_t n);
    // Writes a header at the start of the file in pieces of the given sizes; false without a
    // file, and on a short piece, which closes the file.
    bool writeHeaderPieces(const unsigned char* header, const int* pieces, size_t count);

private:
    // close, telling whether a written file was put in place.
    bool closeStream();
    // Closes a file whose write failed, leaving the path's file as it was.
    void abandonWrite();

    // stdio buffer of the open stream, so the 1024-byte reads and writes cost no system call
    // each; kept across opens.
    std::unique_ptr<char[]> streamBuffer_;
    // The file being written, while open for writing; declared after the buffer its stream
    // uses, so that it goes first.
    CFAtomicFile replacement_;
};

#pragma once
// OTAudioDecoderMacPlexima: decodes the first audio stream of a compressed audio file (any
// container and codec FFmpeg's libraries read) to interleaved float frames at a requested
// rate, two channels, and hands them out as a left and a right buffer. Local files only.

#include <cstdint>
#include <string>

struct AVFormatContext;
struct OTDecoderTrackOutput;

class OTAudioDecoderMacPlexima
{
public:
    OTAudioDecoderMacPlexima();
    ~OTAudioDecoderMacPlexima();
    OTAudioDecoderMacPlexima(const OTAudioDecoderMacPlexima&) = delete;
    OTAudioDecoderMacPlexima& operator=(const OTAudioDecoderMacPlexima&) = delete;

    // Opens the file at path (or a "file:" URL text) and prepares its first audio stream for
    // decoding at sampleRate Hz. Fills title from the file's "title" tag, else with the file
    // name without folder and extension, when title is given and still empty. The frames
    // getData will deliver at most (the stream's duration at sampleRate), 0 on failure.
    uint32_t openFromFile(const char* path, std::string* title, float sampleRate);
    // Decodes into buffers[0] (left) and buffers[1] (right), at most the frame count of
    // openFromFile; samples before time 0 are dropped. Releases the reader: once only.
    bool getData(float** buffers);

    // Why FFmpeg's libraries could not be used (the library's name and the loader's reason),
    // answered once: to the first call after a failed load. Empty otherwise, and while no file
    // has needed FFmpeg yet.
    static std::string takeLoadFailure();

    int32_t numChannels() const { return _numChannels; }
    int32_t numSamples() const { return _numSamples; }

private:
    void release();

    AVFormatContext* _assetReader = nullptr;
    OTDecoderTrackOutput* _assetReaderTrackOutput = nullptr;
    int32_t _numChannels = 0;
    int32_t _numSamples = 0;
};

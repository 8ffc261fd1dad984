#pragma once
// OTAudioFileAIFF: AIFF and uncompressed AIFF-C files of the audio-file family, big-endian
// ("sowt" little-endian); reads 8- to 64-bit integer and 32/64-bit float samples, mono or
// stereo, and writes 16-bit stereo AIFF.

#include "OTLib/audiofile/OTAudioFileBase.h"

class OTAudioFileAIFF : public OTAudioFileBase
{
public:
    OTAudioFileAIFF();
    ~OTAudioFileAIFF() override;

    uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned unused) override;
    // The 54-byte header of a 16-bit stereo file at the start of the open file.
    bool writeHeader(unsigned frames, unsigned sampleRate, unsigned unused) override;
    // Fills the fields from the open file's chunks; the frame count, 0 on failure.
    uint32_t readHeader();

    // The integer part of an 80-bit extended sample rate from 2 to 2^30 - 1; 0 otherwise.
    static unsigned decodeSamplerate(const unsigned char* tenBytes);
    // Writes the rate as 80-bit extended into ten bytes the caller has zeroed (0 and 1 as 1.0).
    static void encodeSamplerate(unsigned rate, unsigned char* tenBytes);
};

#pragma once
// OTAudioFileWAV: RIFF/WAVE files of the audio-file family, little-endian; reads 8- to 64-bit
// integer and 32/64-bit float samples, mono or stereo, and writes 16-bit stereo.

#include "OTLib/audiofile/OTAudioFileBase.h"

class OTAudioFileWAV : public OTAudioFileBase
{
public:
    OTAudioFileWAV();
    ~OTAudioFileWAV() override;

    uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned unused) override;
    // The 44-byte header of a 16-bit stereo file at the start of the open file.
    bool writeHeader(unsigned frames, unsigned sampleRate, unsigned unused) override;
    // Fills the fields from the open file's chunks; the frame count, 0 on failure.
    uint32_t readHeader();
};

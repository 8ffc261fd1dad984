#pragma once
// OTAudioFileDecoder: the audio-file family's member for compressed audio; reading only. The
// platform decoder delivers stereo float frames at the rate asked of openFile.

#include <memory>

#include "OTLib/audiofile/OTAudioFileBase.h"

class OTAudioDecoderMacPlexima;

class OTAudioFileDecoder : public OTAudioFileBase
{
public:
    OTAudioFileDecoder();
    ~OTAudioFileDecoder() override;

    // sampleRate (Hz, truncated to whole Hz) becomes the object's rate; the frame count at
    // that rate, 0 on failure.
    uint32_t openFile(const char* path, std::string* title, float sampleRate) override;
    // Nothing is written: false.
    bool writeFile(const char* path, unsigned frames, unsigned sampleRate, unsigned unused) override;
    bool writeHeader(unsigned frames, unsigned sampleRate, unsigned unused) override;
    // Decodes once per openFile; false without a decoder or on the second call.
    bool getData(float** buffers) override;

private:
    std::unique_ptr<OTAudioDecoderMacPlexima> decoder_;
};

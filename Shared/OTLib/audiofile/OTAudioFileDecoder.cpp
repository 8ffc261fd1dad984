#include "OTLib/audiofile/OTAudioFileDecoder.h"

#include "OTLib/base/OTMessageBox.h"
#include "avfoundation/OTAudioDecoderMacPlexima.h"

OTAudioFileDecoder::OTAudioFileDecoder()
{
    sampleRate = 44100;
    numChannels = 2;
    formatCode = kStereo32BitFloat;
    bitsPerSample = 32;
    fileKind = 0;
    bigEndian = 0;
}

OTAudioFileDecoder::~OTAudioFileDecoder() = default;

uint32_t OTAudioFileDecoder::openFile(const char* path, std::string* title, float rate)
{
    // Rates outside what any file plays at are refused before the truncation.
    if (!(rate >= 1.0f && rate <= 1.0e6f)) {
        numFrames = 0;
        return 0;
    }
    sampleRate = uint32_t(rate);
    decoder_ = std::make_unique<OTAudioDecoderMacPlexima>();
    numFrames = decoder_->openFromFile(path, title, rate);
    // Without FFmpeg every compressed file fails like an unreadable one: the user is told why once.
    const std::string failure = OTAudioDecoderMacPlexima::takeLoadFailure();
    if (!failure.empty())
        MBREAKT(failure.c_str());
    return numFrames;
}

bool OTAudioFileDecoder::writeFile(const char*, unsigned, unsigned, unsigned)
{
    return false;
}

bool OTAudioFileDecoder::writeHeader(unsigned, unsigned, unsigned)
{
    return false;
}

bool OTAudioFileDecoder::getData(float** buffers)
{
    return decoder_ && decoder_->getData(buffers);
}

#pragma once
// OTAudioFiles: opens any audio file through the member of the family its name asks for and
// owns that object until the next open.

#include <memory>
#include <string>

#include "OTLib/audiofile/OTAudioFileBase.h"

class OTAudioFiles
{
public:
    OTAudioFiles();
    ~OTAudioFiles();

    // Names ending in 'f' open as AIFF, in 'v' as WAV (either case), anything else through
    // the decoder. The frame count, 0 on failure. A null or empty path keeps the held object.
    uint32_t openFile(const char* path, std::string* title, float sampleRate);
    // The object of the last open (kept after a failed one), null before the first.
    OTAudioFileBase* getAudioFile() const { return audioFile_.get(); }

private:
    std::unique_ptr<OTAudioFileBase> audioFile_;
};

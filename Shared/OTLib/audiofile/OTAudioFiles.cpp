/*
 * Picks the reader from the last character of the path alone, without looking at the file's
 * content, and passes the open on to it.
 */
#include "OTLib/audiofile/OTAudioFiles.h"

#include <cctype>
#include <cstring>

#include "OTLib/audiofile/OTAudioFileAIFF.h"
#include "OTLib/audiofile/OTAudioFileDecoder.h"
#include "OTLib/audiofile/OTAudioFileWAV.h"

OTAudioFiles::OTAudioFiles() = default;
OTAudioFiles::~OTAudioFiles() = default;

uint32_t OTAudioFiles::openFile(const char* path, std::string* title, float sampleRate)
{
    if (!path || !*path)
        return 0;
    // The old object goes before the new one exists, so pointers from getAudioFile end here.
    audioFile_.reset();
    const int last = std::tolower(static_cast<unsigned char>(path[std::strlen(path) - 1]));
    if (last == 'f')
        audioFile_ = std::make_unique<OTAudioFileAIFF>();
    else if (last == 'v')
        audioFile_ = std::make_unique<OTAudioFileWAV>();
    else
        audioFile_ = std::make_unique<OTAudioFileDecoder>();
    return audioFile_->openFile(path, title, sampleRate);
}

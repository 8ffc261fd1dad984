#pragma once
// Audio files of plexima-host, read and written through libsndfile: channels of float samples.

#include <string>
#include <vector>

namespace host {

struct AudioData {
    int sampleRate = 44100;
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// False with a message when the file cannot be read or holds no audio.
bool readAudio(const std::string& path, AudioData& audio, std::string& error);
// Writes 32-bit float WAV; false with a message on failure.
bool writeAudio(const std::string& path, const AudioData& audio, std::string& error);

}  // namespace host

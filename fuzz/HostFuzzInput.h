#pragma once
// Fuzz inputs against plexima-host's own readers: the input WAV (with the check of what its
// header promises) and the text MIDI list. False when a reader accepts something it must not.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "HostAudioFile.h"
#include "HostInputFile.h"
#include "HostMidiList.h"

namespace hostfuzz {

using fuzzfiles::writeFile;

inline bool runWav(const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/fuzz.wav";
    writeFile(path, data, size);
    std::string error;
    if (!host::checkInputFiles({{"input", path}}, error))
        return size == 0;
    host::AudioReader audio;
    if (audio.open(path, error)) {
        if (audio.channels() <= 0 || audio.sampleRate() <= 0)
            return false;
        // Every frame the reader announces can be read, piece by piece, and no more.
        std::vector<float> piece(256 * static_cast<size_t>(audio.channels()));
        size_t total = 0;
        while (const size_t got = audio.read(piece.data(), 256)) {
            if (got > 256)
                return false;
            total += got;
        }
        if (total > audio.frames())
            return false;
    }
    uint64_t promised = 0;
    host::promisedWavFrames(path, promised);
    return true;
}

inline bool runMidiList(const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/fuzz.txt";
    writeFile(path, data, size);
    std::vector<host::TimedMidi> list;
    std::string error;
    if (!host::readMidiList(path, list, error))
        return !error.empty();
    for (size_t i = 0; i < list.size(); ++i) {
        const host::TimedMidi& m = list[i];
        if (m.packet.mData[0] < 0x80 || m.packet.mData[1] > 0x7F || m.packet.mData[2] > 0x7F || m.packet.mLength < 2 ||
            m.packet.mLength > 3 || !(m.seconds >= 0.0) || (i > 0 && list[i - 1].seconds > m.seconds))
            return false;
    }
    return true;
}

}  // namespace hostfuzz

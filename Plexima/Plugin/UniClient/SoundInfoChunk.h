#pragma once
// The metadata of an NKS preset file as NI's browsers read it: names, vendor, device type,
// bank chain, sound types with their sub-types, and modes.

#include <string>
#include <vector>

namespace otnks {

struct SoundInfoChunkType {
    std::string name;
    std::vector<std::string> subtypes;
};

struct SoundInfoChunk {
    std::string author;
    std::string name;
    std::string comment;
    std::string vendor;
    std::string deviceType;
    std::string uuid;
    std::vector<std::string> bankchain;
    std::vector<SoundInfoChunkType> types;
    std::vector<std::string> modes;
};

} // namespace otnks

#pragma once
// OTChunkEntry: one whole-plug-in preset of a bank held in memory: the file's words as a
// chunk (owned) and the preset's name, the file name without its extension. In path-only
// banks the chunk holds no words and its name field holds the file's path.

#include <string>

#include "OTLib/base/OTChunk.h"

class OTChunkEntry : public OTChunk {
public:
    OTChunkEntry() = default;
    OTChunkEntry(void* data, unsigned int wordCount) : OTChunk(data, wordCount, false) {}

    std::string entryName;
};

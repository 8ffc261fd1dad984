#pragma once
// Helpers the two sample players share: the user's sample folders from the settings store, the
// relative form of a stored path, and strings read from a block that may be cut short.

#include <string>

class OTChunk;

// The value of a settings key with "/" appended when missing; empty when the key is unset.
std::string settingsFolder(const char* key);
// The text without the first occurrence of part (unchanged when part is empty or absent).
std::string removeFirst(const std::string& text, const std::string& part);

enum class OTBlockString { kMissing, kNull, kText };
// Reads a length-prefixed string. kMissing when the chunk has no length word or fewer words
// than the length asks for (the text is then unusable), kNull for the length 0.
OTBlockString readBlockString(OTChunk& chunk, std::string& text);
// Passes over a length-prefixed data block; false when the chunk is too short for it.
bool skipBlockBytes(OTChunk& chunk);

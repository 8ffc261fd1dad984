/*
 * Checks lengths taken from a chunk before using them, and builds each result aside so that a
 * failed read leaves the caller's value alone. Texts are read as word runs through
 * readBoundedWords.
 */
#include "OTLib/presetdb/OTChunkText.h"

#include <cstring>

#include "OTLib/base/OTChunk.h"

bool readBoundedWords(OTChunk& chunk, unsigned int count, std::vector<unsigned int>& words)
{
    if (count > chunk.wordsRemaining())
        return false;
    std::vector<unsigned int> read(count);
    for (unsigned int& word : read)
        word = static_cast<unsigned int>(chunk.getInt());
    if (chunk.hasOverrun())
        return false;
    words.swap(read);
    return true;
}

bool readBoundedText(OTChunk& chunk, std::string& text)
{
    const int length = chunk.getInt();
    if (length < 0 || chunk.hasOverrun())
        return false;
    std::vector<unsigned int> body;
    // Rounds up to whole words, so 5 bytes take 2 words; the wider type keeps the + 3 from
    // overflowing near the largest int.
    if (!readBoundedWords(chunk, static_cast<unsigned int>((static_cast<unsigned long long>(length) + 3) / 4), body))
        return false;
    // Returns before body.data(), which may be null for an empty vector.
    if (length == 0) {
        text.clear();
        return true;
    }
    const char* bytes = reinterpret_cast<const char*>(body.data());
    text.assign(bytes, strnlen(bytes, static_cast<std::size_t>(length)));
    return true;
}

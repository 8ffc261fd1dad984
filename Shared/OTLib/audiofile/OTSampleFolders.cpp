/*
 * Builds folder prefixes from settings values and reads length-prefixed data from a block,
 * checking the words left in the chunk before taking the content.
 */
#include "OTLib/audiofile/OTSampleFolders.h"

#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTRegistry.h"

std::string settingsFolder(const char* key)
{
    char value[OTRegistry::kTextCapacity] = {};
    if (!getkeyvalue(key, value))
        return {};
    std::string folder = value;
    if (folder.empty())
        return folder;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string removeFirst(const std::string& text, const std::string& part)
{
    if (part.empty())
        return text;
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + text.substr(at + part.size());
}

OTBlockString readBlockString(OTChunk& chunk, std::string& text)
{
    if (OTSampleData::chunkWordsLeft(chunk) < 1)
        return OTBlockString::kMissing;
    const int length = chunk.getInt();
    if (length == 0)
        return OTBlockString::kNull;
    // Content takes whole words, so 5 bytes need 2. The sum is done in 64 bits because a length
    // near INT_MAX would overflow an int.
    if (length < 0 || (static_cast<long long>(length) + 3) / 4 > OTSampleData::chunkWordsLeft(chunk))
        return OTBlockString::kMissing;
    // getString takes the length word itself, so the chunk has to stand on it again.
    chunk.stepBack();
    text.clear();
    chunk.getString(text);
    return OTBlockString::kText;
}

bool skipBlockBytes(OTChunk& chunk)
{
    if (OTSampleData::chunkWordsLeft(chunk) < 1)
        return false;
    const int length = chunk.getInt();
    const long long words = (static_cast<long long>(length) + 3) / 4;
    if (length < 0 || words > OTSampleData::chunkWordsLeft(chunk))
        return false;
    // Reading word by word leaves the chunk just behind the block.
    for (long long i = 0; i < words; ++i)
        chunk.getInt();
    return true;
}

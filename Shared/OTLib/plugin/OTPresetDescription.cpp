/*
 * Reads and writes a preset's description block and builds the path of its file. Reading follows
 * the block's version, while writing uses the current layout, so a block that is read and added
 * again comes out converted. The path builders share buildPath and differ only in the settings key
 * naming the root folder. getFinalPath adds the extension and tests whether the file opens.
 */
#include "OTLib/plugin/OTPresetDescription.h"

#include <cstdio>
#include <cstring>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTRegistry.h"

namespace {

constexpr int kVersionWithStoredName = 11001;  // the name up to here, the fourth tag from here
constexpr int kVersionWithFolder = 11003;

void upperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// Appends text to the path in buffer, cut to the buffer's room.
void append(char* buffer, const char* text)
{
    // The search stops one short of the capacity, so at least one byte stays for the terminator
    // even in a full buffer.
    const std::size_t used = strnlen(buffer, OTPresetDescription::kPathCapacity - 1);
    std::snprintf(buffer + used, OTPresetDescription::kPathCapacity - used, "%s", text);
}

void appendSeparatorIfMissing(char* buffer)
{
    const std::size_t used = strnlen(buffer, OTPresetDescription::kPathCapacity - 1);
    if (used > 0 && buffer[used - 1] != '/')
        append(buffer, "/");
}

}  // namespace

OTPresetDescription::OTPresetDescription() = default;
OTPresetDescription::~OTPresetDescription() = default;

void OTPresetDescription::getFromChunk(OTChunk& chunk, bool keepCase)
{
    // The version decides which strings follow, and a wrong choice would shift all later reads.
    // Block 11000 has a name but no fourth tag, 11001 has both, 11002 only the fourth tag, and
    // 11003 adds the folder. A field the block lacks keeps its earlier value, except tag4.
    const int version = chunk.getInt();
    if (version <= kVersionWithStoredName)
        chunk.getString(name);
    chunk.getString(author);
    chunk.getString(tag1);
    chunk.getString(tag2);
    chunk.getString(tag3);
    if (version >= kVersionWithStoredName)
        chunk.getString(tag4);
    else
        tag4 = "Untagged";
    rating = static_cast<std::uint32_t>(chunk.getInt());
    if (version >= kVersionWithFolder)
        chunk.getString(folder);
    // Name and folder keep their case, since the folder becomes part of a file path.
    if (!keepCase) {
        upperCase(author);
        upperCase(tag1);
        upperCase(tag2);
        upperCase(tag3);
        upperCase(tag4);
    }
}

void OTPresetDescription::addToChunk(OTChunk& chunk)
{
    // Must match the order in which getFromChunk reads version 11003; neither name nor fileName is
    // stored.
    chunk.addInt(kBlockVersion);
    chunk.addString(author.c_str());
    chunk.addString(tag1.c_str());
    chunk.addString(tag2.c_str());
    chunk.addString(tag3.c_str());
    chunk.addString(tag4.c_str());
    chunk.addInt(static_cast<int>(rating));
    chunk.addString(folder.c_str());
}

char* OTPresetDescription::buildPath(char* buffer, const char* key)
{
    if (!buffer)
        return buffer;
    char stored[OTRegistry::kTextCapacity] = {};
    // The text goes to stored first, so an absent key leaves buffer untouched. The buffer must
    // therefore hold a terminated string on entry. A root "/p" with folder "Bass" and file "Deep"
    // gives "/p/Bass/Deep"; an empty folder gives "/p/Deep".
    if (getkeyvalue(key, stored))
        std::snprintf(buffer, kPathCapacity, "%s", stored);
    appendSeparatorIfMissing(buffer);
    append(buffer, folder.c_str());
    appendSeparatorIfMissing(buffer);
    append(buffer, fileName.c_str());
    return buffer;
}

char* OTPresetDescription::createFilePathWithoutExtension(char* buffer)
{
    return buildPath(buffer, "presetpath0");
}

char* OTPresetDescription::createFilePathWithoutExtensioniOSUser(char* buffer)
{
    return buildPath(buffer, "presetuserpath0");
}

char* OTPresetDescription::createFilePathWithoutExtensioniOSUserSave(char* buffer)
{
    return buildPath(buffer, "presetsavepath0");
}

bool OTPresetDescription::getFinalPath(char* buffer, const char* extension)
{
    if (!buffer)
        return false;
    createFilePathWithoutExtension(buffer);
    const char* e = extension ? extension : "";
    const std::size_t length = std::strlen(buffer);
    const std::size_t n = std::strlen(e);
    // A null or empty extension matches the end of any path, so no lone "." is added.
    if (!(length >= n && std::strcmp(buffer + length - n, e) == 0)) {
        append(buffer, ".");
        append(buffer, e);
    }
    if (std::strlen(buffer) < 2)
        return false;
    FILE* file = std::fopen(buffer, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool OTPresetDescription::matchFolderAndName(OTPresetDescription* other)
{
    return other && fileName == other->fileName && folder == other->folder;
}

#pragma once
// OTPresetDescription: the description of a whole-plug-in preset (author, texts, tags, rating,
// folder) and its block between a preset file's header and its body, with the builders of the
// preset's path below the preset folders of the settings store.

#include <cstdint>
#include <string>

class OTChunk;

class OTPresetDescription {
public:
    static constexpr int kBlockVersion = 11003;
    // Room of the path buffers the builders write into (terminator included).
    static constexpr std::size_t kPathCapacity = 1024;

    OTPresetDescription();
    ~OTPresetDescription();

    // Reads a block at the chunk's position; without keepCase, author, the three texts and
    // the tags come back in capitals (a to z only).
    void getFromChunk(OTChunk& chunk, bool keepCase);
    // Appends the block in its current version.
    void addToChunk(OTChunk& chunk);

    // The preset's path without extension below the folder of "presetpath0" ("presetuserpath0",
    // "presetsavepath0"): folder, "/" where missing, the preset's folder, "/", its file name. The
    // buffer holds kPathCapacity bytes; an absent key leaves its start as it was. Returns it.
    char* createFilePathWithoutExtension(char* buffer);
    char* createFilePathWithoutExtensioniOSUser(char* buffer);
    char* createFilePathWithoutExtensioniOSUserSave(char* buffer);
    // createFilePathWithoutExtension plus "." and the extension unless the path already ends
    // with it; true when the file can be opened for reading.
    bool getFinalPath(char* buffer, const char* extension);
    // File name and folder both equal those of the other description.
    bool matchFolderAndName(OTPresetDescription* other);

    std::string name = "name";      // stored by blocks of version 11001 and below
    std::string fileName = "name";  // the file's name without extension; not in the block
    std::string folder = "path";    // bank folder below the preset root
    std::string author = "author";
    std::string info = "info";      // not in the block
    std::string tag1;
    std::string tag2;
    std::string tag3;
    std::string tag4;
    std::uint32_t rating = 0;       // 0 to 4
    std::uint32_t index = 0;        // position in the preset storage; set by the storage

private:
    char* buildPath(char* buffer, const char* key);
};

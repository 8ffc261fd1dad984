#pragma once
// One fuzz input against the preset database's readers, as files below a scratch preset root
// (the folder under "presetpath0"): the first byte picks the database file "db.ot" (0), a MIDI
// program list (1) or one preset file of a bank that the folder scan, the database writer and
// the description rewriter take (2); the rest is the file. The answer is false when a reader
// broke a rule it promises; memory faults are the sanitizers' to find.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "OTLib/presetdb/OTPresetStorage.h"

namespace presetdbfuzz {

constexpr int kReaders = 3;

// Every description sits at its own index and every list entry names presets that exist.
inline bool consistent(const OTPresetStorage& s)
{
    for (std::uint32_t k = 0; k < s.descriptionCount; ++k)
        if (s.descriptions[k].index != k)
            return false;
    for (std::uint32_t k = 0; k < s.tagCount; ++k)
        for (std::uint32_t i : s.tagList[k].presets)
            if (i >= s.descriptionCount)
                return false;
    for (std::uint32_t k = 0; k < s.authorCount; ++k)
        for (std::uint32_t i : s.authorList[k].presets)
            if (i >= s.descriptionCount)
                return false;
    return s.tagCount == s.tagList.size() && s.authorCount <= s.authorCapacity;
}

inline bool runDatabase(const std::string& root, const uint8_t* data, size_t size)
{
    fuzzfiles::writeFile(root + "/db.ot", data, size);
    OTPresetStorage s;
    s.readDatabaseFile();
    // Every record names a file of one bank, or none.
    for (std::uint32_t k = 0; k < s.descriptionCount; ++k) {
        const std::string& folder = s.descriptions[k].folder;
        const std::string& file = s.descriptions[k].fileName;
        if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos ||
            file == "." || file == ".." || file.find('/') != std::string::npos)
            return false;
    }
    // A record takes at least nine words.
    return consistent(s) && s.descriptionCount <= size / 36;
}

inline bool runProgramList(const std::string& root, const uint8_t* data, size_t size)
{
    const std::string path = root + "/fuzz.otmp";
    fuzzfiles::writeFile(path, data, size);
    OTMidiPrgList list;
    const unsigned int kept[] = {5, 16, 0, 0, OTChunk::kTypePlain};
    list.slots[9].chunk.setBuffer(new unsigned int[5]{kept[0], kept[1], kept[2], kept[3], kept[4]}, 5, false);
    list.slots[9].name = "kept";
    list.listName = "before";
    const int result = list.read(path.c_str());
    if (result != 1)
        return list.isUsed(9) && list.slots[9].name == "kept" && list.listName == "before";
    // What was read is written and read back unchanged.
    const std::string again = root + "/again.otmp";
    if (!list.write(again.c_str()))
        return false;
    OTMidiPrgList back;
    if (back.read(again.c_str()) != 1)
        return false;
    for (int k = 0; k < OTMidiPrgList::kSlots; ++k) {
        if (back.isUsed(k) != list.isUsed(k) ||
            back.slots[k].chunk.getBufferWords() != (list.isUsed(k) ? list.slots[k].chunk.getBufferWords() : 0u))
            return false;
        if (list.isUsed(k) && back.slots[k].name != list.slots[k].name)
            return false;
    }
    return true;
}

inline bool runPresetFile(const std::string& root, const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(root + "/Bank", error);
    fs::create_directories(root + "/Bank", error);
    fuzzfiles::writeFile(root + "/Bank/fuzz.otpg", data, size);
    OTPresetStorage s;
    s.readDirect();
    if (!consistent(s) || s.descriptionCount != 1 || s.resultIndices.size() != 1 || s.descriptions[0].fileName != "fuzz")
        return false;
    if (s.createDatabaseFile()) {
        OTPresetStorage fromDb;
        fromDb.readDatabaseFile();
        if (!consistent(fromDb) || fromDb.descriptionCount > 1)
            return false;
    }
    OTPresetDescription d = s.descriptions[0];
    d.author = "fuzz";
    if (s.updatePreset(&d)) {
        // The rewritten preset carries the new block.
        OTChunk rewritten;
        if (!rewritten.LoadFromFile((root + "/Bank/fuzz.otpg").c_str(), true) ||
            rewritten.type != OTChunk::kTypeWithDescription)
            return false;
        OTPresetDescription read;
        read.getFromChunk(rewritten, true);
        if (read.author != "fuzz")
            return false;
    }
    return true;
}

// root: the folder "presetpath0" names.
inline bool runInput(const std::string& root, const uint8_t* data, size_t size)
{
    if (size < 1)
        return true;
    switch (data[0] % kReaders) {
    case 0:
        return runDatabase(root, data + 1, size - 1);
    case 1:
        return runProgramList(root, data + 1, size - 1);
    default:
        return runPresetFile(root, data + 1, size - 1);
    }
}

}  // namespace presetdbfuzz

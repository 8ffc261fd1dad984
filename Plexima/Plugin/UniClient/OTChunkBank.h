#pragma once
// OTChunkBank: one bank of whole-plug-in presets, the acceptable preset files of one folder in
// file-name order (at most 128), read into memory when the folder is scanned.

#include <memory>
#include <string>
#include <vector>

#include "UniClient/OTChunkEntry.h"

class OTChunkBank {
public:
    static constexpr unsigned int kMaxEntries = 128;
    // Header sizes outside this range end the scan of a folder.
    static constexpr unsigned int kMinFileWords = 10;
    static constexpr unsigned int kMaxFileWords = 500000;

    OTChunkBank();
    ~OTChunkBank();

    // Deletes every entry and names the bank "empty".
    void clear();
    // Reads the folder's acceptable preset files into the bank. folderPath is a writable
    // buffer: "/" is appended in place when it is missing, so it needs room for one more byte.
    void scanPath(char* folderPath, std::string extension, int minimumFormat, int pluginTag, bool pathOnly);

    std::string name = "empty";
    std::vector<std::unique_ptr<OTChunkEntry>> entries;
    // The file whose header size ended the last scan (the files after it were not looked at);
    // empty when the scan went to the end of the folder or to the last entry it holds.
    std::string scanEndedAt;

private:
    // The entry of one file, or null when the file is not an acceptable preset. sizeOutOfRange
    // is set for a header whose size word lies outside the accepted range.
    std::unique_ptr<OTChunkEntry> readEntry(const std::string& path, const std::string& fileName,
                                            int minimumFormat, int pluginTag, bool pathOnly, bool& sizeOutOfRange);
    // Files of the running scan that end before their header's size, named in one message.
    std::vector<std::string> shortFiles;
};

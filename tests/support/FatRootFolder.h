#pragma once
// A root folder of a FAT disk nearly full: room left for a short name, none for a long one, as a
// stick that took many files leaves it, or room for no hidden name at all.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Fills the root folder of a FAT disk (folder) with short names but for the room of a plain
// name of 26 bytes (as long as the hidden one the host asks a folder with), not for one of 63:
// a long name takes more of a folder's entries.
inline ::testing::AssertionResult fillRootFolderButAShortName(const std::string& folder)
{
    const auto made = [&folder](const std::string& name) {
        const int file = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return file >= 0 && ::close(file) == 0;
    };
    int count = 0;
    while (count < 4096 && made("F" + std::to_string(count)))
        ++count;
    const std::string plain(26, 'p'), longer(63, 'p');
    bool room = false;
    for (int removed = 0; removed < count && !room; ++removed) {
        std::filesystem::remove(folder + "/F" + std::to_string(removed));
        room = made(plain);
    }
    if (!room || !std::filesystem::remove(folder + "/" + plain) || made(longer))
        return ::testing::AssertionFailure() << "no root folder with room for 26 bytes alone after " << count << " names";
    return ::testing::AssertionSuccess();
}

// Fills the root folder of a FAT16 disk reached through fusefat (folder; image: the disk's image)
// but for `left` of its entries side by side, fewer than the three a hidden name of 14 bytes or
// more takes. fusefat gives every name an entry of its long form for each 13 bytes of it and one
// of its short form: names of 14 bytes take three entries, names of up to 13 two. The root
// folder's size is the one its boot sector gives.
inline ::testing::AssertionResult fillRootFolderButEntries(const std::string& folder, const std::string& image, int left)
{
    std::ifstream boot(image, std::ios::binary);
    unsigned char size[2] = {};
    if (!boot.seekg(17).read(reinterpret_cast<char*>(size), sizeof(size)))
        return ::testing::AssertionFailure() << "no boot sector in '" << image << "'";
    const int entries = size[0] | size[1] << 8;
    int twos = 0;
    while ((entries - left - 2 * twos) % 3 != 0)
        ++twos;
    const int threes = (entries - left - 2 * twos) / 3;
    const auto made = [&folder](const std::string& name) {
        const int file = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return file >= 0 && ::close(file) == 0;
    };
    for (int i = 0; i < threes; ++i) {
        const std::string number = std::to_string(i), name = "R" + std::string(13 - number.size(), '0') + number;
        if (!made(name))
            return ::testing::AssertionFailure() << "name " << i << " of 14 bytes not made in " << entries << " entries";
    }
    for (int i = 0; i < twos; ++i)
        if (!made("S" + std::to_string(i)))
            return ::testing::AssertionFailure() << "short name " << i << " not made";
    // What is left takes a name of two entries only where two are left, and none of three.
    const std::string shortName = "PROBE.TXT", longer(14, 'q');
    const bool shortMade = made(shortName);
    // fusefat may say that a name that took its root folder's last entries stayed, and remove it:
    // a second removal finds it gone.
    const std::string shortPath = folder + "/" + shortName;
    if (shortMade && ::unlink(shortPath.c_str()) != 0 && ::unlink(shortPath.c_str()) != 0 && errno != ENOENT)
        return ::testing::AssertionFailure() << "'" << shortName << "' not removed: " << std::strerror(errno);
    if (shortMade != (left >= 2) || made(longer))
        return ::testing::AssertionFailure() << "not " << left << " of " << entries << " entries left";
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport

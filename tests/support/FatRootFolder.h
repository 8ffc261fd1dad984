#pragma once
// A root folder of a FAT disk nearly full: room left for a short name, none for a long one, as a
// stick that took many files leaves it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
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

}  // namespace testsupport

// Opening one of the program's own files: only a regular file is opened; what stands in its place
// instead is named as what it is, and a name that reaches nothing is told apart from a missing
// file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "OTLib/base/OTRegularFile.h"
#include "base/ChunkTestSupport.h"
#include "support/UnopenableNodes.h"

namespace {

struct Node {
    const char* what;
    const char* named;  // null: not named, the system's reason stands
    int error;
};

// Puts what the name says at path; false when it could not.
bool make(const std::string& what, const std::string& path)
{
    if (what == "a file")
        return static_cast<bool>(std::ofstream(path) << "words");
    if (what == "a link to nothing")
        return ::symlink("gone.otp", path.c_str()) == 0;
    if (what == "a FIFO")
        return ::mkfifo(path.c_str(), 0644) == 0;
    if (what == "a folder")
        return std::filesystem::create_directory(path);
    if (what == "a link to /dev/null")
        return ::symlink("/dev/null", path.c_str()) == 0;
    if (what == "a socket")
        return testsupport::makeSocketNode(path);
    if (what == "a loop of links")
        return testsupport::makeLinkLoop(path, "preset.loop");
    return what == "nothing";
}

TEST(RegularFile, WhatStandsWhereAFileBelongsIsNamed)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const Node nodes[] = {
        {"a file", nullptr, 0},
        {"nothing", nullptr, ENOENT},
        {"a link to nothing", "a link that leads nowhere", 0},
        {"a FIFO", "a FIFO", 0},
        {"a folder", "a folder", 0},
        {"a link to /dev/null", "a device", 0},
        {"a socket", "a socket", 0},
        {"a loop of links", "a link that leads nowhere", 0},
    };
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.what);
        const std::string what = node.what, path = folder.file("preset.otp");
        std::filesystem::remove_all(path);
        ASSERT_TRUE(make(what, path)) << std::strerror(errno);
        OTOpenFailure why;
        std::FILE* file = OT_openRegularFile(path.c_str(), &why);
        EXPECT_EQ(file != nullptr, what == "a file");
        if (file) {
            EXPECT_EQ(std::fclose(file), 0);
        }
        EXPECT_STREQ(why.notAFile, node.named);
        EXPECT_EQ(why.error, node.error);
        EXPECT_STREQ(OT_notAFile(path.c_str()), node.named);
        if (node.named) {
            EXPECT_EQ(why.reason(), std::string("it is ") + node.named + ", not a file");
        }
    }
}

}  // namespace

#pragma once
// A disk whose write error shows at the sync of a folder, after a rename changed it: a saved file
// has taken the old one's place by then. The program's syncs go through the fsync defined here,
// which fails a folder's while failFolderSyncs is set and leaves all else to the system. Included
// by one source file of a test program: it defines the C library's fsync for all of it.

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace testsupport {
std::atomic<bool> failFolderSyncs{false};
}  // namespace testsupport

extern "C" int fsync(int descriptor)
{
    struct stat file {};
    if (testsupport::failFolderSyncs.load() && ::fstat(descriptor, &file) == 0 && S_ISDIR(file.st_mode)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

#include "OTLib/base/OTRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

}  // namespace

std::string OTOpenFailure::reason() const
{
    if (notAFile)
        return std::string("it is ") + notAFile + ", not a file";
    if (error != 0)
        return std::string("it cannot be read (") + std::strerror(error) + ")";
    return std::string();
}

std::FILE* OT_openRegularFile(const char* path, OTOpenFailure* why)
{
    OTOpenFailure failure;
    std::FILE* file = nullptr;
    // Non-blocking for the open only: a FIFO opened for reading would otherwise wait for a writer.
    const int descriptor = path ? ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    struct stat info {};
    if (!path) {
        failure.error = ENOENT;
    } else if (descriptor < 0) {
        failure.error = errno;
    } else if (::fstat(descriptor, &info) != 0) {
        failure.error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        failure.notAFile = kindOf(info.st_mode);
    } else {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
            failure.error = errno;
        else if (!(file = ::fdopen(descriptor, "rb")))
            failure.error = errno;
    }
    if (!file && descriptor >= 0)
        ::close(descriptor);
    if (why)
        *why = failure;
    return file;
}

const char* OT_notAFile(const char* path)
{
    struct stat info {};
    if (!path || ::stat(path, &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    return kindOf(info.st_mode);
}

#include "OTLib/base/OTRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kLinkToNowhere = "a link that leads nowhere";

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

// Whether the name is a link whose end is missing: the file it named was moved or removed,
// and the user who made the link expects it to be read.
bool danglingLink(const char* path, int error)
{
    struct stat link {};
    return error == ENOENT && ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode);
}

// What a name that could not be opened holds where no file can be: a socket refuses every open,
// and a loop of links (or a chain longer than the system follows) or a link to a missing file
// reaches nothing. Null for any other reason, which is the system's to say.
const char* unopenable(const char* path, int error)
{
    if (error == ELOOP || danglingLink(path, error))
        return kLinkToNowhere;
    struct stat info {};
    if (error == ENXIO && ::stat(path, &info) == 0 && S_ISSOCK(info.st_mode))
        return "a socket";
    return nullptr;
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
        const int error = errno;
        failure.notAFile = unopenable(path, error);
        if (!failure.notAFile)
            failure.error = error;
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
    if (!path)
        return nullptr;
    if (::stat(path, &info) != 0) {
        const int error = errno;
        return error == ELOOP || danglingLink(path, error) ? kLinkToNowhere : nullptr;
    }
    return S_ISREG(info.st_mode) ? nullptr : kindOf(info.st_mode);
}

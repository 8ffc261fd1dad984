#include "corefoundation/CFAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned long> s_temporaryCounter{0};

std::string temporaryNameFor(const std::string& target)
{
    return target + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(s_temporaryCounter.fetch_add(1));
}

// Symbolic links followed before a write gives up, as the system's own limit.
constexpr int kMaximumLinks = 40;

} // namespace

CFWriteDestination CFAtomicFile::destinationOf(const std::string& path)
{
    CFWriteDestination destination;
    destination.path = path;
    // What the path opens (links followed, /proc's links to pipes and terminals too): a node
    // other than a regular file is written into where it is.
    struct stat opened;
    if (::stat(path.c_str(), &opened) == 0 && !S_ISREG(opened.st_mode)) {
        destination.replace = false;
        return destination;
    }
    // A regular file, a missing path or a link to a missing file: the links are followed by
    // name, so that the file they end at is the one replaced.
    for (int links = 0; links < kMaximumLinks; ++links) {
        struct stat entry;
        if (::lstat(destination.path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return destination;
        std::string linked(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(destination.path.c_str(), &linked[0], linked.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= linked.size())
            return destination;
        linked.resize(static_cast<std::size_t>(length));
        const std::size_t slash = destination.path.rfind('/');
        if (linked[0] == '/' || slash == std::string::npos)
            destination.path = linked;
        else
            destination.path = destination.path.substr(0, slash + 1) + linked;
    }
    // A loop of links: opened as it is, which fails the way the system reports a loop.
    destination.path = path;
    destination.replace = false;
    return destination;
}

CFAtomicFile::~CFAtomicFile()
{
    abandon();
}

bool CFAtomicFile::open(const char* targetPath)
{
    abandon();
    if (!targetPath || !*targetPath)
        return false;
    const CFWriteDestination destination = destinationOf(targetPath);
    target = destination.path;
    if (!destination.replace) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        stream = ::fdopen(fd, "wb");
        if (!stream) {
            ::close(fd);
            return false;
        }
        failed = false;
        return true;
    }
    temporary = temporaryNameFor(target);
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        temporary.clear();
        return false;
    }
    // A replaced file keeps its permissions.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 07777);
    stream = ::fdopen(fd, "w+b");
    if (!stream) {
        ::close(fd);
        ::unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    failed = false;
    return true;
}

bool CFAtomicFile::commit()
{
    if (!stream)
        return false;
    const bool replacing = !temporary.empty();
    bool ok = !failed && std::fflush(stream) == 0 && !std::ferror(stream);
    // A FIFO or a device has no storage to sync (and refuses the call).
    ok = ok && (!replacing || ::fsync(fileno(stream)) == 0);
    ok = (std::fclose(stream) == 0) && ok;
    stream = nullptr;
    if (replacing) {
        ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
        if (!ok)
            ::unlink(temporary.c_str());
    }
    temporary.clear();
    failed = false;
    return ok;
}

void CFAtomicFile::abandon()
{
    if (!stream)
        return;
    std::fclose(stream);
    stream = nullptr;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
    failed = false;
}

bool CFAtomicFile::writeWhole(const char* path, const void* data, std::size_t size)
{
    CFAtomicFile file;
    if (!file.open(path))
        return false;
    if (size > 0 && (!data || std::fwrite(data, 1, size, file.file()) != size))
        file.markFailed();
    return file.commit();
}

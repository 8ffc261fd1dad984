#include "corefoundation/CFAtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<unsigned long> s_temporaryCounter{0};

std::string temporaryNameFor(const std::string& target)
{
    return target + ".tmp-" + std::to_string(static_cast<long>(getpid())) + "-" +
           std::to_string(s_temporaryCounter.fetch_add(1));
}

// Symbolic links followed before a write gives up, as the system's own limit.
constexpr int kMaximumLinks = 40;

// The descriptors open as the process started, in order; noted once, before any thread.
std::vector<int> s_callersDescriptors;
bool s_callersNoted = false;

// A number of digits alone (no sign, no space); -1 otherwise or past an int.
long long numberOf(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value <= INT_MAX ? value : -1;
}

// The descriptor of this process a path names by its own last step: an entry of /proc/<this
// process>/fd (or of one of its threads), however the folder is reached (/dev/fd,
// /proc/self/fd, /proc/thread-self/fd); -1 for any other path.
int descriptorNamedBy(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const long long number = numberOf(slash == std::string::npos ? path : path.substr(slash + 1));
    if (number < 0)
        return -1;
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return -1;
    std::string where = resolved;
    std::free(resolved);
    const std::string own = "/proc/" + std::to_string(static_cast<long>(::getpid()));
    if (where.rfind(own + "/", 0) != 0)
        return -1;
    where.erase(0, own.size());
    if (where.rfind("/task/", 0) == 0) {
        const std::size_t end = where.find('/', 6);
        if (end == std::string::npos || numberOf(where.substr(6, end - 6)) < 0)
            return -1;
        where.erase(0, end);
    }
    return where == "/fd" ? static_cast<int>(number) : -1;
}

bool isOpenDescriptor(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1;
}

bool handedOver(int descriptor)
{
    if (!isOpenDescriptor(descriptor))
        return false;
    return !s_callersNoted ||
           std::binary_search(s_callersDescriptors.begin(), s_callersDescriptors.end(), descriptor);
}

} // namespace

void CFAtomicFile::noteCallersDescriptors()
{
    s_callersDescriptors.clear();
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const long long number = numberOf(entry->d_name);
            if (number >= 0 && number != own)
                s_callersDescriptors.push_back(static_cast<int>(number));
        }
        ::closedir(folder);
    } else {
        // No /proc: the numbers a caller hands over in practice.
        for (int descriptor = 0; descriptor < 1024; ++descriptor)
            if (isOpenDescriptor(descriptor))
                s_callersDescriptors.push_back(descriptor);
    }
    std::sort(s_callersDescriptors.begin(), s_callersDescriptors.end());
    s_callersNoted = true;
}

CFWriteDestination CFAtomicFile::destinationOf(const std::string& path)
{
    CFWriteDestination destination;
    destination.path = path;
    // The links are followed by name, so that the file they end at is the one replaced; a
    // descriptor's entry on the way is a link whose text (the name a file had, "pipe:[...]")
    // need not be what it has open, so the descriptor itself is taken.
    std::string followed = path;
    for (int links = 0;; ++links) {
        const int descriptor = descriptorNamedBy(followed);
        if (descriptor >= 0) {
            destination.replace = false;
            destination.descriptor = descriptor;
            destination.refused = !handedOver(descriptor);
            return destination;
        }
        if (links == kMaximumLinks) {
            // A loop of links: opened as it is, which fails the way the system reports a loop.
            destination.replace = false;
            return destination;
        }
        struct stat entry;
        if (::lstat(followed.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            break;
        std::string linked(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(followed.c_str(), &linked[0], linked.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= linked.size())
            break;
        linked.resize(static_cast<std::size_t>(length));
        const std::size_t slash = followed.rfind('/');
        if (linked[0] == '/' || slash == std::string::npos)
            followed = linked;
        else
            followed = followed.substr(0, slash + 1) + linked;
    }
    // What the path opens: a node other than a regular file is written into where it is.
    struct stat opened;
    if (::stat(path.c_str(), &opened) == 0 && !S_ISREG(opened.st_mode)) {
        destination.replace = false;
        return destination;
    }
    // A regular file, a missing path or a link to a missing file.
    destination.path = followed;
    return destination;
}

int CFAtomicFile::openUnreplaced(const CFWriteDestination& destination)
{
    if (destination.refused) {
        errno = EBADF;
        return -1;
    }
    if (destination.descriptor >= 0)
        return ::fcntl(destination.descriptor, F_DUPFD_CLOEXEC, 0);
    return ::open(destination.path.c_str(), O_WRONLY | O_CLOEXEC);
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
        const int fd = openUnreplaced(destination);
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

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

} // namespace

CFAtomicFile::~CFAtomicFile()
{
    abandon();
}

bool CFAtomicFile::open(const char* targetPath)
{
    abandon();
    if (!targetPath || !*targetPath)
        return false;
    target = targetPath;
    temporary = temporaryNameFor(target);
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // A replaced file keeps its permissions.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 07777);
    stream = ::fdopen(fd, "w+b");
    if (!stream) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    failed = false;
    return true;
}

bool CFAtomicFile::commit()
{
    if (!stream)
        return false;
    bool ok = !failed && std::fflush(stream) == 0 && !std::ferror(stream);
    ok = ok && ::fsync(fileno(stream)) == 0;
    ok = (std::fclose(stream) == 0) && ok;
    stream = nullptr;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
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

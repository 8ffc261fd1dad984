// A folder that drops the dots and spaces at the end of every name it is given, as SMB shares do
// (vfat and the kernel's exFAT drop the dots): "Take.wav." and "Take.wav " are "Take.wav". For
// the tests of names only such a folder takes as one: a file system in user space showing a
// backing folder at a mount point.
//
//   dot-dropping-folder [--ascii-only[=EPERM]] BACKING MOUNTPOINT [FUSE options]
//
// With --ascii-only it also makes no entry whose name has a byte beyond ASCII ("Invalid
// argument", or "Operation not permitted" as fusefat answers with =EPERM) while a lookup of such
// a name finds nothing, as the kernel's vfat takes a name that is no UTF-8. It runs in the
// background once the mount is there; unmounting it ends it.

#define FUSE_USE_VERSION 26
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace dropping {

int backing = -1;
bool asciiOnly = false;
int refusal = EINVAL;  // what a name beyond ASCII is refused with

// 0, or the refusal (negated) for a new entry's path the folder does not make.
int refusedNew(const char* path)
{
    for (const char* at = path; asciiOnly && *at; ++at)
        if (static_cast<unsigned char>(*at) >= 0x80)
            return -refusal;
    return 0;
}

// The path below the backing folder, each name without the dots and spaces at its end (a name of
// dots alone keeps them).
std::string below(const char* path)
{
    std::string mapped;
    std::string name;
    const auto add = [&mapped, &name]() {
        if (name.empty())
            return;
        const size_t last = name.find_last_not_of(". ");
        mapped += (mapped.empty() ? "" : "/") + (last == std::string::npos ? name : name.substr(0, last + 1));
        name.clear();
    };
    for (const char* at = path; *at; ++at) {
        if (*at == '/')
            add();
        else
            name.push_back(*at);
    }
    add();
    return mapped.empty() ? "." : mapped;
}

int result(int returned)
{
    return returned < 0 ? -errno : 0;
}

int getattr(const char* path, struct stat* info)
{
    return result(::fstatat(backing, below(path).c_str(), info, AT_SYMLINK_NOFOLLOW));
}

int readlink(const char* path, char* buffer, size_t size)
{
    const ssize_t got = ::readlinkat(backing, below(path).c_str(), buffer, size - 1);
    if (got < 0)
        return -errno;
    buffer[got] = '\0';
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*)
{
    const int folder = ::openat(backing, below(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = folder < 0 ? nullptr : ::fdopendir(folder);
    if (!listing) {
        const int reason = errno;
        if (folder >= 0)
            ::close(folder);
        return -reason;
    }
    while (const dirent* entry = ::readdir(listing))
        fill(buffer, entry->d_name, nullptr, 0);
    ::closedir(listing);
    return 0;
}

int mkdir(const char* path, mode_t mode)
{
    if (const int refused = refusedNew(path))
        return refused;
    return result(::mkdirat(backing, below(path).c_str(), mode));
}

int unlink(const char* path)
{
    return result(::unlinkat(backing, below(path).c_str(), 0));
}

int rmdir(const char* path)
{
    return result(::unlinkat(backing, below(path).c_str(), AT_REMOVEDIR));
}

int symlink(const char* target, const char* path)
{
    if (const int refused = refusedNew(path))
        return refused;
    return result(::symlinkat(target, backing, below(path).c_str()));
}

int rename(const char* from, const char* to)
{
    if (const int refused = refusedNew(to))
        return refused;
    return result(::renameat(backing, below(from).c_str(), backing, below(to).c_str()));
}

int link(const char* from, const char* to)
{
    if (const int refused = refusedNew(to))
        return refused;
    return result(::linkat(backing, below(from).c_str(), backing, below(to).c_str(), 0));
}

int chmod(const char* path, mode_t mode)
{
    return result(::fchmodat(backing, below(path).c_str(), mode, 0));
}

int chown(const char* path, uid_t user, gid_t group)
{
    return result(::fchownat(backing, below(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int truncate(const char* path, off_t size)
{
    const int file = ::openat(backing, below(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return -errno;
    const int done = result(::ftruncate(file, size));
    ::close(file);
    return done;
}

int open(const char* path, struct fuse_file_info* file)
{
    const int opened = ::openat(backing, below(path).c_str(), file->flags | O_CLOEXEC);
    if (opened < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(opened);
    return 0;
}

int create(const char* path, mode_t mode, struct fuse_file_info* file)
{
    if (const int refused = refusedNew(path))
        return refused;
    const int opened = ::openat(backing, below(path).c_str(), file->flags | O_CREAT | O_CLOEXEC, mode);
    if (opened < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(opened);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int write(const char*, const char* buffer, size_t size, off_t offset, struct fuse_file_info* file)
{
    const ssize_t put = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int ftruncate(const char*, off_t size, struct fuse_file_info* file)
{
    return result(::ftruncate(static_cast<int>(file->fh), size));
}

int fgetattr(const char*, struct stat* info, struct fuse_file_info* file)
{
    return result(::fstat(static_cast<int>(file->fh), info));
}

int statfs(const char*, struct statvfs* info)
{
    return result(::fstatvfs(backing, info));
}

int release(const char*, struct fuse_file_info* file)
{
    ::close(static_cast<int>(file->fh));
    return 0;
}

int fsync(const char*, int, struct fuse_file_info* file)
{
    return result(::fsync(static_cast<int>(file->fh)));
}

int access(const char* path, int mode)
{
    return result(::faccessat(backing, below(path).c_str(), mode, 0));
}

int utimens(const char* path, const struct timespec times[2])
{
    return result(::utimensat(backing, below(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

}  // namespace dropping

int main(int argc, char** argv)
{
    const std::string option = argc > 1 ? argv[1] : "";
    const int first = option == "--ascii-only" || option == "--ascii-only=EPERM" ? 2 : 1;
    dropping::asciiOnly = first == 2;
    if (option == "--ascii-only=EPERM")
        dropping::refusal = EPERM;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--ascii-only[=EPERM]] BACKING MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    dropping::backing = ::open(argv[first], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dropping::backing < 0) {
        std::perror(argv[first]);
        return 1;
    }
    struct fuse_operations operations = {};
    operations.getattr = dropping::getattr;
    operations.readlink = dropping::readlink;
    operations.readdir = dropping::readdir;
    operations.mkdir = dropping::mkdir;
    operations.unlink = dropping::unlink;
    operations.rmdir = dropping::rmdir;
    operations.symlink = dropping::symlink;
    operations.rename = dropping::rename;
    operations.link = dropping::link;
    operations.chmod = dropping::chmod;
    operations.chown = dropping::chown;
    operations.truncate = dropping::truncate;
    operations.open = dropping::open;
    operations.create = dropping::create;
    operations.read = dropping::read;
    operations.write = dropping::write;
    operations.ftruncate = dropping::ftruncate;
    operations.fgetattr = dropping::fgetattr;
    operations.statfs = dropping::statfs;
    operations.release = dropping::release;
    operations.fsync = dropping::fsync;
    operations.access = dropping::access;
    operations.utimens = dropping::utimens;
    // The mount point and FUSE's own options; single-threaded, for the one command a test runs.
    std::vector<char*> args = {argv[0], argv[first + 1], const_cast<char*>("-s")};
    for (int i = first + 2; i < argc; ++i)
        args.push_back(argv[i]);
    return fuse_main(static_cast<int>(args.size()), args.data(), &operations, nullptr);
}

#pragma once
// A file or folder marked append-only, as chattr +a marks it, while alive; the mark is taken off
// again, or the test's folder stays. Marking needs root and a file system that keeps the mark.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class AppendOnly {
public:
    explicit AppendOnly(const std::string& path) : descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        set = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
              (flags |= FS_APPEND_FL, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~AppendOnly()
    {
        flags &= ~FS_APPEND_FL;
        if (set)
            ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;
    bool set = false;

private:
    int descriptor;
    int flags = 0;
};

}  // namespace testsupport

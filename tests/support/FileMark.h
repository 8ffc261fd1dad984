#pragma once
// A file or folder marked as chattr marks it (append-only, FS_APPEND_FL, as chattr +a; immutable,
// FS_IMMUTABLE_FL, as chattr +i) while alive; the mark is taken off again, or the test's folder
// stays. Marking needs root and a file system that keeps the mark.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class FileMark {
public:
    FileMark(const std::string& path, int mark) : descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), mark(mark)
    {
        set = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
              (flags |= mark, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~FileMark()
    {
        flags &= ~mark;
        if (set)
            ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    FileMark(const FileMark&) = delete;
    FileMark& operator=(const FileMark&) = delete;
    bool set = false;

private:
    int descriptor;
    int mark;
    int flags = 0;
};

}  // namespace testsupport

#include "corefoundation/CFUnfinishedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "corefoundation/CFPrintableText.h"

namespace {

enum UnfinishedSlotState { kUnfinishedSlotFree, kUnfinishedSlotFilling, kUnfinishedSlotArmed };

// The handler reads these while the program may be changing them, possibly on another thread:
// a name is read only once its slot says armed, which is set after the name is complete.
struct UnfinishedSlot {
    std::atomic<int> state{kUnfinishedSlotFree};
    bool folder = false;
    // The file's descriptor while it is open, -1 otherwise.
    std::atomic<int> descriptor{-1};
    char path[PATH_MAX] = {};
    // The path as a line may show it, made when armed: a handler makes no string.
    char shown[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");

// A render's output, its state and the saves the plug-in's threads may make at once.
UnfinishedSlot unfinishedSlots[32];

// Folders below an armed folder removed from a handler; deeper ones stay (a run's own folder
// holds a home with a few levels of content folders).
constexpr int kDeepestFolder = 16;
// Readings of a folder before its removal gives up: entries a reading missed while others were
// unlinked, or that another thread made meanwhile, are found by the next one.
constexpr int kFolderReadings = 8;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes what the folder open at descriptor holds, with plain system calls only (getdents64,
// unlinkat, openat, lseek, close): no allocation, no lock, no library state, so that a signal
// handler may run it whatever the interrupted code was doing. A link is unlinked, never
// followed into.
void emptyFolder(int descriptor, int depth)
{
    alignas(alignof(struct dirent64)) char entries[2048];
    for (int reading = 0; reading < kFolderReadings; ++reading) {
        bool found = false;
        if (::lseek(descriptor, 0, SEEK_SET) != 0)
            return;
        for (;;) {
            const ssize_t got = ::getdents64(descriptor, entries, sizeof(entries));
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                if (isDotOrDotDot(entry->d_name))
                    continue;
                found = true;
                if (entry->d_type != DT_DIR && ::unlinkat(descriptor, entry->d_name, 0) == 0)
                    continue;
                if (depth < kDeepestFolder) {
                    const int inner = ::openat(descriptor, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (inner >= 0) {
                        emptyFolder(inner, depth + 1);
                        ::close(inner);
                    }
                }
                ::unlinkat(descriptor, entry->d_name, AT_REMOVEDIR);
            }
        }
        if (!found)
            return;
    }
}

// Removes the folder's tree; 0, or the system's reason when the folder stays.
int removeFolderTree(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? 0 : errno;
    emptyFolder(descriptor, 0);
    ::close(descriptor);
    return ::rmdir(path) == 0 || errno == ENOENT ? 0 : errno;
}

// The path as shown into room bytes, cut at a character's start where it does not fit.
void keepShown(const std::string& path, char (&room)[PATH_MAX])
{
    const std::string shown = CFPrintableText(path);
    std::size_t length = shown.size();
    if (length >= sizeof(room)) {
        length = sizeof(room) - 4;
        while (length > 0 && (static_cast<unsigned char>(shown[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(room, shown.data(), length);
    if (length < shown.size()) {
        std::memcpy(room + length, "...", 3);
        length += 3;
    }
    room[length] = '\0';
}

void armSlot(const std::string& path, bool folder, int& slot)
{
    if (path.empty() || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(sizeof(unfinishedSlots) / sizeof(unfinishedSlots[0])); ++i) {
        int expected = kUnfinishedSlotFree;
        if (!unfinishedSlots[i].state.compare_exchange_strong(expected, kUnfinishedSlotFilling, std::memory_order_acq_rel))
            continue;
        std::memcpy(unfinishedSlots[i].path, path.c_str(), path.size() + 1);
        keepShown(path, unfinishedSlots[i].shown);
        unfinishedSlots[i].folder = folder;
        unfinishedSlots[i].descriptor.store(-1, std::memory_order_relaxed);
        unfinishedSlots[i].state.store(kUnfinishedSlotArmed, std::memory_order_release);
        slot = i;
        return;
    }
}

} // namespace

void CFUnfinishedFile::arm(const std::string& path)
{
    disarm();
    armSlot(path, false, slot);
}

void CFUnfinishedFile::armFolder(const std::string& path)
{
    disarm();
    armSlot(path, true, slot);
}

void CFUnfinishedFile::opened(int descriptor)
{
    if (slot >= 0)
        unfinishedSlots[slot].descriptor.store(descriptor, std::memory_order_release);
}

void CFUnfinishedFile::closed()
{
    opened(-1);
}

void CFUnfinishedFile::disarm()
{
    if (slot >= 0)
        unfinishedSlots[slot].state.store(kUnfinishedSlotFree, std::memory_order_release);
    slot = -1;
}

void CFUnfinishedFile::removeAll(LeftBehind left)
{
    const int kept = errno;
    // Files first: a temporary file inside an armed folder is then already gone.
    for (UnfinishedSlot& s : unfinishedSlots) {
        if (s.state.load(std::memory_order_acquire) != kUnfinishedSlotArmed || s.folder)
            continue;
        const int open = s.descriptor.exchange(-1, std::memory_order_acq_rel);
        if (open >= 0)
            ::close(open);
        if (::unlink(s.path) != 0 && errno != ENOENT && left)
            left(s.shown, errno);
    }
    for (UnfinishedSlot& s : unfinishedSlots) {
        if (s.state.load(std::memory_order_acquire) != kUnfinishedSlotArmed || !s.folder)
            continue;
        const int reason = removeFolderTree(s.path);
        if (reason != 0 && left)
            left(s.shown, reason);
    }
    errno = kept;
}

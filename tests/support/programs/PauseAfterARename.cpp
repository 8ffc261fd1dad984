// Loaded first into a program by a test (LD_PRELOAD): holds the program still in the middle of
// what it does, so that another one runs meanwhile. The first renameat of an entry named
// $PLEXIMA_TEST_PAUSE_AFTER_RENAMING (a bare name) that succeeds makes the file
// $PLEXIMA_TEST_PAUSE_FIFO.paused, then waits until the test has written to the FIFO
// $PLEXIMA_TEST_PAUSE_FIFO and closed it, and only then returns.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using RenameAtCall = int (*)(int, const char*, int, const char*);

bool g_paused = false;

void holdStill()
{
    const char* fifo = std::getenv("PLEXIMA_TEST_PAUSE_FIFO");
    if (!fifo || !*fifo)
        return;
    const int kept = errno;
    const int said = ::open((std::string(fifo) + ".paused").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (said >= 0)
        ::close(said);
    // Opening the FIFO for reading waits for the test's writer; reading ends once it closes.
    const int waiting = ::open(fifo, O_RDONLY | O_CLOEXEC);
    char byte = 0;
    for (ssize_t got = 1; waiting >= 0 && got != 0;) {
        got = ::read(waiting, &byte, 1);
        if (got < 0 && errno != EINTR)
            break;
    }
    if (waiting >= 0)
        ::close(waiting);
    errno = kept;
}

}  // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    const auto next = reinterpret_cast<RenameAtCall>(::dlsym(RTLD_NEXT, "renameat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(fromFolder, from, toFolder, to);
    const char* name = std::getenv("PLEXIMA_TEST_PAUSE_AFTER_RENAMING");
    if (result == 0 && !g_paused && name && std::strcmp(from, name) == 0) {
        g_paused = true;
        holdStill();
    }
    return result;
}

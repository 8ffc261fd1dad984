// plexima-host: the stand-in host. Loads the plug-in through its AAX description as a host
// would, renders audio files through it, describes it and validates it.
//   plexima-host render [IN.wav] OUT.wav [options]    (see plexima-host render --help)
//   plexima-host describe | validate | info | edit | content-folders
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "HostCommands.h"
#include "HostStopCleanup.h"
#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFPrintableText.h"

namespace {

void commandUsage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: plexima-host COMMAND [options]\n"
                 "  render [IN.wav] OUT.wav   render audio through the plug-in (no input: the built-in demo)\n"
                 "  describe                  print the parameters, the engines and the effect description\n"
                 "  validate                  run the validation suite; exits non-zero on any failure\n"
                 "  info                      print the timing context for a rate and tempo\n"
                 "  edit                      open the editor in a window on a sounding instance\n"
                 "  content-folders           make the user content folders the plug-in looks in\n"
                 "Each command takes --help.\n");
}

// Each file a write made and could not remove again (a folder that deletes nothing), once the
// command is done with its files.
void sayLeftBehind(const char* command)
{
    for (const CFAtomicFile::LeftBehind& left : CFAtomicFile::takeLeftBehind())
        std::fprintf(stderr, "plexima-host %s: warning: %s\n", command,
                     CFPrintableText("'" + left.path + "' was left behind: " + left.what + " and could not be removed (" +
                                     std::strerror(left.reason) + ")")
                         .c_str());
}

int dispatch(int argc, char** argv)
{
    // Engines take buffers for the slowest tempo but use what the current one needs. A fixed
    // threshold keeps every large block a fresh mapping (zero and free until written, handed
    // back when released) instead of letting it rise after the first release and serve later
    // blocks from reused, to-be-cleared heap memory.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (argc < 2) {
        commandUsage(stderr);
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        commandUsage(stdout);
        return 0;
    }
    // Every command may save files whole (the plug-in's MIDI map when it goes, a state, a
    // render's output): a stop takes their unfinished files with it. The edit command first
    // takes SIGINT and SIGTERM for itself (a stop there saves the state), then does the same.
    host::nameStoppedCommand(command);
    if (std::strcmp(command, "edit") != 0)
        host::removeUnfinishedFilesOnStop();
    const struct {
        const char* name;
        int (*run)(int, char**);
    } commands[] = {{"render", host::runRender}, {"describe", host::runDescribe}, {"validate", host::runValidate},
                    {"edit", host::runEdit},     {"info", host::runInfo},         {"content-folders", host::runContentFolders}};
    for (const auto& c : commands) {
        if (std::strcmp(command, c.name) != 0)
            continue;
        const int status = c.run(argc - 2, argv + 2);
        sayLeftBehind(command);
        return status;
    }
    std::fprintf(stderr, "plexima-host: unknown command '%s'\n", CFPrintableText(command).c_str());
    commandUsage(stderr);
    return 2;
}

// The descriptors the caller handed over are noted before anything here opens a file, so that
// an output naming one the caller did not open is refused. A standard stream the caller closed
// then gets /dev/null: a file opened later would otherwise take its number and receive what is
// meant for the stream (progress text in the audio).
void takeOverDescriptors()
{
    CFAtomicFile::noteCallersDescriptors();
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1)
            continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != stream) {
            ::dup2(opened, stream);
            ::close(opened);
        }
    }
}

// Last resort, also for the audio and worker threads: one line and exit status 1, never an
// abort with a core dump.
[[noreturn]] void terminateWithOneLine()
{
    const char* what = "unknown error";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "plexima-host: internal error: %s\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    takeOverDescriptors();
    // A write past the file size limit (ulimit -f) fails with EFBIG and is refused, its
    // temporary files removed, as one on a full disk is; by default the limit's signal would end
    // the process with them left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_terminate(terminateWithOneLine);
    try {
        return dispatch(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plexima-host: internal error: %s\n", CFPrintableText(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "plexima-host: internal error\n");
    }
    return 1;
}

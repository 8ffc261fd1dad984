#include "corefoundation/CFNotice.h"

#include <sys/wait.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "corefoundation/CFSpawn.h"

namespace {

// Never destroyed: a helper program's watcher thread may tell of its end while the process exits.
std::mutex& sinkMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

CFNotice::Sink& currentSink()
{
    static CFNotice::Sink* sink = new CFNotice::Sink;
    return *sink;
}

std::string& title()
{
    static std::string* text = new std::string;
    return *text;
}

// The dialog program's command line for a box: the text is shown as it is (no markup), so that
// "&" or "<" in a path or link reaches the user intact.
std::vector<std::string> boxArguments(const std::string& program, unsigned long window,
                                      const CFNoticeRequest& request)
{
    std::vector<std::string> args{program, request.withCancel ? "--question" : "--info",
                                  "--title=" + request.title, "--text=" + request.text, "--no-markup",
                                  "--ok-label=OK"};
    if (request.withCancel)
        args.push_back("--cancel-label=Cancel");
    if (window != 0)
        args.push_back("--attach=" + std::to_string(window));
    return args;
}

} // namespace

void CFNotice::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

CFNoticeAnswer CFNotice::writeToStderr(const CFNoticeRequest& request)
{
    // One call per notice so that notices of several threads do not interleave.
    std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), request.text.c_str());
    return CFNoticeAnswer::OK;
}

CFNoticeAnswer CFNotice::deliver(const CFNoticeRequest& request)
{
    Sink sink;
    {
        // The sink is called outside the lock: a sink may take its time or show a notice itself.
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (!sink)
        return writeToStderr(request);
    return sink(request);
}

void CFNotice::displayNotice(const char* title, const char* text)
{
    CFNoticeRequest request;
    request.title = title ? title : "";
    request.text = text ? text : "";
    request.withCancel = false;
    deliver(request);
}

CFNoticeAnswer CFNotice::displayAlert(const char* title, const char* text)
{
    CFNoticeRequest request;
    request.title = title ? title : "";
    request.text = text ? text : "";
    request.withCancel = true;
    return deliver(request);
}

void CFNotice::setApplicationTitle(const std::string& text)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    title() = text;
}

std::string CFNotice::applicationTitle()
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return title();
}

void CFNotice::tell(const std::string& text)
{
    displayNotice(applicationTitle().c_str(), text.c_str());
}

CFNotice::Sink CFNotice::boxSink(const std::string& program, unsigned long window)
{
    return [program, window](const CFNoticeRequest& request) {
        writeToStderr(request);
        pid_t pid = 0;
        if (CFSpawn::start(boxArguments(program, window, request), pid) != 0)
            return CFNoticeAnswer::OK;
        if (!request.withCancel) {
            CFSpawn::reapInBackground(pid);
            return CFNoticeAnswer::OK;
        }
        // The dialog program ends with 1 for "Cancel" and for a box closed without a button.
        const int status = CFSpawn::wait(pid);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? CFNoticeAnswer::Cancel : CFNoticeAnswer::OK;
    };
}

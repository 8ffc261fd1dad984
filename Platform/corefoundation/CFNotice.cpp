#include "corefoundation/CFNotice.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

CFNotice::Sink& currentSink()
{
    static CFNotice::Sink sink;
    return sink;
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

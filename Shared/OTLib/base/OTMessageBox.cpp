#include "OTLib/base/OTMessageBox.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "OTLib/base/OTLib.h"
#include "corefoundation/CFNotice.h"

namespace {

constexpr int kMessageCapacity = 8192; // 8191 characters and the terminator

// Set while an OTMSGBOX call is showing its box, so that no box opens inside another.
std::atomic<bool> s_messageBoxInProgress{false};

} // namespace

void OTMSGBOX(const char* format, ...)
{
    if (!format)
        return;
    if (s_messageBoxInProgress.exchange(true))
        return;
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    MBREAKT(text);
    s_messageBoxInProgress.store(false);
}

void MBREAKT(const char* text)
{
    if (!text)
        return;
    CFNotice::displayNotice(OTLIB::getApplicationName(), text);
}

bool MBREAKABORT(const char* text)
{
    if (!text)
        return true;
    return CFNotice::displayAlert(OTLIB::getApplicationName(), text) == CFNoticeAnswer::OK;
}

bool OTMSGBOXOKAY(const char* format, ...)
{
    if (!format)
        return true;
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return MBREAKABORT(text);
}

#pragma once
// Notices of refused inputs are expected by the thousand while fuzzing: they go nowhere.

#include "corefoundation/CFNotice.h"

inline void quietNotices()
{
    CFNotice::setSink([](const CFNoticeRequest&) { return CFNoticeAnswer::OK; });
}

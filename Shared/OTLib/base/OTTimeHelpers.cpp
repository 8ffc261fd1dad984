/*
 * Reads the system clock with gettimeofday and cuts it down to whole milliseconds or whole UTC
 * days.
 */
#include "OTLib/base/OTTimeHelpers.h"

#include <sys/time.h>

int64_t getCurrentMilliSecond()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

int64_t getCurrentDay()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) / 86400;
}

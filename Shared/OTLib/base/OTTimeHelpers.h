#pragma once
// Wall-clock time for time stamps (not for audio timing).

#include <cstdint>

// Milliseconds since 1970.
int64_t getCurrentMilliSecond();
// Whole days since 1970.
int64_t getCurrentDay();

#pragma once
// For the libraries a test loads first into a program: the path the system gives the file a
// descriptor of the program's has open, told without allocating (the calls they stand in for
// may come from a signal handler).

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace preloaded {

// The path of the descriptor's file, as the system names it, into target (size bytes, ended by a
// null); its length, or 0 when it cannot be told.
inline size_t fileOpenAs(int descriptor, char* target, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", descriptor);
    const ssize_t length = size > 0 ? ::readlink(link, target, size - 1) : -1;
    const size_t told = length > 0 ? static_cast<size_t>(length) : 0;
    if (size > 0)
        target[told] = '\0';
    return told;
}

}  // namespace preloaded

#pragma once
// Small pieces the audio and slice sampler views share: the file path a drop carries, the
// frame under a pointer position and the open panel's start folder.

#include <algorithm>
#include <cstdint>
#include <string>

#include <cstring>

#include "OTLib/base/OTRegistry.h"
#include "vstgui/CDragContainer.h"

namespace sliceview {

// The path of the drag's first item; empty when it carries none.
inline std::string firstDroppedPath(VSTGUI::CDragContainer* drag)
{
    if (!drag)
        return {};
    long size = 0;
    long type = 0;
    const void* item = drag->first(size, type);
    if (!item || type != VSTGUI::CDragContainer::kFile || size <= 0)
        return {};
    return std::string(static_cast<const char*>(item), static_cast<size_t>(size));
}

// The frame at x over an area of width pixels from left showing the frames first .. last,
// in signed 64-bit and kept within [first, last]; first for an area of no width.
inline int64_t frameAt(long x, long left, long width, uint64_t first, uint64_t last)
{
    if (width <= 0)
        return static_cast<int64_t>(first);
    const double fraction = std::clamp(static_cast<double>(x - left) / static_cast<double>(width), 0.0, 1.0);
    return static_cast<int64_t>(first) +
           static_cast<int64_t>(fraction * (static_cast<double>(last) - static_cast<double>(first)));
}

// The open panel's start folder from the stored "audiofilepath": empty when absent or when it
// does not fit the capacity bytes of path.
inline void audioStartFolder(char* path, size_t capacity)
{
    path[0] = 0;
    char stored[OTRegistry::kTextCapacity] = {};
    if (!getkeyvalue("audiofilepath", stored) || std::strlen(stored) >= capacity)
        return;
    std::strcpy(path, stored);
}

}  // namespace sliceview

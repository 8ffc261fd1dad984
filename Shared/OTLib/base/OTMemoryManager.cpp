/*
 * Records block addresses and sizes without owning the memory. A block must be removed before it
 * is freed, because zeroAll writes through the stored pointers.
 */
#include "OTLib/base/OTMemoryManager.h"

#include <algorithm>
#include <cstring>

void OTMemoryManager::addEntry(void* block, std::size_t bytes) { entries.push_back({block, bytes}); }

void OTMemoryManager::removeEntry(void* block)
{
  auto it = std::find_if(entries.begin(), entries.end(),
                         [block](const OTMemoryEntry& e) { return e.block == block; });
  if (it != entries.end()) entries.erase(it);
}

void OTMemoryManager::zeroAll()
{
  for (const OTMemoryEntry& e : entries)
    if (e.block != nullptr && e.bytes > 0) std::memset(e.block, 0, e.bytes);
}

#pragma once
// List of the buffers registered by OTArray owners, so that a suspend can silence every one of
// them at once. Not thread-safe: blocks are registered where engines are built, never while
// processing.

#include <cstddef>
#include <vector>

class OTMemoryManager {
 public:
  struct OTMemoryEntry {
    void* block;
    std::size_t bytes;
  };

  // Appends {block, bytes}; the same block may be entered more than once.
  void addEntry(void* block, std::size_t bytes);
  // Removes the first entry of the block, keeping the order of the others; nothing if absent.
  void removeEntry(void* block);
  // Zeroes every registered block.
  void zeroAll();

  std::vector<OTMemoryEntry> entries;
};

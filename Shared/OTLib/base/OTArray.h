#pragma once
// Owned, growable buffer of T (floats in practice) for engines and filters: optionally 16-byte
// aligned and optionally registered with a memory manager. The owner sets memoryManager,
// registerFlag and alignedFlag before the first allocation. data may move whenever the array
// grows; owners that keep the pointer elsewhere take it again.
// alloc and resize never run while processing; they return false when memory runs out.
// Blocks come zeroed from the allocator, whose fresh pages cost no memory until written: an
// array sized for the longest length it may need uses only what the current length touches.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTMemoryManager.h"

template <typename T>
class OTArray {
  static_assert(std::is_trivially_copyable_v<T>, "OTArray holds plain sample data");

 public:
  OTArray() = default;
  ~OTArray() { release(); }
  OTArray(const OTArray&) = delete;
  OTArray& operator=(const OTArray&) = delete;

  // Drops the current block and allocates n zeroed elements (capacity = size = n; with n = 0 a
  // block of no elements, registered with 0 bytes).
  // On failure the array is left empty (no block, capacity and size 0) and false is returned.
  bool alloc(unsigned long n)
  {
    release();
    T* block = allocate(n);
    if (block == nullptr) return false;
    data = block;
    capacity = size = n;
    enter();
    return true;
  }

  // Sets the used size to n. Up to the capacity nothing moves and nothing is zeroed; above it a
  // new block takes the old contents and zeroes the rest. The capacity never shrinks. On failure
  // the old block, capacity and size are kept and false is returned.
  bool resize(unsigned long n)
  {
    if (capacity == 0) return alloc(n);
    if (n <= capacity) {
      size = n;
      return true;
    }
    T* block = allocate(n);
    if (block == nullptr) return false;
    copyWrittenPages(block, data, capacity * sizeof(T));
    release();
    data = block;
    capacity = size = n;
    enter();
    return true;
  }

  OTMemoryManager* memoryManager = nullptr;
  T* data = nullptr;
  std::uint64_t capacity = 0;  // elements allocated
  std::uint64_t size = 0;      // elements in use
  bool registerFlag = false;   // enter the block in memoryManager
  bool alignedFlag = false;    // 16-byte aligned blocks

 private:
  // A zeroed block of n elements (at least one byte, so n = 0 still gives a block).
  T* allocate(unsigned long n) const
  {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - 64) return nullptr;
    if (alignedFlag) return static_cast<T*>(OTAlocAlignedZeroed(n * sizeof(T)));
    return static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
  }

  // Copies bytes into a zeroed block, skipping the pages that hold nothing but zeros, so the
  // untouched part of the old block stays untouched in the new one.
  static void copyWrittenPages(T* to, const T* from, std::size_t bytes)
  {
    constexpr std::size_t kPage = 4096;
    auto* out = reinterpret_cast<unsigned char*>(to);
    const auto* in = reinterpret_cast<const unsigned char*>(from);
    for (std::size_t at = 0; at < bytes; at += kPage) {
      const std::size_t length = bytes - at < kPage ? bytes - at : kPage;
      if (!allZero(in + at, length)) std::memcpy(out + at, in + at, length);
    }
  }

  static bool allZero(const unsigned char* bytes, std::size_t length)
  {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      any |= word;
    }
    for (; i < length; ++i) any |= bytes[i];
    return any == 0;
  }

  void enter()
  {
    if (registerFlag && memoryManager != nullptr) memoryManager->addEntry(data, capacity * sizeof(T));
  }

  // Unregisters and frees the block; capacity and size become 0.
  void release()
  {
    if (data == nullptr) return;
    if (registerFlag && memoryManager != nullptr) memoryManager->removeEntry(data);
    if (alignedFlag)
      OTDeAlocAligned(data);
    else
      std::free(data);
    data = nullptr;
    capacity = size = 0;
  }
};

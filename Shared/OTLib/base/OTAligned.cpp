#include "OTLib/base/OTAligned.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Places a block at (raw + slack) rounded down to the alignment and keeps raw just below it.
void* placeBelow(void* raw, std::uintptr_t slack, std::uintptr_t alignment)
{
  if (raw == nullptr) return nullptr;
  std::uintptr_t block = (reinterpret_cast<std::uintptr_t>(raw) + slack) & ~(alignment - 1);
  void* result = reinterpret_cast<void*>(block);
  std::memcpy(static_cast<char*>(result) - sizeof(void*), &raw, sizeof(void*));
  return result;
}

void freeBelow(void* block)
{
  if (block == nullptr) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::free(raw);
}

bool addOverflows(unsigned long a, unsigned long b) { return a > static_cast<unsigned long>(-1) - b; }

}  // namespace

void* OTAligned::operator new(std::size_t size) noexcept
{
  if (addOverflows(size, 39)) return nullptr;
  // The first 32-byte boundary at least 8 bytes into the block.
  return placeBelow(std::malloc(size + 39), 39, 32);
}

void OTAligned::operator delete(void* object) noexcept { freeBelow(object); }

void* OTAlocAligned(unsigned long bytes)
{
  if (addOverflows(bytes, 23)) return nullptr;
  return placeBelow(std::malloc(bytes + 23), 23, 16);
}

void* OTAlocAlignedZeroed(unsigned long bytes)
{
  if (addOverflows(bytes, 23)) return nullptr;
  // calloc hands out fresh pages without writing them, so a large block costs no memory until used.
  return placeBelow(std::calloc(bytes + 23, 1), 23, 16);
}

float* OTAlocAlignedOTFloat(unsigned long n)
{
  if (n > (static_cast<unsigned long>(-1) - 23) / sizeof(float)) return nullptr;
  return static_cast<float*>(OTAlocAligned(n * sizeof(float)));
}

void OTDeAlocAligned(void* block) { freeBelow(block); }

void* _aligned_malloc_impl(long long bytes, long long alignment)
{
  if (bytes < 0 || alignment < 8 || (alignment & (alignment - 1)) != 0) return nullptr;
  unsigned long long slack = static_cast<unsigned long long>(alignment) + 7;
  if (addOverflows(static_cast<unsigned long>(bytes), static_cast<unsigned long>(slack))) return nullptr;
  return placeBelow(std::malloc(static_cast<std::size_t>(bytes) + slack), slack, static_cast<std::uintptr_t>(alignment));
}

void _aligned_free_impl(void* block) { freeBelow(block); }

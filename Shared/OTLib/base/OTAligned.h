#pragma once
// Aligned storage for vector processing: the 32-byte aligned base class OTAligned (engines and
// the plug-in object) and the 16-byte aligned block functions behind OTArray.
// Every aligned block keeps the address of its underlying allocation in the 8 bytes just below
// the block, so a block is freed from its own address alone.

#include <cstddef>

// Objects of derived classes lie on a 32-byte boundary. Creation returns null (the constructor
// does not run) when memory runs out; it never throws.
class OTAligned {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* object) noexcept;
};

// Block of bytes on a 16-byte boundary; null when the allocation fails.
void* OTAlocAligned(unsigned long bytes);
// The same, every byte zero; pages the block has not used yet cost no memory.
void* OTAlocAlignedZeroed(unsigned long bytes);
// Block of n floats on a 16-byte boundary; null when the allocation fails.
float* OTAlocAlignedOTFloat(unsigned long n);
// Frees a block of the two functions above; null does nothing.
void OTDeAlocAligned(void* block);

// Block of bytes on a multiple of alignment (a power of two, at least 8); null on failure or a
// bad alignment.
void* _aligned_malloc_impl(long long bytes, long long alignment);
void _aligned_free_impl(void* block);

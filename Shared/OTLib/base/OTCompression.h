#pragma once
// zlib helpers of the library: deflate a memory block into a byte vector, inflate one back in a
// single call. Both use the zlib wrapper (RFC 1950) with a 15-bit window.

#include <cstddef>
#include <vector>

// Clears out, then deflates byteCount bytes at source (level 9, memory level 8, default
// strategy) through an 8 KiB buffer. The byte count is a 32-bit input length: larger blocks
// and zlib failures give false with out left empty.
bool compress_memory(const void* source, std::size_t byteCount, std::vector<unsigned char>& out);

// Inflates sourceLength bytes into destination (destinationSize bytes) with one inflate call
// that must finish the stream. Returns the bytes produced, or -1 when the stream did not end
// there (an empty source, corrupt data, or too small a destination).
int uncompress_MemoryArray(const unsigned char* source, unsigned int sourceLength, unsigned char* destination,
                           unsigned int destinationSize);
int uncompress_Memory(const std::vector<unsigned char>& source, unsigned char* destination,
                      unsigned int destinationSize);

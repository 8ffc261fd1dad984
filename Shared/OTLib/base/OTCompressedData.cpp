/*
 * Inflates the block into a fresh array; a result shorter than size is thrown away, so callers can
 * rely on the full length.
 */
#include "OTLib/base/OTCompressedData.h"

#include <new>

#include "OTLib/base/OTCompression.h"

unsigned char* OTCompressedData::unCompress() const
{
    if (size == 0 || data.empty())
        return nullptr;
    auto* bytes = new (std::nothrow) unsigned char[size];
    if (!bytes)
        return nullptr;
    const int produced = uncompress_Memory(data, bytes, size);
    if (produced < 0 || static_cast<unsigned int>(produced) != size) {
        delete[] bytes;
        return nullptr;
    }
    return bytes;
}

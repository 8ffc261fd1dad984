/*
 * Compresses and inflates whole memory blocks in zlib format, each in one self-contained call.
 * Compression collects its output piece by piece in a growing vector, while inflation writes
 * straight into the caller's fixed destination. Each stream that was set up is ended on success
 * and on failure.
 */
#include "OTLib/base/OTCompression.h"

#include <zlib.h>

#include <climits>

namespace {

constexpr unsigned int kBufferBytes = 8192;
constexpr int kWindowBits = 15;  // zlib wrapper
constexpr int kMemoryLevel = 8;

} // namespace

bool compress_memory(const void* source, std::size_t byteCount, std::vector<unsigned char>& out)
{
    out.clear();
    // zlib counts its input in an unsigned int, so larger blocks are refused rather than cut.
    if (byteCount > UINT_MAX || (!source && byteCount > 0))
        return false;
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    static const unsigned char empty = 0;
    // Empty input still gets a valid pointer and produces a complete, short zlib stream.
    stream.next_in = const_cast<Bytef*>(byteCount > 0 ? static_cast<const Bytef*>(source) : &empty);
    stream.avail_in = static_cast<uInt>(byteCount);

    unsigned char buffer[kBufferBytes];
    int status = Z_OK;
    // Everything goes through the finishing pass; every full buffer is appended on the way.
    while (status != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = kBufferBytes;
        status = deflate(&stream, Z_FINISH);
        // Z_OK and Z_BUF_ERROR only mean that more output room is needed here, so the loop goes
        // on.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            out.clear();
            return false;
        }
        // Appends just the bytes produced: 20000 compressed bytes arrive as 8192, 8192 and 3616.
        out.insert(out.end(), buffer, buffer + (kBufferBytes - stream.avail_out));
    }
    deflateEnd(&stream);
    return true;
}

int uncompress_MemoryArray(const unsigned char* source, unsigned int sourceLength, unsigned char* destination,
                           unsigned int destinationSize)
{
    if (!source || sourceLength == 0)
        return -1;
    z_stream stream{};
    if (inflateInit2(&stream, kWindowBits) != Z_OK)
        return -1;
    static unsigned char spare = 0;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceLength;
    // zlib rejects a null output pointer, so a null destination becomes a spare byte with no room.
    stream.next_out = destination ? destination : &spare;
    stream.avail_out = destination ? destinationSize : 0;
    const int status = inflate(&stream, Z_FINISH);
    const auto produced = static_cast<long>(stream.total_out);
    inflateEnd(&stream);
    // A destination that is too small never reaches the stream end and gives -1, though part of it
    // may already be written.
    if (status != Z_STREAM_END || produced > INT_MAX)
        return -1;
    return static_cast<int>(produced);
}

int uncompress_Memory(const std::vector<unsigned char>& source, unsigned char* destination,
                      unsigned int destinationSize)
{
    if (source.empty() || source.size() > UINT_MAX)
        return -1;
    return uncompress_MemoryArray(source.data(), static_cast<unsigned int>(source.size()), destination,
                                  destinationSize);
}

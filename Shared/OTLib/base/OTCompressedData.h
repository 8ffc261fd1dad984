#pragma once
// OTCompressedData: a zlib-compressed byte block together with the byte count it inflates to;
// the snapshot undo keeps whole-state snapshots in this form.

#include <vector>

class OTCompressedData
{
public:
    // A new array (array delete) of exactly size bytes holding the inflated data; null for a
    // size of 0, empty data, data that does not inflate to exactly size bytes, or no memory.
    unsigned char* unCompress() const;

    unsigned int size = 0;             // uncompressed byte count
    std::vector<unsigned char> data;   // zlib format (RFC 1950)
};

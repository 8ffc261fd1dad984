#pragma once
// OTBitfield128: a 128-bit flag set stored as four 32-bit words, the first word first.

struct OTBitfield128
{
    unsigned int words[4] = {0, 0, 0, 0};

    bool operator==(const OTBitfield128& other) const = default;
};

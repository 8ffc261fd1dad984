#pragma once
// Bounded readers of the chunk format's texts and word runs for the preset database and the
// program list, whose files come from disk and may be damaged: a length below 0 or beyond the
// words left is refused before anything is read or allocated.

#include <string>
#include <vector>

class OTChunk;

// Reads one length-prefixed text (padded to whole words) into text, cut at its first zero
// byte; the empty text for the length 0. False, text unchanged, for a length below 0 or one
// running past the end of the chunk.
bool readBoundedText(OTChunk& chunk, std::string& text);
// Reads count words; false, words unchanged, when fewer than count are left.
bool readBoundedWords(OTChunk& chunk, unsigned int count, std::vector<unsigned int>& words);

#pragma once
// Writes arrays of numbers as C initialiser text, for exporting computed tables.

#include <string>

enum OTDataPrintTypes
{
    kOTPrintFloat = 0,  // values as %f followed by an f
    kOTPrintInt = 1     // values as %d
};

// Appends count values: the first as " %d " or " %ff ", the others as ",%d" or ",%ff" in
// lines ending with "\n" (the first line holds the first value and up to 128 more).
template <typename T>
void writeData(std::string& text, const T* values, OTDataPrintTypes type, unsigned int count);

// Writes a rowCount x columnCount matrix, "{{ a , b },{ c , d }};" with braces (the text is
// replaced), or the bare values appended without; a "\n" follows every 128 values.
template <typename T>
void writeData(std::string& text, T* const* rows, OTDataPrintTypes type, unsigned int rowCount,
               unsigned int columnCount, bool braces);

#pragma once
// The library's text functions: bounded copies, case conversion, prefix and substring tests,
// line-break and quote conversions for text exports, line access, splitting and replacing.
//
// Every function that writes into a caller's buffer takes that buffer's capacity in bytes
// (terminator included) and never writes past it; the overloads taking a character array
// deduce the capacity. They return false when the result had to be cut.

#include <cstddef>
#include <string>
#include <vector>

// Shared upper/lower-case buffers of ot_toupper, ot_toupper2 and ot_tolower (not reentrant;
// longer texts are cut to 511 characters).
extern char toupperstr[512];
extern char toupperstr2[512];

// Copies at most capacity - 1 characters and a terminator. False for a null destination or
// source, or when the source was cut; nothing is written for a capacity of 0.
bool OTStrCpy(char* destination, char const* source, unsigned long capacity);
// Copies the source when it is shorter than n, else its first n - 1 characters; n is the
// destination's capacity (nothing is written for n = 0).
void limitedStrCpy(char* destination, char const* source, unsigned int n);

// a..z to A..Z in place.
void ot_ToUpper(char* text);
// A copy passed character by character through the C library's toupper.
std::string ot_ToUpper(const std::string& text);
// Upper-cased copy in toupperstr / toupperstr2; lower-cased copy in toupperstr.
char* ot_toupper(char const* text);
char* ot_toupper2(char const* text);
char* ot_tolower(char const* text);
// Upper-cases the first letter of every white-space separated word.
void capitalize(std::string& text);
// The text without the vowels a, e, i, o, u (either case), followed by "0".
std::string removeVocals(char const* text);

// True when prefix is shorter than text and text begins with it.
bool compareBegin(char const* text, char const* prefix);
// True when part is shorter than text and occurs in it.
bool containsStr(char const* text, char const* part);
// Digits, ASCII letters and every byte above 191.
bool OTisalnum(unsigned char c);
bool alphanum_isdigit(char c);

// Carriage return before every line feed.
bool insertChar13(char const* source, char* destination, std::size_t capacity);
// Drops every carriage return.
bool eraseChar13(char const* source, char* destination, std::size_t capacity);
// Every line feed becomes backslash and n.
bool changeChar10ToBreak(char const* source, char* destination, std::size_t capacity);
// Every double quote becomes backslash and double quote.
bool changeChar34Add92(char const* source, char* destination, std::size_t capacity);
// Space ( ) , - ; become _, then all lower case (the lower-cased text is also left in
// toupperstr).
bool changeCharToJava(char const* source, char* destination, std::size_t capacity);
// Cuts the text at its first "[" and appends "[n]"; a text without "[" stays as it is.
bool exchangebracketcontent(char* text, int n, std::size_t capacity);

// 1 + the number of line breaks (line feed, or backslash followed by n).
unsigned int getnumLineBreaks(char const* text);
// Copies line n (from 0) into the destination; false when the text has fewer lines. The
// character after a break always belongs to the next line, even when it is a break itself.
bool getLine(unsigned int n, char* destination, char const* text, std::size_t capacity);

// Fields between separators; n separators give n + 1 fields, empty ones included.
std::vector<std::string> OT_split(char const* text, char separator);
// Replaces every occurrence of from found at or after start; on success the text becomes
// the replaced part from start on. False for an empty from or when nothing was found.
bool replaceAll(std::string& text, const std::string& from, const std::string& to,
                unsigned long start);
// Replaces in place from left to right, each search going on after the inserted text.
// False for an empty from or when from does not occur.
bool stringexchange(std::string& text, const std::string& from, const std::string& to);

template <std::size_t N>
bool insertChar13(char const* source, char (&destination)[N])
{
    return insertChar13(source, destination, N);
}
template <std::size_t N>
bool eraseChar13(char const* source, char (&destination)[N])
{
    return eraseChar13(source, destination, N);
}
template <std::size_t N>
bool changeChar10ToBreak(char const* source, char (&destination)[N])
{
    return changeChar10ToBreak(source, destination, N);
}
template <std::size_t N>
bool changeChar34Add92(char const* source, char (&destination)[N])
{
    return changeChar34Add92(source, destination, N);
}
template <std::size_t N>
bool changeCharToJava(char const* source, char (&destination)[N])
{
    return changeCharToJava(source, destination, N);
}
template <std::size_t N>
bool exchangebracketcontent(char (&text)[N], int n)
{
    return exchangebracketcontent(text, n, N);
}
template <std::size_t N>
bool getLine(unsigned int n, char (&destination)[N], char const* text)
{
    return getLine(n, destination, text, N);
}

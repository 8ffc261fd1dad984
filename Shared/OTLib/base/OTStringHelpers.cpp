/*
 * Copies, recases, searches and rewrites C strings and std::string texts. The rewriting functions
 * that fill a destination of limited capacity mostly pass their output through BoundedText, which
 * stops at the capacity and still terminates the text. orEmpty lets their loops treat a null
 * source as an empty one. The casing functions that return char* use static buffers, so their
 * results are short-lived.
 */
#include "OTLib/base/OTStringHelpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// ot_toupper, ot_tolower and changeCharToJava write toupperstr, so a result there lasts only until
// the next of them runs. ot_toupper2 has its own buffer, which allows two upper-cased texts to be
// held at once.
char toupperstr[512];
char toupperstr2[512];

namespace {

// Appends whole pieces to a caller's buffer while they fit with the terminator; after the
// first piece that does not fit nothing more is written.
class BoundedText
{
public:
    BoundedText(char* d, std::size_t c) : dst(d), capacity(d ? c : 0) {}

    void put(const char* piece, std::size_t length)
    {
        // Room for the terminator is kept at each step, so used stays below capacity. With
        // capacity 3 and one character stored, a two-character piece needs 1 + 2 + 1 = 4 and is
        // refused whole.
        if (!complete || used + length + 1 > capacity)
        {
            complete = false;
            return;
        }
        std::memcpy(dst + used, piece, length);
        used += length;
    }
    void put(char c) { put(&c, 1); }

    // Terminates what was written; true when everything fit.
    bool finish()
    {
        if (capacity == 0)
            return false;
        dst[used] = 0;
        return complete;
    }

private:
    char* dst;
    std::size_t capacity;
    std::size_t used = 0;
    bool complete = true;
};

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

char* copyCased(char* buffer, const char* text, bool upper)
{
    text = orEmpty(text);
    std::size_t i = 0;
    // Longer texts are cut at 511 characters, which leaves the last byte of the buffer for the
    // zero.
    for (; text[i] && i < 511; ++i)
    {
        char c = text[i];
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        buffer[i] = c;
    }
    buffer[i] = 0;
    return buffer;
}

bool isBreakPair(const char* text)
{
    // Matches a backslash followed by the letter n, not a line feed. Reading text[1] is allowed
    // because text[0] was not the terminator.
    return text[0] == '\\' && text[1] == 'n';
}

// Copies the source, putting replacement in place of every character c.
bool replaceChar(const char* source, char* destination, std::size_t capacity, char c,
                 const char* replacement)
{
    BoundedText out(destination, capacity);
    const std::size_t length = std::strlen(replacement);
    for (const char* p = orEmpty(source); *p; ++p)
    {
        // The replacement goes in as one piece, so a cut never leaves half of an inserted pair; an
        // empty replacement erases c.
        if (*p == c)
            out.put(replacement, length);
        else
            out.put(*p);
    }
    return out.finish();
}

} // namespace

bool OTStrCpy(char* destination, char const* source, unsigned long capacity)
{
    if (!destination)
        return false;
    // Without room for a terminator nothing is written, and only an empty source counts as copied.
    if (capacity == 0)
        return source && !*source;
    destination[0] = 0;
    if (!source)
        return false;
    unsigned long i = 0;
    for (; source[i] && i + 1 < capacity; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    // False when the copy was cut: abcd with capacity 3 gives ab and stops at c.
    return source[i] == 0;
}

void limitedStrCpy(char* destination, char const* source, unsigned int n)
{
    if (!destination || n == 0)
        return;
    source = orEmpty(source);
    const std::size_t length = std::strlen(source);
    // A text of exactly n characters is cut too, since the terminator needs a byte: abcd with n =
    // 4 becomes abc.
    if (length >= n)
    {
        std::memcpy(destination, source, n);
        destination[n - 1] = 0;
    }
    else
    {
        std::memcpy(destination, source, length + 1);
    }
}

void ot_ToUpper(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

std::string ot_ToUpper(const std::string& text)
{
    std::string result(text);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Unlike the char* version, this one follows the C locale.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

char* ot_toupper(char const* text)
{
    return copyCased(toupperstr, text, true);
}

char* ot_toupper2(char const* text)
{
    return copyCased(toupperstr2, text, true);
}

char* ot_tolower(char const* text)
{
    return copyCased(toupperstr, text, false);
}

void capitalize(std::string& text)
{
    bool wordStart = true;
    for (char& c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u))
        {
            // Only a letter uses up the word start, so 3rd becomes 3Rd. Later letters of the word
            // keep their case.
            if (wordStart)
            {
                c = static_cast<char>(std::toupper(u));
                wordStart = false;
            }
        }
        else if (std::isspace(u))
        {
            wordStart = true;
        }
    }
}

std::string removeVocals(char const* text)
{
    std::string result;
    for (const char* p = orEmpty(text); *p; ++p)
        if (!std::strchr("AEIOUaeiou", *p))
            result += *p;
    result += '0';
    return result;
}

bool compareBegin(char const* text, char const* prefix)
{
    if (!text || !prefix)
        return false;
    const std::size_t prefixLength = std::strlen(prefix);
    // The prefix must be shorter than the text, so equal texts give false; containsStr has the
    // same rule.
    return prefixLength < std::strlen(text) && std::strncmp(text, prefix, prefixLength) == 0;
}

bool containsStr(char const* text, char const* part)
{
    if (!text || !part)
        return false;
    return std::strlen(part) < std::strlen(text) && std::strstr(text, part) != nullptr;
}

bool OTisalnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 191;
}

bool alphanum_isdigit(char c)
{
    return c >= '0' && c <= '9';
}

bool insertChar13(char const* source, char* destination, std::size_t capacity)
{
    return replaceChar(source, destination, capacity, '\n', "\r\n");
}

bool eraseChar13(char const* source, char* destination, std::size_t capacity)
{
    return replaceChar(source, destination, capacity, '\r', "");
}

bool changeChar10ToBreak(char const* source, char* destination, std::size_t capacity)
{
    // Produces the pair that isBreakPair recognises, so getLine and getnumLineBreaks still see the
    // breaks.
    return replaceChar(source, destination, capacity, '\n', "\\n");
}

bool changeChar34Add92(char const* source, char* destination, std::size_t capacity)
{
    return replaceChar(source, destination, capacity, '"', "\\\"");
}

bool changeCharToJava(char const* source, char* destination, std::size_t capacity)
{
    BoundedText out(destination, capacity);
    // Each listed character gives its own underscore: Mix (A)-1 ends up as mix__a__1.
    for (const char* p = orEmpty(source); *p; ++p)
        out.put(std::strchr(" (),-;", *p) ? '_' : *p);
    const bool complete = out.finish();
    if (capacity == 0 || !destination)
        return false;
    // The lower-cased text goes through the shared buffer as before; the destination is
    // lower-cased in place so that texts longer than that buffer are not cut.
    ot_tolower(destination);
    for (char* p = destination; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return complete;
}

bool exchangebracketcontent(char* text, int n, std::size_t capacity)
{
    if (!text || capacity == 0)
        return false;
    char* bracket = static_cast<char*>(std::memchr(text, '[', strnlen(text, capacity)));
    if (!bracket)
        return true;
    // The longest possible text is [-2147483648], 13 characters and the terminator.
    char number[16];
    const int length = std::snprintf(number, sizeof number, "[%d]", n);
    const std::size_t at = static_cast<std::size_t>(bracket - text);
    // Checked before the copy, so a false result leaves the text unchanged. Osc [1] with n = 12
    // needs 4 + 4 + 1 = 9 bytes.
    if (at + static_cast<std::size_t>(length) + 1 > capacity)
        return false;
    // The copied terminator ends the text right behind the new bracket.
    std::memcpy(bracket, number, static_cast<std::size_t>(length) + 1);
    return true;
}

unsigned int getnumLineBreaks(char const* text)
{
    // Counts lines and not breaks, so a null text or one without a break gives 1.
    unsigned int lines = 1;
    for (const char* p = orEmpty(text); *p; ++p)
    {
        if (*p == '\n')
        {
            ++lines;
        }
        else if (isBreakPair(p))
        {
            ++lines;
            ++p;
        }
    }
    return lines;
}

bool getLine(unsigned int n, char* destination, char const* text, std::size_t capacity)
{
    BoundedText out(destination, capacity);
    unsigned int line = 0;
    bool afterBreak = false;
    for (const char* p = orEmpty(text); *p; ++p)
    {
        if (!afterBreak)
        {
            const bool pair = isBreakPair(p);
            if (*p == '\n' || pair)
            {
                if (line == n)
                    break;
                ++line;
                afterBreak = true;
                if (pair)
                    ++p;
                continue;
            }
        }
        afterBreak = false;
        if (line == n)
            out.put(*p);
    }
    out.finish();
    // Tells whether line n exists, counted from 0, and not whether it fitted.
    return line == n;
}

std::vector<std::string> OT_split(char const* text, char separator)
{
    // Starting with one field means that an empty text gives one empty field; a,,b split at commas
    // gives three, the middle one empty.
    std::vector<std::string> fields(1);
    for (const char* p = orEmpty(text); *p; ++p)
    {
        if (*p == separator)
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    return fields;
}

bool replaceAll(std::string& text, const std::string& from, const std::string& to,
                unsigned long start)
{
    if (from.empty() || start > text.size())
        return false;
    std::string result;
    std::size_t position = start;
    bool replaced = false;
    // The search goes on in the unchanged text behind each match, so a replacement that contains
    // from is not replaced again.
    for (std::size_t found; (found = text.find(from, position)) != std::string::npos;)
    {
        result.append(text, position, found - position);
        result += to;
        position = found + from.size();
        replaced = true;
    }
    if (!replaced)
        return false;
    result.append(text, position, std::string::npos);
    text = std::move(result);
    return true;
}

bool stringexchange(std::string& text, const std::string& from, const std::string& to)
{
    // An empty from would be found again at every position without end.
    if (from.empty())
        return false;
    std::size_t position = text.find(from);
    if (position == std::string::npos)
        return false;
    for (; position != std::string::npos; position = text.find(from, position))
    {
        text.replace(position, from.size(), to);
        // Steps over the inserted text, without which a to containing from would match without
        // end: aa with a exchanged for ab becomes abab.
        position += to.size();
    }
    return true;
}

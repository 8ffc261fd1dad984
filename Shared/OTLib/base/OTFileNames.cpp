/*
 * Cuts and rebuilds paths purely as text, without asking the file system. The string helpers
 * return new text, while the buffer helpers write their result back in place and are given no
 * buffer size. Most splitting goes through lastSeparator, which accepts both separators;
 * elementHasDot and the two helpers for a trailing separator know only "/".
 */
#include "OTLib/base/OTFileNames.h"

#include <cstring>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Index of the last separator at or above from, or npos.
std::size_t lastSeparator(const std::string& text, std::size_t from = 0)
{
    // The counter runs one above the index it tests, so the unsigned value cannot wrap below zero.
    // With from 1, a separator at index 0 is not found, which is how the callers keep the root.
    for (std::size_t i = text.size(); i > from; --i) {
        if (isSeparator(text[i - 1]))
            return i - 1;
    }
    return std::string::npos;
}

// Whether the text ends with the extension, the extension's first character not compared.
bool endsWithExtension(const char* path, const char* extension)
{
    const std::size_t pathLength = std::strlen(path);
    const std::size_t length = std::strlen(extension);
    if (length == 0)
        return true;
    if (pathLength < length)
        return false;
    // Both sides skip one character: "a.wav" against ".wav" compares only "wav". An extension of
    // one character therefore matches any path that is not empty.
    return std::memcmp(path + pathLength - length + 1, extension + 1, length - 1) == 0;
}

// Whether the element after the last "/" holds a "." at an index above 1 of the whole text;
// first gives the element's first ".".
bool elementHasDot(const std::string& path, std::size_t& first)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    first = path.find('.', start);
    const std::size_t last = path.rfind('.');
    // In "/a.b/c" the last element starts at 5 and has no dot, so the folder's dot at 2 does not
    // count. "a.b" is refused because its dot is at index 1, while "ab.c" passes.
    return first != std::string::npos && last != std::string::npos && last >= start && last > 1;
}

void assign(char* buffer, const std::string& text)
{
    // The extra byte copies the terminator. The text is a separate string, so it does not overlap
    // the buffer it was made from.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

} // namespace

std::string getFileNameWithExtension(const std::string& path)
{
    const std::size_t separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string getFileNameWithoutExtension(const std::string& path)
{
    const std::string name = getFileNameWithExtension(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string quotedFileAndFolder(const std::string& path)
{
    const std::size_t separator = lastSeparator(path);
    const std::string name = "\"" + getFileNameWithExtension(path) + "\"";
    if (separator == std::string::npos)
        return name;
    // For a file directly in the root, the cut would leave an empty folder name, so "/" is written
    // instead.
    return name + " in \"" + (separator == 0 ? std::string("/") : path.substr(0, separator)) + "\"";
}

std::string getFolderName(const std::string& path)
{
    const std::size_t last = lastSeparator(path);
    if (last == std::string::npos || last == 0)
        return path;
    // For "/a/b/c.x" the last separator is at 4 and the one before it at 2, which gives "b".
    const std::size_t before = lastSeparator(path.substr(0, last));
    if (before == std::string::npos)
        return path;
    return path.substr(before + 1, last - before - 1);
}

std::string getFileExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

void stripAndRepairExtension(char* path, const std::string& extension)
{
    if (!path)
        return;
    std::string text = path;
    std::size_t first = 0;
    // The cut is at the element's first dot, not its last: "/x/ab.c.d" with "wav" becomes "/x/ab"
    // and then "/x/ab.wav".
    if (elementHasDot(text, first))
        text.resize(first);
    if (extension.empty() || extension[0] != '.')
        text += '.';
    text += extension;
    assign(path, text);
}

bool catseperatorifnotthere(char* path)
{
    if (!path || !*path)
        return false;
    const std::size_t length = std::strlen(path);
    if (path[length - 1] == '/')
        return false;
    // The slash overwrites the terminator and a new one follows, so the buffer needs one byte
    // beyond the present text.
    path[length] = '/';
    path[length + 1] = 0;
    return true;
}

bool killseperatorifhere(char* path)
{
    if (!path || !*path)
        return false;
    const std::size_t length = std::strlen(path);
    if (path[length - 1] != '/')
        return false;
    path[length - 1] = 0;
    return true;
}

bool catextensionifnotthere(char* path, const char* extension)
{
    if (!path || !extension || !*extension || endsWithExtension(path, extension))
        return false;
    // The buffer must have room for the extension's length plus one more character for the dot.
    std::strcat(path, ".");
    std::strcat(path, extension);
    return true;
}

bool compareextension(const char* path, const char* extension)
{
    if (!path || !extension)
        return false;
    return endsWithExtension(path, extension);
}

bool hasExtension(const char* path, const char* extension)
{
    // An empty extension has to be refused here, because endsWithExtension would accept it for any
    // path.
    if (!path || std::strlen(path) < 2 || (extension && !*extension))
        return false;
    std::size_t first = 0;
    if (!elementHasDot(path, first))
        return false;
    return !extension || endsWithExtension(path, extension);
}

int oneDirUp(char* path)
{
    if (!path)
        return 0;
    // "/a/b" becomes "/a" and returns 2, while "/a" stays as it is and returns 0. A trailing
    // separator counts as the last one, so "/a/b/" only loses its slash.
    const std::size_t separator = lastSeparator(path, 1);
    if (separator == std::string::npos)
        return 0;
    path[separator] = 0;
    return static_cast<int>(separator);
}

void getfilename(char* path)
{
    if (!path)
        return;
    std::string name = getFileNameWithExtension(path);
    // The search starts at index 1 so that a leading dot stays part of the name: ".set.x" becomes
    // ".set".
    const std::size_t dot = name.size() > 1 ? name.find('.', 1) : std::string::npos;
    if (dot != std::string::npos)
        name.resize(dot);
    assign(path, name);
}

void getextension(char* path)
{
    if (!path)
        return;
    std::string extension = getFileExtension(path);
    if (extension.empty())
        return;
    // Fifteen characters and the terminator fill 16 bytes. The extension is the tail of the path
    // itself, so writing it back needs no extra room.
    if (extension.size() > 15)
        extension.resize(15);
    assign(path, extension);
}

int getpathfromfilepath(char* path)
{
    if (!path)
        return 0;
    const std::size_t separator = lastSeparator(path, 1);
    if (separator == std::string::npos) {
        path[0] = 0;
        return 0;
    }
    // The separator stays in the text: "/a/b" becomes "/a/" and returns 2, one less than the new
    // length.
    path[separator + 1] = 0;
    return static_cast<int>(separator);
}

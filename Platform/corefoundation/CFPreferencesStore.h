#pragma once
// CFPreferencesStore: the per-user preferences store. One file per domain in the user's
// configuration folder ($XDG_CONFIG_HOME, else $HOME/.config), holding typed values (text,
// integer, byte block) under text keys. Every write replaces the file atomically, so the
// store is always whole on disk; writes from several threads and instances follow one
// another and the last write wins. A file that cannot be parsed reads as empty and is kept
// beside the new one (".corrupt") at the next write.

#include <string>
#include <vector>

class CFPreferencesStore
{
public:
    enum class Kind
    {
        Text,
        Integer,
        Bytes
    };

    struct Value
    {
        Kind kind = Kind::Text;
        std::string text;
        long long integer = 0;
        std::vector<unsigned char> bytes;

        static Value ofText(std::string text);
        static Value ofInteger(long long integer);
        static Value ofBytes(const unsigned char* data, std::size_t length);
        bool operator==(const Value& other) const = default;
    };

    // Stores the value under key and writes the domain's file at once; false when the domain
    // is unusable or the file could not be written (the previous file then stays).
    static bool setAppValue(const char* key, const Value& value, const char* domain);
    // Stores every value under its key with one write of the domain's file, so that the file
    // holds all of them or none: keys already there keep their place, new ones follow in the
    // order given.
    static bool setAppValues(const std::vector<std::pair<std::string, Value>>& values, const char* domain);
    // Copies the value of key; false when the key (or a usable domain) is absent.
    static bool copyAppValue(const char* key, const char* domain, Value& value);

    // The folder holding the domain files; empty when no home folder is known, or HOME names
    // one from wherever the program was started (a relative path).
    static std::string folder();
    // Why folder() is empty, a text that lasts.
    static const char* noFolderReason();
    // The file of a domain; empty for a domain that cannot name a file (empty, longer than
    // 255 bytes, starting with ".", or holding "/").
    static std::string fileForDomain(const char* domain);

    // The file format, exposed for tests: a header line, then one line per key with the
    // escaped key, a kind letter and the escaped value, separated by tabs.
    static std::string format(const std::vector<std::pair<std::string, Value>>& entries);
    // False (entries cleared) for text that is not a whole store file.
    static bool parse(const std::string& contents, std::vector<std::pair<std::string, Value>>& entries);
};

#include "corefoundation/CFPreferencesStore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFFolderOwner.h"
#include "corefoundation/CFHomeDirectory.h"

namespace {

const char kHeaderLine[] = "CFPreferencesStore 1";
const char kHexDigits[] = "0123456789abcdef";

// One lock for every domain: a read-modify-write of a file is never interleaved with another.
std::mutex& storeMutex()
{
    static std::mutex mutex;
    return mutex;
}

void appendEscaped(std::string& out, const std::string& text)
{
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescape(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i >= field.size())
            return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            if (i + 2 >= field.size())
                return false;
            const int high = hexValue(field[i + 1]);
            const int low = hexValue(field[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool parseInteger(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && end != text.c_str();
}

bool parseHex(const std::string& text, std::vector<unsigned char>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

bool readFile(const std::string& path, std::string& contents, bool& exists)
{
    contents.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    exists = file != nullptr;
    if (!file)
        return errno == ENOENT;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        contents.append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

using Entries = std::vector<std::pair<std::string, CFPreferencesStore::Value>>;

// The last domain file parsed, by its bytes. Reading the options asks for dozens of keys one
// by one, each reading the whole file; parsing it again every time was most of a short
// program's start. A file whose bytes are the same parses the same.
struct ParsedFile {
    std::string path;
    std::string contents;
    Entries entries;
    bool corrupt = false;
};

ParsedFile& lastParsed()
{
    static ParsedFile parsed;
    return parsed;
}

// Reads the domain file; a missing file is empty. corrupt tells whether an existing file
// could not be read or parsed. Under the store's lock; the entries stay valid until the next
// call.
const Entries& loadEntries(const std::string& path, bool& corrupt)
{
    static const Entries none;
    std::string contents;
    bool exists = false;
    corrupt = false;
    if (!readFile(path, contents, exists)) {
        corrupt = exists;
        return none;
    }
    if (!exists)
        return none;
    ParsedFile& last = lastParsed();
    if (last.path != path || last.contents != contents) {
        last.corrupt = !CFPreferencesStore::parse(contents, last.entries);
        last.path = path;
        last.contents = std::move(contents);
    }
    corrupt = last.corrupt;
    return last.entries;
}

} // namespace

CFPreferencesStore::Value CFPreferencesStore::Value::ofText(std::string text)
{
    Value value;
    value.kind = Kind::Text;
    value.text = std::move(text);
    return value;
}

CFPreferencesStore::Value CFPreferencesStore::Value::ofInteger(long long integer)
{
    Value value;
    value.kind = Kind::Integer;
    value.integer = integer;
    return value;
}

CFPreferencesStore::Value CFPreferencesStore::Value::ofBytes(const unsigned char* data, std::size_t length)
{
    Value value;
    value.kind = Kind::Bytes;
    if (data && length > 0)
        value.bytes.assign(data, data + length);
    return value;
}

namespace {

// Makes folder where it is missing, with the folders above it, and tells whether a file may be
// made in it: nothing is made in a folder another user owns where the effective user may write
// there all the same (root, or a folder open to all). Root run with another user's HOME (sudo
// -E, su without -) would otherwise leave them a ~/.config of root's, which none of their
// programs could add to. A folder that cannot be made says why (a home the user may not write, a
// read-only disk), not the missing folder the write would meet next.
bool madeInOwnFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        const std::filesystem::path above = folder.parent_path();
        if (above.empty() || above == folder || !madeInOwnFolder(above))
            return false;
        if (::mkdir(folder.c_str(), 0777) != 0 && (errno != EEXIST || !std::filesystem::is_directory(folder, error))) {
            if (errno == EEXIST)
                errno = ENOTDIR;
            CFAtomicFile::noteUnmade(nullptr);
            return false;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        CFAtomicFile::noteUnmade(nullptr);
        return false;
    }
    if (!CFFolderOwner::anotherUsers(folder))
        return true;
    CFAtomicFile::noteUnmade("its folder is another user's");
    return false;
}

}  // namespace

const char* CFPreferencesStore::noFolderReason()
{
    const char* home = std::getenv("HOME");
    return home && *home ? "HOME is a relative path" : "no home folder is known";
}

std::string CFPreferencesStore::folder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    // A relative HOME would put the settings wherever the program was started.
    const std::string home = CFHomeDirectory::path();
    if (home.empty() || home[0] != '/')
        return std::string();
    return home + "/.config";
}

std::string CFPreferencesStore::fileForDomain(const char* domain)
{
    if (!domain || !*domain || domain[0] == '.' || std::strlen(domain) > 255 || std::strchr(domain, '/'))
        return std::string();
    const std::string base = folder();
    if (base.empty())
        return std::string();
    return base + "/" + domain + ".prefs";
}

std::string CFPreferencesStore::format(const Entries& entries)
{
    std::string out = kHeaderLine;
    out += '\n';
    for (const auto& [key, value] : entries) {
        appendEscaped(out, key);
        out += '\t';
        switch (value.kind) {
        case Kind::Text:
            out += "s\t";
            appendEscaped(out, value.text);
            break;
        case Kind::Integer:
            out += "i\t";
            out += std::to_string(value.integer);
            break;
        case Kind::Bytes:
            out += "b\t";
            for (unsigned char byte : value.bytes) {
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 15];
            }
            break;
        }
        out += '\n';
    }
    return out;
}

bool CFPreferencesStore::parse(const std::string& contents, Entries& entries)
{
    entries.clear();
    std::size_t start = 0;
    bool headerSeen = false;
    while (start < contents.size()) {
        const std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            entries.clear(); // a file cut short
            return false;
        }
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        if (!headerSeen) {
            if (line != kHeaderLine)
                return false;
            headerSeen = true;
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || tab2 != tab1 + 2 || line.find('\t', tab2 + 1) != std::string::npos) {
            entries.clear();
            return false;
        }
        std::pair<std::string, Value> entry;
        const std::string field = line.substr(tab2 + 1);
        bool ok = unescape(line.substr(0, tab1), entry.first);
        switch (line[tab1 + 1]) {
        case 's':
            entry.second.kind = Kind::Text;
            ok = ok && unescape(field, entry.second.text);
            break;
        case 'i':
            entry.second.kind = Kind::Integer;
            ok = ok && parseInteger(field, entry.second.integer);
            break;
        case 'b':
            entry.second.kind = Kind::Bytes;
            ok = ok && parseHex(field, entry.second.bytes);
            break;
        default:
            ok = false;
        }
        if (!ok) {
            entries.clear();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return headerSeen;
}

bool CFPreferencesStore::setAppValue(const char* key, const Value& value, const char* domain)
{
    if (!key)
        return false;
    return setAppValues({{key, value}}, domain);
}

bool CFPreferencesStore::setAppValues(const Entries& values, const char* domain)
{
    const std::string path = fileForDomain(domain);
    if (path.empty()) {
        CFAtomicFile::noteUnmade(folder().empty() ? noFolderReason() : "the settings have no name");
        return false;
    }
    std::lock_guard<std::mutex> lock(storeMutex());
    bool corrupt = false;
    Entries entries = loadEntries(path, corrupt);
    bool changed = corrupt;
    for (const auto& given : values) {
        const std::string& key = given.first;
        const Value& value = given.second;
        auto entry = std::find_if(entries.begin(), entries.end(), [&key](const auto& e) { return e.first == key; });
        if (entry == entries.end()) {
            entries.emplace_back(key, value);
            changed = true;
        } else if (!(entry->second == value)) {
            entry->second = value;
            changed = true;
        }
    }
    // The file already says so: rewriting it would cost a synchronised write for nothing.
    if (!changed)
        return true;
    if (!madeInOwnFolder(std::filesystem::path(path).parent_path()))
        return false;
    // A file that could not be parsed is kept aside rather than overwritten.
    if (corrupt && std::rename(path.c_str(), (path + ".corrupt").c_str()) != 0)
        return false;
    const std::string contents = format(entries);
    return CFAtomicFile::writeWhole(path.c_str(), contents.data(), contents.size());
}

bool CFPreferencesStore::copyAppValue(const char* key, const char* domain, Value& value)
{
    const std::string path = fileForDomain(domain);
    if (!key || path.empty())
        return false;
    std::lock_guard<std::mutex> lock(storeMutex());
    bool corrupt = false;
    const Entries& entries = loadEntries(path, corrupt);
    for (const auto& entry : entries) {
        if (entry.first == key) {
            value = entry.second;
            return true;
        }
    }
    return false;
}

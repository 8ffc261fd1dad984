/*
 * Reads a folder into ListedEntry records, then filters them into names, OTDirHelper records or a
 * count. Listing does not sort, so callers who want an order call one of the sort helpers
 * afterwards. Those use two rules, leading numbers for names and the maker's folders first for
 * folders, and both fall back on upperCaseBefore.
 */
#include "OTLib/base/OTFolderScan.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct ListedEntry
{
    std::string name;
    bool isFolder;
    // Not the opposite of isFolder: a link or a device is neither, so OT_ScanFolder lists it among
    // the files while getNumEntriesInFolder leaves it out.
    bool isRegular;
};

// Lists the folder (with "/" appended) without names starting with ".". False when the
// folder cannot be opened.
bool listFolder(const char* folder, std::string& withSeparator, std::vector<ListedEntry>& entries)
{
    if (!folder || !*folder)
        return false;
    withSeparator = folder;
    if (withSeparator.back() != '/')
        withSeparator += '/';
    DIR* dir = opendir(withSeparator.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir)) {
        // This also drops "." and "..", which would otherwise send a recursive walk round in
        // circles.
        if (entry->d_name[0] == '.')
            continue;
        ListedEntry listed{entry->d_name, entry->d_type == DT_DIR, entry->d_type == DT_REG};
        // Some file systems do not report the type in the directory entry. lstat looks at a link
        // itself rather than its target, in line with DT_DIR above. If it fails, both flags stay
        // false and the entry is still listed.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (lstat((withSeparator + entry->d_name).c_str(), &info) == 0) {
                listed.isFolder = S_ISDIR(info.st_mode);
                listed.isRegular = S_ISREG(info.st_mode);
            }
        }
        entries.push_back(std::move(listed));
    }
    closedir(dir);
    return true;
}

bool wanted(const ListedEntry& entry, OTFolderTypes kind)
{
    if (kind == kOTFolderTypeFiles)
        return !entry.isFolder;
    if (kind == kOTFolderTypeFolders)
        return entry.isFolder;
    return true;
}

char upper(char c)
{
    // Bytes outside a to z, including those of multi-byte UTF-8 characters, pass through
    // unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Character by character in upper case; at the first difference the smaller character comes
// first, and a prefix comes before the longer text.
bool upperCaseBefore(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned, so bytes from 128 up sort after ASCII whether or not plain char is
        // signed.
        const unsigned char ca = static_cast<unsigned char>(upper(a[i]));
        const unsigned char cb = static_cast<unsigned char>(upper(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // "Pad" comes before "Pad 2". "Pad" and "PAD" come before each other in neither direction, so
    // they count as equal when sorting.
    return a.size() < b.size();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading number (saturating at INT_MAX) and where the rest begins.
int leadingNumber(const std::string& text, std::size_t& rest)
{
    long long value = 0;
    rest = 0;
    while (rest < text.size() && isDigit(text[rest])) {
        // Capping at every digit keeps value small enough that the next multiplication by 10 fits
        // in a long long. The loop still runs past all the digits, so rest is right for very long
        // numbers too.
        value = std::min<long long>(value * 10 + (text[rest] - '0'), INT_MAX);
        ++rest;
    }
    return static_cast<int>(value);
}

bool isMakerFolder(const std::string& name)
{
    // The search is case-sensitive, accepts the text at any position and includes its trailing
    // space.
    return name.find("Orvik ") != std::string::npos;
}

} // namespace

void OT_ScanFolder(const char* folder, std::vector<std::string>& names, OTFolderTypes kind)
{
    std::vector<OTDirHelper> records;
    OT_ScanFolder(folder, records, kind);
    // The records are local and dropped afterwards, so their names can be moved out instead of
    // copied.
    for (OTDirHelper& record : records)
        names.push_back(std::move(record.name));
}

void OT_ScanFolder(const char* folder, std::vector<OTDirHelper>& records, OTFolderTypes kind)
{
    std::string base;
    std::vector<ListedEntry> entries;
    if (!listFolder(folder, base, entries))
        return;
    for (const ListedEntry& entry : entries) {
        if (wanted(entry, kind))
            records.push_back(OTDirHelper{base, entry.name, entry.isFolder, false});
    }
}

int getNumEntriesInFolder(const char* folder, bool withFolders)
{
    std::string base;
    std::vector<ListedEntry> entries;
    if (!listFolder(folder, base, entries))
        return 0;
    int count = 0;
    for (const ListedEntry& entry : entries) {
        if (entry.isRegular || (withFolders && entry.isFolder))
            ++count;
    }
    return count;
}

bool OT_basenameCompareUp(const std::string& a, const std::string& b)
{
    // "2 Pad" comes before "10 Bass" because 2 is less than 10, although the character "1" is
    // below "2". For "007 A" and "7 B" the numbers are equal, so " A" and " B" decide. A name
    // without a leading digit is placed by its first character, which lies on the same side of all
    // ten digits, so the order stays consistent as std::sort requires.
    if (!a.empty() && !b.empty() && isDigit(a[0]) && isDigit(b[0])) {
        std::size_t restA = 0;
        std::size_t restB = 0;
        const int numberA = leadingNumber(a, restA);
        const int numberB = leadingNumber(b, restB);
        if (numberA != numberB)
            return numberA < numberB;
        return upperCaseBefore(a.substr(restA), b.substr(restB));
    }
    return upperCaseBefore(a, b);
}

bool OT_FolderCompareUpString(const std::string& a, const std::string& b)
{
    const bool makerA = isMakerFolder(a);
    const bool makerB = isMakerFolder(b);
    // The mark decides only when exactly one of the two names has it.
    if (makerA != makerB)
        return makerA;
    return upperCaseBefore(a, b);
}

bool OT_FolderCompareUp(const OTDirHelper& a, const OTDirHelper& b)
{
    return OT_FolderCompareUpString(a.name, b.name);
}

void sortCaseInsensitive(char** texts, unsigned long count)
{
    if (!texts || count < 2)
        return;
    // Only the pointers are reordered. A null entry is compared as an empty text and so moves to
    // the front; building a std::string from null would be undefined.
    std::sort(texts, texts + count, [](const char* a, const char* b) {
        return OT_basenameCompareUp(a ? a : "", b ? b : "");
    });
}

void sortCaseInsensitive(std::vector<std::string>& texts)
{
    // std::sort is not stable, so names that differ only in case may end up in either order.
    std::sort(texts.begin(), texts.end(), OT_basenameCompareUp);
}

void sortCaseInsensitiveFolders(std::vector<OTDirHelper>& records)
{
    // Whole records move, but only their names are compared, so entries from different folders end
    // up mixed.
    std::sort(records.begin(), records.end(), OT_FolderCompareUp);
}

void sortCaseInsensitiveFoldersString(std::vector<std::string>& texts)
{
    std::sort(texts.begin(), texts.end(), OT_FolderCompareUpString);
}

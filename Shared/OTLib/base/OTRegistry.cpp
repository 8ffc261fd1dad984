/*
 * Reads and writes typed preference values through one set of helpers, which the class methods and
 * the free functions share. An OTRegistry object fixes its domain when constructed, while the free
 * functions work out the application's domain on each call. Reads check the stored kind and size
 * before touching the caller's output, so a failed read leaves it unchanged. The recent-list
 * functions build numbered keys on top of the text helpers, with the newest entry under number 0.
 */
#include "OTLib/base/OTRegistry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "OTLib/base/OTLib.h"
#include "corefoundation/CFPreferencesStore.h"

namespace {

using Value = CFPreferencesStore::Value;
using Kind = CFPreferencesStore::Kind;

bool readText(const std::string& domain, const char* key, char* out)
{
    Value value;
    if (!out || !CFPreferencesStore::copyAppValue(key, domain.c_str(), value) || value.kind != Kind::Text)
        return false;
    // The terminator needs a byte too, so 511 characters fit and 512 are refused rather than cut.
    if (value.text.size() >= static_cast<std::size_t>(OTRegistry::kTextCapacity))
        return false;
    std::memcpy(out, value.text.c_str(), value.text.size() + 1);
    return true;
}

bool writeText(const std::string& domain, const char* key, const char* text)
{
    if (!text)
        return false;
    return CFPreferencesStore::setAppValue(key, Value::ofText(text), domain.c_str());
}

// A number, or a text that is a whole decimal integer (blanks around it allowed).
bool readInteger(const std::string& domain, const char* key, int* out)
{
    Value value;
    if (!out || !CFPreferencesStore::copyAppValue(key, domain.c_str(), value))
        return false;
    long long number = 0;
    if (value.kind == Kind::Integer) {
        number = value.integer;
    } else if (value.kind == Kind::Text) {
        const char* text = value.text.c_str();
        char* end = nullptr;
        // strtoll sets errno only on failure, so an old value must be cleared first to detect
        // overflow.
        errno = 0;
        number = std::strtoll(text, &end, 10);
        if (errno != 0 || end == text)
            return false;
        // strtoll skips leading blanks itself; trailing ones are passed here, so " 42 " gives 42
        // while "42x" fails.
        while (*end == ' ' || *end == '\t')
            ++end;
        if (*end != 0)
            return false;
    } else {
        return false;
    }
    // Guards the narrowing below: 3000000000 fits a long long but not an int, and is refused.
    if (number < INT_MIN || number > INT_MAX)
        return false;
    *out = static_cast<int>(number);
    return true;
}

// Stored as text, so 42 can be read back both as an integer and as the text "42".
bool writeInteger(const std::string& domain, const char* key, int number)
{
    return CFPreferencesStore::setAppValue(key, Value::ofText(std::to_string(number)), domain.c_str());
}

bool writeBytes(const std::string& domain, const char* key, const unsigned char* data, unsigned int length)
{
    if (!data && length > 0)
        return false;
    return CFPreferencesStore::setAppValue(key, Value::ofBytes(data, length), domain.c_str());
}

std::string numberedKey(const char* prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

} // namespace

std::string OTRegistry::domainFor(const char* applicationName)
{
    if (!applicationName)
        return std::string();
    return std::string(kDomainPrefix) + applicationName;
}

std::string OTRegistry::applicationDomain()
{
    return domainFor(OTLIB::getApplicationName());
}

OTRegistry::OTRegistry(const char* applicationName, const char*) : domain(domainFor(applicationName))
{
}

bool OTRegistry::getkeyvalue(const char* key, char* out)
{
    return readText(domain, key, out);
}

bool OTRegistry::getkeyvalue(const char* key, int* out)
{
    return readInteger(domain, key, out);
}

bool OTRegistry::getkeyvalue(const char* key, unsigned char** data, unsigned int* length)
{
    Value value;
    if (!data || !length || !CFPreferencesStore::copyAppValue(key, domain.c_str(), value) || value.kind != Kind::Bytes)
        return false;
    if (value.bytes.size() > UINT_MAX)
        return false;
    *length = static_cast<unsigned int>(value.bytes.size());
    // An empty value succeeds without setting *data, so the caller must look at the length before
    // using or deleting the pointer.
    if (*length > 0) {
        *data = new unsigned char[*length];
        std::memcpy(*data, value.bytes.data(), *length);
    }
    return true;
}

bool OTRegistry::setkeyvalue(const char* key, const char* text)
{
    return writeText(domain, key, text);
}

bool OTRegistry::setkeyvalue(const char* key, int value)
{
    return writeInteger(domain, key, value);
}

bool OTRegistry::setkeyvalue(const char* key, const unsigned char* data, unsigned int length)
{
    return writeBytes(domain, key, data, length);
}

bool OTRegistry::setkeyvalues(const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::vector<std::pair<std::string, Value>> values;
    for (const auto& [key, text] : texts)
        values.emplace_back(key, Value::ofText(text));
    return CFPreferencesStore::setAppValues(values, domain.c_str());
}

bool OTRegistry::haskey(const char* key)
{
    Value value;
    return key && CFPreferencesStore::copyAppValue(key, domain.c_str(), value);
}

// The domain is used exactly as given, without kDomainPrefix; the null test must come before the
// conversion to std::string.
bool OTRegistry::getkeyvalue(const char* domainName, const char* key, char* out)
{
    return domainName && readText(domainName, key, out);
}

bool OTRegistry::setkeyvalue(const char* domainName, const char* key, const char* text)
{
    return domainName && writeText(domainName, key, text);
}

bool getkeyvalue(const char* key, char* out)
{
    return readText(OTRegistry::applicationDomain(), key, out);
}

bool setkeyvalue(const char* key, const char* text)
{
    return writeText(OTRegistry::applicationDomain(), key, text);
}

bool getkeyvalue(const char* key, int* out)
{
    return readInteger(OTRegistry::applicationDomain(), key, out);
}

// A result of 0 does not tell a stored 0 from a failed read.
int getkeyvalue(const char* key)
{
    int value = 0;
    return readInteger(OTRegistry::applicationDomain(), key, &value) ? value : 0;
}

bool setkeyvalue(const char* key, int value)
{
    return writeInteger(OTRegistry::applicationDomain(), key, value);
}

bool setkeyvalue(const char* key, const unsigned char* data, unsigned int length)
{
    return writeBytes(OTRegistry::applicationDomain(), key, data, length);
}

bool getOTRecentList(const char* prefix, std::vector<std::string>* list, int count)
{
    if (!prefix || !list)
        return true;
    const std::string domain = OTRegistry::applicationDomain();
    char text[OTRegistry::kTextCapacity];
    for (int i = 0; i < count; ++i) {
        // Gaps are skipped: with count 3 and number 1 absent, the values of 0 and 2 are appended,
        // so list positions need not match key numbers.
        if (readText(domain, numberedKey(prefix, i).c_str(), text))
            list->push_back(text);
    }
    return true;
}

void setRecentEntry(const char* prefix, char* entry, int last)
{
    if (!prefix || !entry)
        return;
    const std::string domain = OTRegistry::applicationDomain();
    char text[OTRegistry::kTextCapacity];
    if (last >= 0) {
        // When the entry is not listed, the shift starts at the last slot, whose value is lost: A
        // B C with D becomes D A B.
        int found = last;
        for (int i = last; i >= 0; --i) {
            if (readText(domain, numberedKey(prefix, i).c_str(), text) && std::strcmp(text, entry) == 0) {
                found = i;
                break;
            }
        }
        // Runs from high to low so that each value is copied before its slot is overwritten. With
        // A B C D and entry C, found is 2: B moves to 2, A to 1, C goes to 0 and D stays.
        for (int j = found; j >= 1; --j) {
            if (readText(domain, numberedKey(prefix, j - 1).c_str(), text))
                writeText(domain, numberedKey(prefix, j).c_str(), text);
        }
    }
    writeText(domain, numberedKey(prefix, 0).c_str(), entry);
}

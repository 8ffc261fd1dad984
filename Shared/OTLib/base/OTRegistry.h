#pragma once
// OTRegistry and the key-value functions: options, folders and remembered paths in the
// user's preferences store. A domain is the maker's reverse-domain identifier followed by
// the application name; the free functions use the domain of the current application name.
// Text values are read into caller buffers of 512 bytes (511 characters and a terminator).

#include <string>
#include <utility>
#include <vector>

class OTRegistry
{
public:
    static constexpr const char* kDomainPrefix = "com.orviktone.";
    static constexpr int kTextCapacity = 512;

    // The domain of an application name; empty for a null name.
    static std::string domainFor(const char* applicationName);
    // The domain of the current application name.
    static std::string applicationDomain();

    // Binds the store to the domain of applicationName; the second text is not used.
    OTRegistry(const char* applicationName, const char* unused);

    // The text of key into out (512 bytes); false when absent or 512 bytes or longer.
    bool getkeyvalue(const char* key, char* out);
    // The integer of key (a number or a decimal text); false, out untouched, otherwise.
    bool getkeyvalue(const char* key, int* out);
    // The bytes of key: length = their count and, when above 0, data = a new array (array
    // delete); false, both untouched, when absent.
    bool getkeyvalue(const char* key, unsigned char** data, unsigned int* length);
    // Stores and synchronises at once; false when the store could not be written.
    bool setkeyvalue(const char* key, const char* text);
    bool setkeyvalue(const char* key, int value); // as its decimal text
    bool setkeyvalue(const char* key, const unsigned char* data, unsigned int length);
    // Stores every text under its key with one synchronised write: all of them or none.
    bool setkeyvalues(const std::vector<std::pair<std::string, std::string>>& texts);
    // Whether key holds a value of any kind.
    bool haskey(const char* key);

    // Text values in an explicitly given domain.
    static bool getkeyvalue(const char* domain, const char* key, char* out);
    static bool setkeyvalue(const char* domain, const char* key, const char* text);

private:
    std::string domain;
};

// The application's domain.
bool getkeyvalue(const char* key, char* out);
bool setkeyvalue(const char* key, const char* text);
bool getkeyvalue(const char* key, int* out);
// The integer of key, 0 when absent or not an integer.
int getkeyvalue(const char* key);
bool setkeyvalue(const char* key, int value);
bool setkeyvalue(const char* key, const unsigned char* data, unsigned int length);

// Recent entries under the keys prefix0, prefix1, ...: appends the values of the first
// count keys that exist (the list is not cleared); always true.
bool getOTRecentList(const char* prefix, std::vector<std::string>* list, int count);
// Puts entry at the front of the list prefix0 .. prefix<last>: an entry already listed moves
// to the front, a new one pushes the others back and the one under prefix<last> falls off.
void setRecentEntry(const char* prefix, char* entry, int last);

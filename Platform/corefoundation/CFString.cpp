/*
 * Keeps strings as reference-counted byte buffers and holds one process-wide bundle whose
 * identifier is such a string. A string's bytes are checked against an encoding when it is created
 * and again when its C pointer is asked for, so a string made under one encoding may be refused
 * under another. The bytes do not change after creation; just the count does, atomically. The
 * bundle's mutex guards the identifier pointer alone.
 */
#include "corefoundation/CFString.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

struct __CFString
{
    // Mutable because CFRetain and CFRelease count through pointers to const; the initial 1 is the
    // creator's own reference.
    mutable std::atomic<int> references{1};
    std::string bytes;
};

struct __CFBundle
{
    std::mutex lock;
    CFStringRef identifier = nullptr;
};

namespace {

bool isAscii(const std::string& bytes)
{
    for (unsigned char c : bytes)
        if (c > 127)
            return false;
    return true;
}

bool isUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // The sequence must end inside the string: for the two bytes E2 82, follow is 2 and 0 + 2
        // >= 2, so the cut-off character is refused before the loop below reads past the end.
        if (i + follow >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

bool holds(const std::string& bytes, CFStringEncoding encoding)
{
    switch (encoding) {
    case kCFStringEncodingASCII:
        return isAscii(bytes);
    case kCFStringEncodingUTF8:
        return isUtf8(bytes);
    default:
        return true;  // a one-byte encoding holds every byte
    }
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

__CFBundle& mainBundle()
{
    static __CFBundle bundle;
    return bundle;
}

}  // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (!text)
        return nullptr;
    std::string bytes(text);
    if (!holds(bytes, encoding))
        return nullptr;
    __CFString* string = new (std::nothrow) __CFString;
    // Swapping hands over the checked bytes without a second copy; a failed allocation falls
    // through and returns null.
    if (string)
        string->bytes.swap(bytes);
    return string;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding)
{
    if (!string || !holds(string->bytes, encoding))
        return nullptr;
    return string->bytes.c_str();
}

CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFOptionFlags options)
{
    if (!string || !toFind || toFind->bytes.empty() || toFind->bytes.size() > string->bytes.size())
        return {kCFNotFound, 0};
    const std::string& s = string->bytes;
    const std::string& f = toFind->bytes;
    const bool anyCase = (options & kCFCompareCaseInsensitive) != 0;
    // Positions count bytes, not characters: "lo" in "Hello" matches at 3 and gives {3, 2}. Adding
    // on the left avoids an unsigned subtraction.
    for (std::size_t at = 0; at + f.size() <= s.size(); ++at) {
        std::size_t k = 0;
        while (k < f.size() && (anyCase ? lower(s[at + k]) == lower(f[k]) : s[at + k] == f[k]))
            ++k;
        if (k == f.size())
            return {static_cast<CFIndex>(at), static_cast<CFIndex>(f.size())};
    }
    return {kCFNotFound, 0};
}

CFStringEncoding CFStringGetSystemEncoding()
{
    return kCFStringEncodingUTF8;
}

CFTypeRef CFRetain(CFTypeRef object)
{
    // The object is taken to be a string without a check; a bundle has no count and must not be
    // passed.
    if (object)
        static_cast<const __CFString*>(object)->references.fetch_add(1);
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (!object)
        return;
    const __CFString* string = static_cast<const __CFString*>(object);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (string->references.fetch_sub(1) == 1)
        delete string;
}

CFBundleRef CFBundleGetMainBundle()
{
    return &mainBundle();
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    if (!bundle)
        return nullptr;
    std::lock_guard<std::mutex> guard(bundle->lock);
    return bundle->identifier;
}

void CFBundleSetMainBundleIdentifier(const char* identifier)
{
    __CFBundle& bundle = mainBundle();
    // Bytes that are not UTF-8 give null here, which clears the identifier just as a null argument
    // does.
    CFStringRef replacement = identifier ? CFStringCreateWithCString(nullptr, identifier, kCFStringEncodingUTF8) : nullptr;
    CFStringRef old = nullptr;
    {
        std::lock_guard<std::mutex> guard(bundle.lock);
        old = bundle.identifier;
        bundle.identifier = replacement;
    }
    // The bundle's reference is dropped after the swap and outside the lock; on the first call old
    // is null, which CFRelease ignores.
    CFRelease(old);
}

#pragma once
// A small stand-in for CoreFoundation's strings and the main bundle's identifier: reference-
// counted byte strings with their encodings, searching and C-string access. The main bundle's
// identifier is whatever the hosting program (or a test) sets; without one there is none.

#include <cstdint>

#include "CFBase.h"

typedef struct __CFBundle* CFBundleRef;
typedef std::uint32_t CFStringEncoding;

struct CFRange
{
    CFIndex location;
    CFIndex length;
};

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
};

constexpr CFIndex kCFNotFound = -1;

// The text as a new string (one reference, released with CFRelease); null for a null text, or
// for bytes the encoding cannot hold (ASCII: above 127; UTF-8: not well-formed).
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// The string's bytes when they are valid in the encoding; null otherwise (the caller then has
// no plain text to read).
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// The first place of toFind in string (ASCII letters compared without case with
// kCFCompareCaseInsensitive); {kCFNotFound, 0} when it is not there.
CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFOptionFlags options);
// UTF-8 on this system.
CFStringEncoding CFStringGetSystemEncoding();
// Takes one reference; the string is freed with its last. Null is ignored.
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);

// The main bundle; its identifier, null while none is set (owned by the bundle: not released).
CFBundleRef CFBundleGetMainBundle();
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Sets (or, with null, clears) the main bundle's identifier. Not a CoreFoundation call: the
// hosting program and tests say here which host the program runs in, before anything reads it
// (an identifier handed out earlier is released).
void CFBundleSetMainBundleIdentifier(const char* identifier);

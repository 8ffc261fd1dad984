#pragma once
// The basic types shared by the CoreFoundation stand-ins, declared once so that any of their
// headers can be included together.

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;

// The only allocator there is: every object is made with the program's own heap.
extern const CFAllocatorRef kCFAllocatorDefault;

#pragma once
// OTStreamableFile: the file behind a stream chunk. Opens for reading, for writing in place,
// or for replacing a file safely: a replacement is written beside the target and takes its
// place only when every write and the close succeeded.

#include <cstdio>

#include "corefoundation/CFAtomicFile.h"

class OTStreamableFile
{
public:
    OTStreamableFile() = default;
    OTStreamableFile(const OTStreamableFile&) = delete;
    OTStreamableFile& operator=(const OTStreamableFile&) = delete;
    // Closes the file (a replacement is put in place when nothing failed).
    virtual ~OTStreamableFile();

    // Each closes the file held first; null paths and paths shorter than 2 characters fail.
    bool openForRead(const char* path);
    bool openForWrite(const char* path);   // create or truncate ("w+b")
    bool openForReplace(const char* path); // a new file that replaces path at close

    // n bytes; true when all n were read or written.
    bool read(void* data, int n);
    bool write(const void* data, int n);
    void rewind();
    // The current offset in bytes (after writing: the bytes written so far).
    long getSize();
    // Bytes from the current offset to the end of the file.
    long remaining();
    // Closes and forgets the file; false when a write or the close failed (a replacement then
    // leaves the previous file as it was).
    bool close();

    bool isOpen() const { return file != nullptr; }
    // Records a write that could not be made (errno its reason), so that close reports failure.
    void markFailed();
    // Records a value that cannot be put into the file at all (no system call failed): close
    // reports failure, and a replacement's reason says so.
    void markUnmade();

    FILE* file = nullptr;

private:
    bool openWithMode(const char* path, const char* mode);

    CFAtomicFile replacement;
    bool writeFailed = false;
};

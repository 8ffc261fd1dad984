#pragma once
// CFAtomicFile: writes a file the way the desktop's atomic writes do: into a temporary file
// beside the target, which replaces the target only once every byte and the close succeeded.
// A failed or abandoned write leaves the previous file untouched.

#include <cstdio>
#include <string>

class CFAtomicFile
{
public:
    CFAtomicFile() = default;
    CFAtomicFile(const CFAtomicFile&) = delete;
    CFAtomicFile& operator=(const CFAtomicFile&) = delete;
    // Abandons a write that was not committed.
    ~CFAtomicFile();

    // Creates the temporary file for the target path (readable and writable); false when it
    // cannot be created. A write in progress is abandoned first.
    bool open(const char* targetPath);
    bool isOpen() const { return stream != nullptr; }
    // The temporary file's stream while open.
    FILE* file() const { return stream; }

    // Flushes, syncs and closes the temporary file and renames it onto the target; false
    // (and the temporary file removed) when any of it failed or markFailed was called.
    bool commit();
    // Closes and removes the temporary file.
    void abandon();
    // Records a failed write so that commit refuses to replace the target.
    void markFailed() { failed = true; }

    // Writes size bytes to path in one go; false when anything failed (path unchanged).
    static bool writeWhole(const char* path, const void* data, std::size_t size);

private:
    FILE* stream = nullptr;
    std::string target;
    std::string temporary;
    bool failed = false;
};

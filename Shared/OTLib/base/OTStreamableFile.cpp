/*
 * Keeps one C stream, opened directly or through a CFAtomicFile, and remembers in writeFailed
 * whether a write went wrong. Single writes may go unchecked because close reports the failure.
 * close also chooses how the stream ends: by commit for a replacement, by fclose otherwise.
 */
#include "OTLib/base/OTStreamableFile.h"

#include <cstring>

namespace {

bool usableStreamPath(const char* path)
{
    return path && std::strlen(path) >= 2;
}

} // namespace

OTStreamableFile::~OTStreamableFile()
{
    // The result of close is dropped here, so a writer that needs it must call close earlier.
    close();
}

bool OTStreamableFile::openWithMode(const char* path, const char* mode)
{
    close();
    if (!usableStreamPath(path))
        return false;
    file = std::fopen(path, mode);
    return file != nullptr;
}

bool OTStreamableFile::openForRead(const char* path)
{
    return openWithMode(path, "rb");
}

bool OTStreamableFile::openForWrite(const char* path)
{
    return openWithMode(path, "w+b");
}

bool OTStreamableFile::openForReplace(const char* path)
{
    close();
    if (!usableStreamPath(path) || !replacement.open(path))
        return false;
    // The stream belongs to replacement and file is only a second pointer to it, which is why
    // close must not call fclose on it.
    file = replacement.file();
    return true;
}

bool OTStreamableFile::read(void* data, int n)
{
    if (!file || n < 0 || (n > 0 && !data))
        return false;
    return std::fread(data, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n);
}

bool OTStreamableFile::write(const void* data, int n)
{
    bool ok = file && n >= 0 && (n == 0 || data);
    ok = ok && std::fwrite(data, 1, static_cast<std::size_t>(n), file) == static_cast<std::size_t>(n);
    if (!ok)
        markFailed();
    return ok;
}

void OTStreamableFile::markFailed()
{
    writeFailed = true;
    // A replacement keeps the reason for its commit.
    if (replacement.isOpen())
        replacement.markFailed();
}

void OTStreamableFile::markUnmade()
{
    writeFailed = true;
    if (replacement.isOpen())
        replacement.markUnmade("part of it cannot be stored in its file's format");
}

void OTStreamableFile::rewind()
{
    // fseek is used because std::rewind reports no error.
    if (file && std::fseek(file, 0, SEEK_SET) != 0)
        markFailed();
}

long OTStreamableFile::getSize()
{
    return file ? std::ftell(file) : 0;
}

long OTStreamableFile::remaining()
{
    if (!file)
        return 0;
    // The offset is saved and set again below, so the caller's next read goes on where it was.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? end - here : 0;
}

bool OTStreamableFile::close()
{
    if (!file)
        return true;
    bool ok = !writeFailed;
    if (replacement.isOpen()) {
        if (!ok)
            replacement.markFailed();
        ok = replacement.commit();
    } else {
        ok = (std::fclose(file) == 0) && ok;
    }
    file = nullptr;
    // Cleared so that the next file opened does not inherit this one's failure.
    writeFailed = false;
    return ok;
}

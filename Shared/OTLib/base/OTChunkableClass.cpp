/*
 * Saves and loads storable objects by pairing their read and write methods with a chunk. Saving
 * runs the object's write twice, once to measure and once to fill, and the path version then hands
 * the finished words to an atomic file write. Loading reads the header before the object, and the
 * path versions name the object after the file once the data is in place.
 */
#include "OTLib/base/OTChunkableClass.h"

#include <cerrno>
#include <string>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "corefoundation/CFAtomicFile.h"

// The write method must produce the same number of words in both passes; more sets the overrun
// flag and the save returns false.
bool saveClass(OTChunkableClass* object, OTChunk& chunk)
{
    if (!object)
        return false;
    chunk.position = 0;
    chunk.measureOnly = true;
    chunk.writeHeader(OTChunk::kTypePlain);
    object->write(chunk);
    const unsigned int total = chunk.position;
    chunk.measureOnly = false;
    if (!chunk.allocateBuffer(total))
        return false;
    chunk.clearOverrun();
    // The position still holds the measured total, which writeHeader stores as the size before
    // going back to word 0. Resetting it earlier would record a wrong size.
    chunk.writeHeader(OTChunk::kTypePlain);
    object->write(chunk);
    return !chunk.hasOverrun();
}

bool loadClass(OTChunkableClass* object, OTChunk& chunk)
{
    if (!object || (!chunk.getBuffer() && chunk.kind == OTChunk::kStorageMemory))
        return false;
    // The object decides for itself what to make of a foreign header.
    chunk.readHeader(false);
    return object->read(chunk, false) == 1;
}

bool saveClassWithPath(OTChunkableClass* object, const char* path)
{
    if (!object || !path)
        return false;
    OTChunk chunk;
    chunk.version = OTLIB::getPresetVersion();
    if (!saveClass(object, chunk)) {
        OTMSGBOX("saving preset to %s failed: the preset could not be built", path);
        return false;
    }
    const bool written = CFAtomicFile::writeWhole(path, chunk.getBuffer(), static_cast<std::size_t>(chunk.position) * 4);
    // The reason is fetched right after the write, before other calls are made.
    const std::string reason = written ? std::string() : CFAtomicFile::failureReason();
    if (!written && CFAtomicFile::unsynced() == CFUnsynced::no) {
        OTMSGBOX("saving preset to %s failed: %s", path, reason.c_str());
        return false;
    }
    // One that missed only its sync holds the new preset too: it goes by its new name.
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    if (!written)
        OTMSGBOX("the preset %s was %s", path, reason.c_str());
    return true;
}

bool loadClassWithPath(OTChunkableClass* object, const char* path)
{
    if (!object)
        return false;
    OTChunk chunk;
    if (!chunk.LoadFromFile(path, false))
        return false;
    // LoadFromFile has already read the header, so the position stands at the body.
    if (object->read(chunk, false) != 1)
        return false;
    object->setPresetName(getFileNameWithoutExtension(path).c_str());
    return true;
}

std::string regkeyToPath(const char* key)
{
    char text[OTRegistry::kTextCapacity];
    if (getkeyvalue(key, text))
        return text;
    return "error";
}

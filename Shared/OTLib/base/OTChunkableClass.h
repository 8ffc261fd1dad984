#pragma once
// OTChunkableClass: the interface of the library's storable objects, and the functions that
// save and load such an object to and from a memory chunk or a chunk file.

#include <string>

class OTChunk;
class OTMorphChunk;

class OTChunkableClass
{
public:
    virtual ~OTChunkableClass() = default;

    // Reads the object at the chunk's position; with skip set, passes over its data instead.
    // 1 success, 2 bad magic or newer version, 3 bad block or failed child, 4 unsupported
    // element version.
    virtual int read(OTChunk& chunk, bool skip) = 0;
    // Writes the object at the chunk's position.
    virtual void write(OTChunk& chunk) = 0;
    virtual void reset(float value) {}
    virtual void readMorphChunk(OTMorphChunk& morph) {}
    virtual void writeMorphChunk(OTChunk& chunk, OTMorphChunk& morph) {}
    virtual void setPresetName(const char* name) {}
    virtual char* getPresetNamePtr() { return nullptr; }
    virtual char* getPresetFolderPtr() { return nullptr; }
    virtual void prepareWrite() {}

    // The kind of storable object; 0 unless a derived class sets its own.
    int kindNumber = 0;
};

// Builds the object's whole chunk in the (new, empty) chunk: a measuring pass, a zeroed
// buffer of exactly the measured words, then the header and the object again. False when the
// buffer cannot be had or the object writes more the second time than it measured.
bool saveClass(OTChunkableClass* object, OTChunk& chunk);
// Reads the header (an unaccepted type is reported, and reading goes on) and then the object;
// true when the object's read returns 1. False for a memory chunk without data.
bool loadClass(OTChunkableClass* object, OTChunk& chunk);
// Saves the object's chunk as the file at path, replacing it only when the whole file was
// written; on failure shows "saving preset to %s failed" and returns false. On success the
// object takes the file's name without folder and extension as its preset name.
bool saveClassWithPath(OTChunkableClass* object, const char* path);
// Loads the chunk file at path into the object; on success the object takes the file's
// name without folder and extension as its preset name.
bool loadClassWithPath(OTChunkableClass* object, const char* path);

// The text stored under key in the settings store, or "error" when there is none.
std::string regkeyToPath(const char* key);

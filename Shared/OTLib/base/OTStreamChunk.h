#pragma once
// OTStreamChunk: a chunk whose values go straight to a file and come straight from one, so a
// writer never holds the whole chunk in memory. WriteToFile writes the header; finishing (or
// destroying) the chunk patches the size word and puts the file in place. Reads past the end
// of the file give 0 or the empty text and set the overrun flag.

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTStreamableFile.h"

class OTStreamChunk : public OTChunk
{
public:
    OTStreamChunk();
    // Finishes a file being written (see finish).
    ~OTStreamChunk() override;

    // Starts a new chunk file at path with its header (type 26101978 when a preset description
    // follows, else 26101977). The file replaces path only when finished without failure.
    bool WriteToFile(const char* path, bool withDescription);
    // Opens a chunk file and reads its header; true only for the plain type 26101977. Other
    // unaccepted types show "This is no valid %s format" naming the file.
    bool LoadFromFile(const char* path);
    // Patches the size word with the file's length in words, closes the file and, for a file
    // being written, puts it in place. False when a write, the patch or the close failed; the
    // previous file at the path is then left as it was.
    bool finish();

    void addFloat(float value) override;
    float getFloat() override;
    void addInt(int value) override;
    int getInt() override;
    void writeBytes(const void* bytes, unsigned int n) override;
    void readNextBytes(char* bytes, unsigned int n) override;
    void addString(const char* text) override;
    void addBytes(const unsigned char* bytes, unsigned long n) override;
    // A length below 1 leaves the buffer as it was.
    int getStringBounded(char* buffer, std::size_t capacity) override;
    char* getString() override;
    void getString(std::string& text) override;
    using OTChunk::addString;
    using OTChunk::getFloat;
    using OTChunk::getInt;
    using OTChunk::getString;

    // Whole words left in the file after the read position.
    unsigned long long wordsRemaining() override;

    // The next 4 bytes of the file as a word; 0 at the end of the file.
    virtual int readNext4Bytes();

    bool writing = false;
    OTStreamableFile file;

private:
    void writeRaw(const void* bytes, unsigned long long n);
    bool readRaw(void* bytes, unsigned long long n);
    void writeBlock(const void* bytes, unsigned long long length);
    // The padded body of a string whose length word was read; false past the end.
    bool readStringBody(int length, std::string& body);
};

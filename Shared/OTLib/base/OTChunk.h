#pragma once
// OTChunk: reader and writer of the library's chunk format over a buffer of 32-bit words.
// Presets, host state, undo snapshots and library files are all chunks: a five-word header
// (size in words, version, tempo, sample rate, type) followed by an untagged body whose
// order both sides agree on. OTStreamChunk and OTDynamicWriteChunk share this interface.
//
// Every reader is bounded by the words the buffer really holds: a read past the end yields
// 0 or the empty text, moves the position to the end and sets a sticky overrun flag.

#include <cstddef>
#include <string>

#include "OTLib/base/OTBitfield128.h"

struct OTOpenFailure;

class OTChunk
{
public:
    // Header type words.
    static constexpr unsigned int kTypePlain = 26101977;           // 0x018E48D9
    static constexpr unsigned int kTypeWithDescription = 26101978; // 0x018E48DA, a preset description follows the header
    static constexpr unsigned int kTypeAccepted3 = 26453980;       // 0x0193A7DC, read only
    static constexpr unsigned int kTypeAccepted4 = 26453981;       // 0x0193A7DD, read only
    static constexpr unsigned int kTypeEmpty = 26453978;           // 0x0193A7DA, never accepted on reading
    static constexpr unsigned int kHeaderWords = 5;

    // Storage kinds.
    static constexpr int kStorageMemory = 0;
    static constexpr int kStorageStream = 1;
    static constexpr int kStorageDynamic = 3;

    // One of the four types a reader accepts.
    static bool isAcceptedType(unsigned int type);

    // An empty chunk: no buffer, measure-only, ready to count the words an object needs.
    OTChunk();
    // A chunk over wordCount words of data, for reading (add operations leave it untouched
    // while measuring). The chunk owns the data, which must then come from
    // new unsigned int[], unless borrowedData is set.
    OTChunk(void* data, unsigned int wordCount, bool borrowedData = false);
    OTChunk(const OTChunk&) = delete;
    OTChunk& operator=(const OTChunk&) = delete;

    virtual ~OTChunk();

    virtual void addFloat(float value);
    virtual float getFloat();
    virtual void getFloat(float& value);
    // Moves the position back one word (never below 0).
    virtual void stepBack();
    virtual void add128Bit(OTBitfield128 bits);
    virtual OTBitfield128 get128Bit();
    virtual void get128Bit(OTBitfield128& bits);
    virtual void addInt(int value);
    virtual int getInt();
    virtual void getInt(int& value);
    virtual void addVal(int value);
    virtual void addVal(unsigned int value);
    virtual void addVal(float value);
    virtual void getVal(int& value);
    virtual void getVal(unsigned int& value);
    virtual void getVal(float& value);
    // Raw byte runs of a length both sides know: n bytes, the position advances floor(n / 4).
    virtual void writeBytes(const void* bytes, unsigned int n);
    virtual void readNextBytes(char* bytes, unsigned int n);
    virtual int addString(const char* bytes, int n);
    virtual int getString(char* bytes, int n);
    // The n-byte body of a byte block whose length word the caller already read.
    virtual void getBytes(unsigned char* bytes, unsigned int n);
    // Length-prefixed string; a null text is the single word 0.
    virtual void addString(const char* text);
    // Length-prefixed byte block; a null block is the single word 0.
    virtual void addBytes(const unsigned char* bytes, unsigned long n);
    // Length-prefixed string into a caller buffer of capacity bytes (terminator included);
    // a longer text is cut to fit, the position still passes the whole string. Returns the
    // words advanced after the length word, or the length itself when it is below 1.
    virtual int getStringBounded(char* buffer, std::size_t capacity);
    // Length-prefixed string into a new array (array delete); null for the empty text.
    virtual char* getString();
    // Length-prefixed string up to its first zero byte; a length of 0 leaves text as it was.
    virtual void getString(std::string& text);

    // Length-prefixed string into a character array; its size bounds the copy.
    template <std::size_t N>
    int getString(char (&buffer)[N])
    {
        return getStringBounded(buffer, N);
    }

    // Reads the five header words from position 0; true for an accepted type. Shows "This is no
    // valid %s format" for other types unless quiet (tellNoValidFormat with the source).
    bool readHeader(bool quiet);
    // Writes the five header words at position 0 (size = the position on entry) with the
    // given type, or, while measuring, only counts them.
    void writeHeader(unsigned int headerType);
    // Reads a whole chunk file into an owned buffer; true for an accepted header type. The path
    // becomes the source. Files that cannot be read or hold less than a header leave the chunk
    // as it was. A name that holds no regular file (a FIFO, a folder, a device, a socket, a loop
    // of links) is not read, as one that cannot be opened; why, when given, tells which.
    bool LoadFromFile(const char* path, bool quiet, OTOpenFailure* why = nullptr);
    // The notice for words that are no chunk of the program: "This is no valid <program> format",
    // with the file named and what to do when they came from one (path not empty).
    static void tellNoValidFormat(const std::string& path);
    // The notice for a name that holds no file where one was to be loaded ("... was not loaded:
    // it is a FIFO, not a file"), with what to do.
    static void tellNotAFile(const std::string& path, const OTOpenFailure& why);

    // Overrun: set by any read or write that would pass the end of the buffer.
    bool hasOverrun() const { return overrun; }
    // Whole words a reader can still take from the position (0 while measuring). Block readers
    // bound the counts they find by it before they allocate.
    virtual unsigned long long wordsRemaining();
    void clearOverrun() { overrun = false; }

    // The word buffer.
    const unsigned int* getBuffer() const { return words; }
    unsigned int* getBuffer() { return words; }
    unsigned int getBufferWords() const { return wordCount; }
    bool isBorrowed() const { return borrowed; }
    // Replaces the buffer (freeing an owned one); a borrowed buffer is never freed.
    void setBuffer(unsigned int* data, unsigned int count, bool borrowedData);
    // A new owned buffer of count zeroed words; false when it cannot be allocated.
    bool allocateBuffer(unsigned int count);
    // Hands the buffer to the caller (who frees an owned one with array delete) and forgets it.
    unsigned int* takeBuffer();
    // Word access by index within the buffer (0 outside it).
    unsigned int getWord(unsigned int index) const;
    bool setWord(unsigned int index, unsigned int value);

    std::string name;                // owners' label (bank entries keep a file path here)
    std::string source;              // the file the words were read from; empty for words in memory
    unsigned int type = kTypeEmpty;  // header values of the last header read or to be written
    int version = 0;
    float tempo = 120.0f;
    float sampleRate = 44100.0f;
    int kind = kStorageMemory;       // where the words live
    unsigned int position = 0;       // next word to read or write
    unsigned int size = 0;           // word 0 of the last header read
    bool measureOnly = true;         // add operations only advance the position

protected:
    // Room for the next m words of an add; the growable chunk enlarges its buffer here.
    virtual bool makeRoom(unsigned int m);
    // Bounds of a read or write of byteCount bytes at the position; on failure the overrun
    // flag is set and the position moves to the end of the buffer.
    bool fits(unsigned long long byteCount);
    unsigned char* bytesAtPosition();
    void freeBuffer();

    unsigned int* words = nullptr;
    unsigned int wordCount = 0;
    bool borrowed = false;
    bool overrun = false;

private:
    // One word at the position (or, while measuring, only the step).
    void storeWord(const void* word);
    // A length word and length bytes padded to whole words.
    void storeBlock(const void* bytes, unsigned long long length);
    // Copies n bytes from the position and advances; zeroes out and fails past the end.
    bool loadBytes(void* out, unsigned int n, unsigned int advance);
};

/*
 * Moves values between typed calls and a buffer of 32-bit words through one shared position.
 * Writes end in storeWord, storeBlock or writeBytes, reads in loadBytes or a string reader, and
 * fits guards the buffer access of both. While measureOnly is set, writes only advance the
 * position, so the same write code first counts the words and then fills a buffer of that size.
 * Values carry no tags, so reads must follow the order of the writes. LoadFromFile puts a file's
 * words into an owned buffer and passes on to readHeader.
 */
#include "OTLib/base/OTChunk.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegularFile.h"

namespace {

constexpr unsigned long long kWordBytes = 4;

// Rounds up to whole words: 5 bytes give (5 + 3) / 4 = 2. The 64-bit type keeps the + 3 from
// wrapping for 32-bit lengths.
unsigned long long wordsFor(unsigned long long bytes)
{
    return (bytes + 3) / 4;
}

} // namespace

bool OTChunk::isAcceptedType(unsigned int headerType)
{
    return headerType == kTypePlain || headerType == kTypeWithDescription || headerType == kTypeAccepted3 ||
           headerType == kTypeAccepted4;
}

OTChunk::OTChunk() = default;

OTChunk::OTChunk(void* data, unsigned int count, bool borrowedData)
    : words(static_cast<unsigned int*>(data)), wordCount(data ? count : 0), borrowed(borrowedData)
{
}

OTChunk::~OTChunk()
{
    freeBuffer();
}

// Position and overrun flag stay as they are, so a caller that goes on using the chunk must set
// them itself.
void OTChunk::freeBuffer()
{
    if (!borrowed)
        delete[] words;
    words = nullptr;
    wordCount = 0;
    borrowed = false;
}

void OTChunk::setBuffer(unsigned int* data, unsigned int count, bool borrowedData)
{
    // When the same pointer comes in again, only its count and ownership change; freeing it first
    // would leave words pointing at released memory.
    if (data != words)
        freeBuffer();
    words = data;
    wordCount = data ? count : 0;
    borrowed = data ? borrowedData : false;
}

bool OTChunk::allocateBuffer(unsigned int count)
{
    unsigned int* fresh = nullptr;
    if (count > 0) {
        // The new buffer is obtained before the old one is freed, so a failed allocation leaves
        // the chunk unchanged. A count of 0 succeeds with no buffer at all.
        fresh = new (std::nothrow) unsigned int[count]();
        if (!fresh)
            return false;
    }
    freeBuffer();
    words = fresh;
    wordCount = count;
    return true;
}

// Forgetting the pointer keeps the destructor from freeing it. The borrowed flag is cleared as
// well, so a caller that needs to know who owns the data must ask isBorrowed first.
unsigned int* OTChunk::takeBuffer()
{
    unsigned int* data = words;
    words = nullptr;
    wordCount = 0;
    borrowed = false;
    return data;
}

unsigned int OTChunk::getWord(unsigned int index) const
{
    return (words && index < wordCount) ? words[index] : 0;
}

bool OTChunk::setWord(unsigned int index, unsigned int value)
{
    if (!words || index >= wordCount)
        return false;
    words[index] = value;
    return true;
}

// A plain chunk has a fixed size: it agrees to everything here and leaves the refusal to fits,
// which the writers call next.
bool OTChunk::makeRoom(unsigned int)
{
    return true;
}

unsigned long long OTChunk::wordsRemaining()
{
    return (words && position < wordCount) ? wordCount - position : 0;
}

bool OTChunk::fits(unsigned long long byteCount)
{
    // Testing position against wordCount first keeps the unsigned subtraction from wrapping. With
    // 10 words and position 8, 8 bytes pass (2 words needed, 2 left), while 9 bytes need 3 words
    // and fail.
    if (words && position <= wordCount && wordsFor(byteCount) <= wordCount - position)
        return true;
    overrun = true;
    // Moving to the end makes later reads of at least one byte fail too, instead of taking values
    // from the wrong place.
    position = wordCount;
    return false;
}

unsigned char* OTChunk::bytesAtPosition()
{
    return reinterpret_cast<unsigned char*>(words) + static_cast<std::size_t>(position) * kWordBytes;
}

// ---- writing ----

void OTChunk::storeWord(const void* word)
{
    // Measuring comes before the bounds check, because an empty chunk has no buffer and fits would
    // refuse each word.
    if (measureOnly) {
        position += 1;
        return;
    }
    if (!makeRoom(1) || !fits(kWordBytes))
        return;
    std::memcpy(bytesAtPosition(), word, kWordBytes);
    position += 1;
}

void OTChunk::storeBlock(const void* bytes, unsigned long long length)
{
    // One length word plus the padded body: 5 bytes advance 1 + 2 = 3 words. The whole block is
    // checked at once, so one that does not fit leaves no length word behind.
    const unsigned long long advance = 1 + wordsFor(length);
    if (measureOnly) {
        position += static_cast<unsigned int>(advance);
        return;
    }
    if (!makeRoom(static_cast<unsigned int>(advance)) || !fits(advance * kWordBytes))
        return;
    const unsigned int lengthWord = static_cast<unsigned int>(length);
    unsigned char* at = bytesAtPosition();
    std::memcpy(at, &lengthWord, kWordBytes);
    if (length > 0)
        std::memcpy(at + kWordBytes, bytes, length);
    // Fills the rest of the last word with zeros, for 5 bytes 2 * 4 - 5 = 3 of them, so equal data
    // gives equal words.
    std::memset(at + kWordBytes + length, 0, (advance - 1) * kWordBytes - length);
    position += static_cast<unsigned int>(advance);
}

void OTChunk::addInt(int value)
{
    storeWord(&value);
}

void OTChunk::addFloat(float value)
{
    storeWord(&value);
}

void OTChunk::add128Bit(OTBitfield128 bits)
{
    for (unsigned int word : bits.words)
        addInt(static_cast<int>(word));
}

void OTChunk::addVal(int value)
{
    addInt(value);
}

// The cast keeps the bit pattern, and getVal for unsigned casts it back.
void OTChunk::addVal(unsigned int value)
{
    addInt(static_cast<int>(value));
}

void OTChunk::addVal(float value)
{
    addFloat(value);
}

void OTChunk::writeBytes(const void* bytes, unsigned int n)
{
    // A run advances whole words only: a following value overwrites its last 1 to 3 bytes.
    if (measureOnly) {
        position += n / 4;
        return;
    }
    // The bounds check rounds up while the step rounds down: 6 bytes need 2 words left but advance
    // only 1.
    if (!makeRoom(n / 4) || !fits(n))
        return;
    // A null source leaves the words in the buffer as they are, yet the position still advances.
    if (n > 0 && bytes)
        std::memcpy(bytesAtPosition(), bytes, n);
    position += n / 4;
}

// A negative n counts as 0. The returned step is worked out from n alone, whether or not the bytes
// were stored.
int OTChunk::addString(const char* bytes, int n)
{
    const unsigned int count = n > 0 ? static_cast<unsigned int>(n) : 0;
    writeBytes(bytes, count);
    return static_cast<int>(count / 4);
}

void OTChunk::addString(const char* text)
{
    if (!text) {
        addInt(0);
        return;
    }
    const unsigned long long length = std::strlen(text);
    // Readers take the length word as a signed int and treat values below 1 as empty, so a longer
    // text could not be read back. Nothing is stored and the position stays.
    if (length > 0x7FFFFFFFULL) {
        overrun = true;
        return;
    }
    storeBlock(text, length);
}

void OTChunk::addBytes(const unsigned char* bytes, unsigned long n)
{
    if (!bytes) {
        addInt(0);
        return;
    }
    storeBlock(bytes, static_cast<unsigned int>(n)); // the length word keeps the low 32 bits
}

// ---- reading ----

bool OTChunk::loadBytes(void* out, unsigned int n, unsigned int advance)
{
    // The step is passed apart from n because raw runs round it down and padded blocks round it
    // up. On failure the output is zeroed, so callers never see stale bytes.
    if (!fits(n)) {
        if (out && n > 0)
            std::memset(out, 0, n);
        return false;
    }
    if (out && n > 0)
        std::memcpy(out, bytesAtPosition(), n);
    position += advance;
    return true;
}

int OTChunk::getInt()
{
    int value = 0;
    loadBytes(&value, kWordBytes, 1);
    return value;
}

void OTChunk::getInt(int& value)
{
    value = getInt();
}

float OTChunk::getFloat()
{
    float value = 0.0f;
    loadBytes(&value, kWordBytes, 1);
    return value;
}

void OTChunk::getFloat(float& value)
{
    value = getFloat();
}

void OTChunk::stepBack()
{
    if (position > 0)
        position -= 1;
}

OTBitfield128 OTChunk::get128Bit()
{
    OTBitfield128 bits;
    get128Bit(bits);
    return bits;
}

void OTChunk::get128Bit(OTBitfield128& bits)
{
    for (unsigned int& word : bits.words)
        word = static_cast<unsigned int>(getInt());
}

void OTChunk::getVal(int& value)
{
    getInt(value);
}

void OTChunk::getVal(unsigned int& value)
{
    value = static_cast<unsigned int>(getInt());
}

void OTChunk::getVal(float& value)
{
    getFloat(value);
}

// Mirrors writeBytes: 6 bytes are copied but the position moves 1 word, so the next read starts at
// the fifth byte.
void OTChunk::readNextBytes(char* bytes, unsigned int n)
{
    loadBytes(bytes, n, n / 4);
}

int OTChunk::getString(char* bytes, int n)
{
    const unsigned int count = n > 0 ? static_cast<unsigned int>(n) : 0;
    readNextBytes(bytes, count);
    return static_cast<int>(count / 4);
}

// Rounds the step up to pass the padding that storeBlock wrote: a 5-byte body advances 2 words.
void OTChunk::getBytes(unsigned char* bytes, unsigned int n)
{
    loadBytes(bytes, n, static_cast<unsigned int>(wordsFor(n)));
}

int OTChunk::getStringBounded(char* buffer, std::size_t capacity)
{
    const int length = getInt();
    // Terminating the buffer first means an empty, negative or overlong length leaves an empty
    // text.
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (length < 1)
        return length;
    if (!fits(static_cast<unsigned long long>(length)))
        return 0;
    if (buffer && capacity > 0) {
        // One byte is kept for the terminator. With length 12 and capacity 8, 7 bytes are copied,
        // but the position still advances 3 words.
        const std::size_t copied = static_cast<std::size_t>(length) < capacity ? static_cast<std::size_t>(length) : capacity - 1;
        std::memcpy(buffer, bytesAtPosition(), copied);
        buffer[copied] = 0;
    }
    const unsigned int advance = static_cast<unsigned int>(wordsFor(static_cast<unsigned long long>(length)));
    position += advance;
    return static_cast<int>(advance);
}

// Null can mean an empty text, a length past the end or no memory; the last two also set the
// overrun flag, which tells them apart.
char* OTChunk::getString()
{
    const int length = getInt();
    if (length < 1 || !fits(static_cast<unsigned long long>(length)))
        return nullptr;
    char* text = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
    if (!text) {
        overrun = true;
        // The text was not passed over, so the position goes to the end to keep later reads from
        // taking its bytes for values.
        position = wordCount;
        return nullptr;
    }
    std::memcpy(text, bytesAtPosition(), static_cast<std::size_t>(length));
    text[length] = 0;
    position += static_cast<unsigned int>(wordsFor(static_cast<unsigned long long>(length)));
    return text;
}

void OTChunk::getString(std::string& text)
{
    const int length = getInt();
    if (length < 1 || !fits(static_cast<unsigned long long>(length)))
        return;
    const char* at = reinterpret_cast<const char*>(bytesAtPosition());
    // Stops at the first zero byte within the length, but the step below still covers the full
    // stored length. A failed read leaves text unchanged.
    text.assign(at, strnlen(at, static_cast<std::size_t>(length)));
    position += static_cast<unsigned int>(wordsFor(static_cast<unsigned long long>(length)));
}

// ---- header and files ----

bool OTChunk::readHeader(bool quiet)
{
    // Only the memory kind needs words here; other storage kinds go on to the virtual getters.
    if (!words && kind == kStorageMemory)
        return false;
    position = 0;
    size = static_cast<unsigned int>(getInt());
    version = getInt();
    tempo = getFloat();
    sampleRate = getFloat();
    // The fields are overwritten even when the type is then refused. In a buffer shorter than five
    // words the type reads as 0, which is not accepted.
    type = static_cast<unsigned int>(getInt());
    if (isAcceptedType(type))
        return true;
    if (!quiet)
        tellNoValidFormat(source);
    return false;
}

void OTChunk::tellNoValidFormat(const std::string& path)
{
    const char* program = OTLIB::getApplicationName();
    if (path.empty()) {
        OTMSGBOX("This is no valid %s format!", program);
        return;
    }
    OTMSGBOX("This is no valid %s format: %s is not a file %s saved, or it is damaged, so it was not loaded. "
             "Choose another file, or move this one out of that folder.",
             program, quotedFileAndFolder(path).c_str(), program);
}

void OTChunk::tellNotAFile(const std::string& path, const OTOpenFailure& why)
{
    OTMSGBOX("%s was not loaded: %s. Choose another file, or move this one out of that folder.",
             quotedFileAndFolder(path).c_str(), why.reason().c_str());
}

void OTChunk::writeHeader(unsigned int headerType)
{
    version = OTLIB::getPresetVersion();
    if (measureOnly) {
        position += kHeaderWords;
        return;
    }
    // The position on entry is the total to record, so the caller must arrive with the measured
    // size still in it. Afterwards the position is 5, where the body starts.
    const unsigned int total = position;
    position = 0;
    addInt(static_cast<int>(total));
    addInt(version);
    addFloat(tempo);
    addFloat(sampleRate);
    addInt(static_cast<int>(headerType));
}

bool OTChunk::LoadFromFile(const char* path, bool quiet, OTOpenFailure* why)
{
    if (!path || std::strlen(path) < 2)
        return false;
    // Only regular files: a FIFO, a folder or a device has no length to read, and a FIFO's read
    // would wait for a writer. Like a file that cannot be opened, it is left to the caller to say.
    FILE* file = OT_openRegularFile(path, why);
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    // A failed ftell gives -1, which does not count as too short; as an unsigned value it exceeds
    // the limit below, so the load fails without the format notice.
    const long length = ok ? std::ftell(file) : -1;
    // A file too short to hold a header (empty, cut off, not ours) is no preset: the user who
    // chose it hears so, as of any other file that is not one, and the chunk stays as it was.
    const bool tooShort = ok && length >= 0 && length < static_cast<long>(kHeaderWords * kWordBytes);
    ok = ok && !tooShort && std::fseek(file, 0, SEEK_SET) == 0;
    // The position counts words in 32 bits.
    ok = ok && static_cast<unsigned long long>(length) <= 0xFFFFFFFFULL * kWordBytes - 3;
    unsigned int* data = nullptr;
    unsigned int count = 0;
    if (ok) {
        // A file of 22 bytes gives 6 words, with the last 2 bytes left zero.
        count = static_cast<unsigned int>(wordsFor(static_cast<unsigned long long>(length)));
        // Zeroed, so a length that is not a whole number of words reads as zero-padded.
        data = new (std::nothrow) unsigned int[count]();
        ok = data && std::fread(data, 1, static_cast<std::size_t>(length), file) == static_cast<std::size_t>(length);
    }
    std::fclose(file);
    if (!ok) {
        delete[] data;
        if (tooShort && !quiet)
            tellNoValidFormat(path);
        return false;
    }
    // Nothing in the chunk changes before this point. From here the old buffer is gone, and a
    // refused header returns false with the new words already in place.
    setBuffer(data, count, false);
    kind = kStorageMemory;
    overrun = false;
    source = path;
    return readHeader(quiet);
}

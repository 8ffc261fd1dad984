/*
 * Writes and reads chunk values straight through an OTStreamableFile. WriteToFile puts down the
 * header, the add methods append behind it through writeRaw, and finish goes back to the first
 * word to store the length. Reading starts with LoadFromFile and must take the values in the order
 * they were written. Failures do not interrupt a series of calls: the file remembers failed writes
 * until finish, and failed reads set overrun.
 */
#include "OTLib/base/OTStreamChunk.h"

#include <cstring>
#include <new>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"

namespace {

const unsigned char kZeroPad[4] = {0, 0, 0, 0};

unsigned long long paddedLength(unsigned long long length)
{
    return (length + 3) / 4 * 4;
}

} // namespace

OTStreamChunk::OTStreamChunk()
{
    kind = kStorageStream;
    measureOnly = false;
    version = OTLIB::getPresetVersion();
}

OTStreamChunk::~OTStreamChunk()
{
    // The result is lost here; a caller that must know whether the file was saved calls finish
    // itself.
    finish();
}

bool OTStreamChunk::finish()
{
    bool ok = true;
    if (writing) {
        // The offset equals the bytes written, so it must be taken before rewind. A file of 32
        // bytes gets the size word 8, header included.
        const long length = file.getSize();
        ok = length >= 0;
        file.rewind();
        addInt(static_cast<int>(length / 4));
        writing = false;
    }
    return file.close() && ok;
}

bool OTStreamChunk::WriteToFile(const char* path, bool withDescription)
{
    // A file still being written is completed first, so the same object can start another one.
    finish();
    if (!path || std::strlen(path) < 2)
        return false;
    if (!file.openForReplace(path))
        return false;
    writeHeader(withDescription ? kTypeWithDescription : kTypePlain);
    writing = true;
    return true;
}

bool OTStreamChunk::LoadFromFile(const char* path)
{
    finish();
    if (!path || std::strlen(path) < 2)
        return false;
    if (!file.openForRead(path))
        return false;
    overrun = false;
    source = path;
    size = static_cast<unsigned int>(getInt());
    version = getInt();
    tempo = getFloat();
    sampleRate = getFloat();
    type = static_cast<unsigned int>(getInt());
    if (!isAcceptedType(type))
        tellNoValidFormat(source);
    // The file stays open behind the header even when the result is false.
    return type == kTypePlain;
}

// ---- writing: every value goes to the file at its offset ----

void OTStreamChunk::writeRaw(const void* bytes, unsigned long long n)
{
    // The stream's int-sized writes are bounded by the 32-bit lengths of the chunk format.
    if (n > 0)
        file.write(bytes, static_cast<int>(n));
}

void OTStreamChunk::writeBlock(const void* bytes, unsigned long long length)
{
    // The word holds the unpadded length: 5 bytes give the word 5, the bytes and 3 zeros, 12 bytes
    // in all.
    const int lengthWord = static_cast<int>(length);
    writeRaw(&lengthWord, 4);
    writeRaw(bytes, length);
    writeRaw(kZeroPad, paddedLength(length) - length);
}

void OTStreamChunk::addInt(int value)
{
    writeRaw(&value, 4);
}

void OTStreamChunk::addFloat(float value)
{
    writeRaw(&value, 4);
}

// Writes the bytes alone, without length word or padding, so the reader must know n.
void OTStreamChunk::writeBytes(const void* bytes, unsigned int n)
{
    if (n > 0x7FFFFFFFu || (n > 0 && !bytes)) {
        file.markUnmade();
        return;
    }
    writeRaw(bytes, n);
}

void OTStreamChunk::addString(const char* text)
{
    if (!text) {
        addInt(0);
        return;
    }
    const unsigned long long length = std::strlen(text);
    if (length > 0x7FFFFFF0ULL) {
        file.markUnmade();
        return;
    }
    writeBlock(text, length);
}

void OTStreamChunk::addBytes(const unsigned char* bytes, unsigned long n)
{
    if (!bytes) {
        addInt(0);
        return;
    }
    const unsigned long long length = static_cast<unsigned int>(n);
    if (length > 0x7FFFFFF0ULL) {
        file.markUnmade();
        return;
    }
    writeBlock(bytes, length);
}

// ---- reading: bounded by the file ----

bool OTStreamChunk::readRaw(void* bytes, unsigned long long n)
{
    if (n == 0)
        return true;
    if (n <= 0x7FFFFFFFULL && file.read(bytes, static_cast<int>(n)))
        return true;
    overrun = true;
    // A short read may have filled part of the target, so all n bytes are cleared.
    std::memset(bytes, 0, static_cast<std::size_t>(n));
    return false;
}

int OTStreamChunk::readNext4Bytes()
{
    int value = 0;
    readRaw(&value, 4);
    return value;
}

int OTStreamChunk::getInt()
{
    return readNext4Bytes();
}

float OTStreamChunk::getFloat()
{
    const int word = readNext4Bytes();
    float value;
    // Copies the bit pattern; a conversion from int would change the value.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

void OTStreamChunk::readNextBytes(char* bytes, unsigned int n)
{
    if (!bytes) {
        overrun = true;
        return;
    }
    readRaw(bytes, n);
}

// Needs a length of at least 1, which the callers check: a negative one would wrap round in the
// unsigned arithmetic. The padding is read along with the text, so that the next read starts on a
// word.
bool OTStreamChunk::readStringBody(int length, std::string& body)
{
    const unsigned long long padded = paddedLength(static_cast<unsigned long long>(length));
    // A length word larger than what is left of the file is corrupt: nothing is allocated for it.
    if (padded > static_cast<unsigned long long>(file.remaining())) {
        overrun = true;
        return false;
    }
    body.resize(static_cast<std::size_t>(padded));
    if (!readRaw(body.data(), padded))
        return false;
    body.resize(static_cast<std::size_t>(length));
    return true;
}

int OTStreamChunk::getStringBounded(char* buffer, std::size_t capacity)
{
    const int length = getInt();
    if (length < 1)
        return length;
    std::string body;
    if (!readStringBody(length, body)) {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    if (buffer && capacity > 0) {
        // The body has been consumed in full, so a small buffer shortens only the copy: Hello in 4
        // bytes becomes Hel.
        const std::size_t copied = body.size() < capacity ? body.size() : capacity - 1;
        std::memcpy(buffer, body.data(), copied);
        buffer[copied] = 0;
    }
    // Counts the words of the padded body without its length word: length 5 gives 2.
    return static_cast<int>(paddedLength(static_cast<unsigned long long>(length)) / 4);
}

char* OTStreamChunk::getString()
{
    const int length = getInt();
    std::string body;
    if (length < 1 || !readStringBody(length, body))
        return nullptr;
    // The caller owns this array and must free it with delete[].
    char* text = new (std::nothrow) char[body.size() + 1];
    if (!text)
        return nullptr;
    std::memcpy(text, body.data(), body.size());
    text[body.size()] = 0;
    return text;
}

void OTStreamChunk::getString(std::string& text)
{
    const int length = getInt();
    std::string body;
    if (length < 1 || !readStringBody(length, body))
        return;
    // Taking c_str ends the text at the first zero byte of the body. On the early return above,
    // text keeps its old content.
    text.assign(body.c_str());
}

unsigned long long OTStreamChunk::wordsRemaining()
{
    const long bytes = file.remaining();
    // A partial word at the end is not counted: 7 bytes left give 1.
    return bytes > 0 ? static_cast<unsigned long long>(bytes) / 4 : 0;
}

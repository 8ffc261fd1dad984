/*
 * Writes and reads preset files laid out as a RIFF file of form "NIKS". writeNKS packs the sound's
 * description, the parameter pages and the plug-in id with msgpack, adds the plug-in state as it
 * is, and writes the four chunks to a file that replaces the old one on commit. read walks the
 * chunks and takes back the state and the description, stepping over the others. The state block
 * is either borrowed from the caller or owned after a read; ownsState tells which, and
 * releaseState acts on it. toBinary gives the same packed bytes as an array for callers that need
 * no file.
 */
#include "UniClient/OTChunkNKS.h"

#include <msgpack.h>

#include <stdio.h>  // open_memstream

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "corefoundation/CFAtomicFile.h"
#include "corefoundation/CFPrintableText.h"

std::vector<std::string> s_MissingNKS;

namespace {

constexpr int kEntriesPerPage = 8;
// Stands in front of each chunk's payload when writing; the reader takes the word in but does not
// compare it.
constexpr unsigned int kChunkVersion = 1;
// A chunk starts with a 4-byte id, a 4-byte length and a 4-byte version. The start of the file,
// "RIFF", a length and "NIKS", happens to be 12 bytes as well, so read uses this size for both.
constexpr unsigned int kHeaderBytes = 12;

// ---------------------------------------------------------------- packing

class Packer
{
public:
    Packer()
    {
        msgpack_sbuffer_init(&buffer);
        // The packer keeps a pointer to buffer and appends to it through the write callback, so
        // the buffer must be set up first.
        msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    }
    ~Packer() { msgpack_sbuffer_destroy(&buffer); }
    // A copy would share the buffer's memory and free it twice, and its packer would still write
    // into the first object's buffer.
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    void text(const std::string& s)
    {
        msgpack_pack_str(&packer, s.size());
        msgpack_pack_str_body(&packer, s.data(), s.size());
    }
    void boolean(bool b) { b ? msgpack_pack_true(&packer) : msgpack_pack_false(&packer); }
    void map(std::size_t n) { msgpack_pack_map(&packer, n); }
    void array(std::size_t n) { msgpack_pack_array(&packer, n); }
    void number(uint32_t n) { msgpack_pack_uint32(&packer, n); }
    void texts(const std::vector<std::string>& list)
    {
        // msgpack puts the element count in front of the elements, so it must be known before the
        // first one is packed.
        array(list.size());
        for (const std::string& s : list)
            text(s);
    }

    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(buffer.data); }
    std::size_t size() const { return buffer.size; }

    // A new array holding the packed bytes; its length, or 0 without memory.
    int release(unsigned char** out) const
    {
        // An empty pack still allocates one byte, so a null pointer means that memory ran out. The
        // bytes are copied because the caller frees the result with delete[], while the buffer's
        // own memory belongs to msgpack.
        auto* bytes = new (std::nothrow) unsigned char[size() > 0 ? size() : 1];
        if (!bytes) {
            *out = nullptr;
            return 0;
        }
        if (size() > 0)
            std::memcpy(bytes, data(), size());
        *out = bytes;
        return static_cast<int>(size());
    }

    msgpack_packer packer;

private:
    msgpack_sbuffer buffer;
};

// Packs a map with the one key "ni8", whose value is an array of pages of eight slots each. With
// 10 entries, (10 + 7) / 8 gives 2 pages: entries 0 to 7 fill the first, entries 8 and 9 open the
// second, and six filler slots complete it. An empty list gives an array of no pages.
void packPages(Packer& p, const std::vector<otnks::ParameterAssignment>& list)
{
    const std::size_t n = list.size();
    p.map(1);
    p.text("ni8");
    p.array((n + kEntriesPerPage - 1) / kEntriesPerPage);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kEntriesPerPage == 0)
            p.array(kEntriesPerPage);
        const otnks::ParameterAssignment& entry = list[i];
        // The count must equal the number of pairs packed below. A section adds the fifth; an
        // entry without one leaves the key out altogether.
        p.map(entry.section.empty() ? 4 : 5);
        p.text("autoname");
        p.boolean(entry.autoname);
        p.text("id");
        p.number(static_cast<uint32_t>(entry.id));
        p.text("name");
        p.text(entry.name);
        if (!entry.section.empty()) {
            p.text("section");
            p.text(entry.section);
        }
        p.text("vflag");
        p.boolean(entry.vflag);
    }
    // Each page has announced eight elements, so a part-filled last page must be completed, or a
    // reader would take whatever follows as its missing slots. A list of exactly 8 or 16 needs no
    // filler.
    if (n % kEntriesPerPage != 0) {
        for (std::size_t f = n % kEntriesPerPage; f < kEntriesPerPage; ++f) {
            p.map(2);
            p.text("autoname");
            p.boolean(true);
            p.text("vflag");
            p.boolean(false);
        }
    }
}

void packInfo(Packer& p, const otnks::SoundInfoChunk& info)
{
    // The map's size is packed before its pairs, so the optional keys are counted first. With only
    // author and modes set it is 4 + 2 = 6. A new optional key must be added both to this count
    // and to the packing below.
    std::size_t keys = 4;  // name, vendor, deviceType, bankchain
    for (bool present : {!info.author.empty(), !info.comment.empty(), !info.uuid.empty(), !info.types.empty(),
                         !info.modes.empty()})
        keys += present ? 1 : 0;
    p.map(keys);
    // The condition for leaving a key out must agree with the count above: required keys are
    // packed even when empty, optional ones only with text.
    const auto pair = [&p](const char* key, const std::string& value, bool always) {
        if (!always && value.empty())
            return;
        p.text(key);
        p.text(value);
    };
    pair("author", info.author, false);
    pair("name", info.name, true);
    pair("comment", info.comment, false);
    pair("vendor", info.vendor, true);
    pair("deviceType", info.deviceType, true);
    pair("UUID", info.uuid, false);
    p.text("bankchain");
    p.texts(info.bankchain);
    if (!info.types.empty()) {
        // Each type gives one row with its name alone and one row per subtype with both names. A
        // type "Bass" with two subtypes counts as 3: {Bass}, {Bass, first}, {Bass, second}.
        std::size_t count = 0;
        for (const otnks::SoundInfoChunkType& type : info.types)
            count += 1 + type.subtypes.size();
        p.text("types");
        p.array(count);
        for (const otnks::SoundInfoChunkType& type : info.types) {
            p.texts({type.name});
            for (const std::string& sub : type.subtypes)
                p.texts({type.name, sub});
        }
    }
    if (!info.modes.empty()) {
        p.text("modes");
        p.texts(info.modes);
    }
}

// ---------------------------------------------------------------- RIFF helpers

void putWord(std::FILE* file, uint32_t value)
{
    // Shifting the value apart gives little-endian order on any machine: 0x01020304 is written as
    // 04 03 02 01.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

uint32_t wordAt(const unsigned char* bytes)
{
    // The bytes are widened to unsigned before the shift; as plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The bytes a chunk takes up in the file, padding included: a payload of 5 gives 12 + 5 + 1 = 18.
// It must agree with what putChunk writes, because the RIFF length is added up from it beforehand.
uint64_t chunkBytes(std::size_t payload)
{
    return kHeaderBytes + payload + (payload & 1);
}

void putChunk(std::FILE* file, const char* id, const unsigned char* payload, std::size_t length)
{
    std::fwrite(id, 1, 4, file);
    // The length counts the version word and the payload but neither the id, the length itself nor
    // the padding: a payload of 5 is announced as 9.
    putWord(file, static_cast<uint32_t>(length + 4));
    putWord(file, kChunkVersion);
    if (length > 0)
        std::fwrite(payload, 1, length, file);
    // RIFF chunks start at even offsets, so an odd payload is followed by one zero byte.
    if (length & 1)
        std::fputc(0, file);
}

bool textIs(const msgpack_object& o, const char* text)
{
    const std::size_t n = std::strlen(text);
    // msgpack strings carry a length and no terminator, so the lengths are compared before the
    // bytes.
    return o.type == MSGPACK_OBJECT_STR && o.via.str.size == n && std::memcmp(o.via.str.ptr, text, n) == 0;
}

bool asText(const msgpack_object& o, std::string& out)
{
    // A value of another type leaves out untouched, so a field keeps what it held before.
    if (o.type != MSGPACK_OBJECT_STR)
        return false;
    out.assign(o.via.str.ptr, o.via.str.size);
    return true;
}

// Appends the strings of an array; other elements are skipped.
void appendTexts(const msgpack_object& o, std::vector<std::string>& list)
{
    if (o.type != MSGPACK_OBJECT_ARRAY)
        return;
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
        std::string s;
        if (asText(o.via.array.ptr[i], s))
            list.push_back(s);
    }
}

// The big-endian length of 1, 2 or 4 bytes at p[at]; false when the bytes end first.
bool packedLength(const unsigned char* p, std::size_t n, std::size_t& at, unsigned int bytes, uint64_t& value)
{
    // Callers keep at no greater than n, so the subtraction cannot wrap, whereas at + bytes is
    // never formed.
    if (bytes > n - at)
        return false;
    value = 0;
    // The first byte is the highest: 01 00 gives 256. Four bytes at most are asked for, so the
    // value fits easily.
    for (unsigned int i = 0; i < bytes; ++i)
        value = value << 8 | p[at + i];
    at += bytes;
    return true;
}

// Whether every container, string, binary and extension in the packed bytes claims no more than
// the bytes after its header can hold (an element takes one byte at least). msgpack's reader
// allocates for an array's or a map's count before it reads one element, so without this a
// 250-byte file could ask for hundreds of gigabytes; with it, what the reader allocates is a
// small multiple of the bytes given.
bool packedCountsFit(const unsigned char* p, std::size_t n)
{
    // One flat loop replaces recursion: pending counts the elements still owed by all open
    // containers together, so deep nesting costs no stack. It starts at 1 for the root, each
    // element read takes one off, and a container adds its children.
    std::size_t at = 0;
    uint64_t pending = 1;  // elements still to come, each at least one byte
    while (pending > 0) {
        if (at >= n)
            return false;
        --pending;
        const unsigned char type = p[at++];
        uint64_t opens = 0, payload = 0, length = 0;
        if (type <= 0x7f || type >= 0xe0 || type == 0xc0 || type == 0xc2 || type == 0xc3) {
            // fixint, nil, false, true: the type byte is all
        } else if (type <= 0x8f) {
            // The low four bits count pairs, and each pair is a key and a value: 0x82 opens four
            // elements.
            opens = 2u * (type & 0x0fu);
        } else if (type <= 0x9f) {
            opens = type & 0x0fu;
        } else if (type <= 0xbf) {
            payload = type & 0x1fu;
        } else {
            switch (type) {
            case 0xc4: case 0xd9:  // bin 8, str 8
            case 0xc5: case 0xda:  // bin 16, str 16
            case 0xc6: case 0xdb:  // bin 32, str 32
            {
                const unsigned int width = type == 0xc4 || type == 0xd9 ? 1 : type == 0xc5 || type == 0xda ? 2 : 4;
                if (!packedLength(p, n, at, width, length))
                    return false;
                payload = length;
                break;
            }
            case 0xc7: case 0xc8: case 0xc9:  // ext 8, 16, 32: length, then a type byte
                if (!packedLength(p, n, at, type == 0xc7 ? 1 : type == 0xc8 ? 2 : 4, length))
                    return false;
                // The extension's own type byte is not part of its length, hence the one added.
                payload = length + 1;
                break;
            case 0xca: case 0xce: case 0xd2: payload = 4; break;  // float 32, uint 32, int 32
            case 0xcb: case 0xcf: case 0xd3: payload = 8; break;  // float 64, uint 64, int 64
            case 0xcc: case 0xd0: payload = 1; break;
            case 0xcd: case 0xd1: payload = 2; break;
            case 0xd4: case 0xd5: case 0xd6: case 0xd7: case 0xd8:  // fixext 1 .. 16 and the type byte
                // The sizes double from one code to the next: 0xd6 is two past 0xd4, so 1 << 2
                // gives 4 data bytes, 5 with the type byte.
                payload = 1 + (1u << (type - 0xd4));
                break;
            case 0xdc: case 0xdd:  // array 16, 32
                if (!packedLength(p, n, at, type == 0xdc ? 2 : 4, length))
                    return false;
                opens = length;
                break;
            case 0xde: case 0xdf:  // map 16, 32
                if (!packedLength(p, n, at, type == 0xde ? 2 : 4, length))
                    return false;
                opens = 2 * length;
                // The count has at most 32 bits and is doubled in 64, so it cannot overflow.
                break;
            default:  // 0xc1 is never used
                return false;
            }
        }
        // The payload is checked before at moves on, which keeps at within n and the subtractions
        // here and in packedLength from wrapping.
        if (payload > n - at)
            return false;
        at += static_cast<std::size_t>(payload);
        pending += opens;
        // Each element owed needs at least one more byte. An array claiming a million elements
        // with three bytes left is refused here, before any allocation for it.
        if (pending > n - at)
            return false;
    }
    // The root is complete at this point. Bytes behind it are not looked at, and decodeInfo
    // unpacks just this one object too.
    return true;
}

// The whole object as msgpack's printer gives it, one line a file, for whoever checks what a
// file carries. On standard error: a host's standard output carries lines scripts read. The
// printer writes the file's strings raw, so its text is escaped like every other line the program
// writes: a newline in a name cannot split the line, nor an escape sequence reach the terminal.
void printLine(const msgpack_object& object)
{
    char* printed = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&printed, &length);
    if (!memory)
        return;
    msgpack_object_print(memory, object);
    // The stream sets printed and length to their final values when it is closed, so they are used
    // only after fclose has succeeded.
    const bool whole = std::fclose(memory) == 0 && printed;
    if (whole) {
        // The closing newline is added after the escaping, so it stays a real line end.
        const std::string line = CFPrintableText(std::string(printed, length)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // open_memstream allocates the text with malloc, so it goes back through free, also when
    // closing failed; free accepts null.
    std::free(printed);
}

} // namespace

// ---------------------------------------------------------------- OTChunkNKS

OTChunkNKS::OTChunkNKS(const char* path, unsigned int pluginIdIn) : pluginId(pluginIdIn)
{
    // A path that cannot be read leaves the object without state or description and raises no
    // error; readFromFile tells the cases apart.
    read(path);
}

OTChunkNKS::OTChunkNKS(void* data, unsigned int length, unsigned int pluginIdIn) : pluginId(pluginIdIn)
{
    // The pointer is kept and nothing is copied, so the caller's block must stay alive as long as
    // this object uses it. Null data or a zero length leaves the state unset.
    if (data && length > 0) {
        stateData = data;
        stateLength = length;
    }
}

OTChunkNKS::~OTChunkNKS()
{
    releaseState();
}

void OTChunkNKS::releaseState()
{
    // Only a block allocated by read is deleted; a borrowed one is just forgotten. Resetting all
    // three fields makes a second call harmless.
    if (ownsState)
        delete[] static_cast<unsigned char*>(stateData);
    stateData = nullptr;
    stateLength = 0;
    ownsState = false;
}

void OTChunkNKS::setChunk(void* data, unsigned int length)
{
    // The old state is let go first, which also clears ownsState, so the new block counts as
    // borrowed. It must therefore not be the block this object owns itself.
    releaseState();
    stateData = data;
    stateLength = length;
}

bool OTChunkNKS::getChunk(void** data, unsigned int* length) const
{
    // On false the outputs are not written. On true the caller gets the object's own pointer,
    // which holds until the state is replaced or the object is destroyed.
    if (!stateData || stateLength == 0 || !data || !length)
        return false;
    *data = stateData;
    *length = stateLength;
    return true;
}

// Packs the parameter pages into a new array that the caller frees with delete[]; the bytes are
// those of the NICA chunk's payload. The result is the length, 0 without memory.
int OTChunkNKS::toBinary(const std::vector<otnks::ParameterAssignment>& list, unsigned char** out)
{
    if (!out)
        return 0;
    Packer p;
    packPages(p, list);
    return p.release(out);
}

// The same for the description, giving the payload of the NISI chunk under the same ownership.
int OTChunkNKS::toBinary(const otnks::SoundInfoChunk& info, unsigned char** out)
{
    if (!out)
        return 0;
    Packer p;
    packInfo(p, info);
    return p.release(out);
}

bool OTChunkNKS::writeNKS(const char* path)
{
    if (!path)
        return false;
    // Written beside the path, the file takes its place once complete: a failed write leaves
    // the previous file as it was.
    CFAtomicFile replacement;
    if (!replacement.open(path))
        return false;
    std::FILE* file = replacement.file();
    // Each part is packed completely in memory first, because its length stands in front of it in
    // the file and goes into the total.
    Packer info, pages, id;
    packInfo(info, *this);
    packPages(pages, parameters);
    id.map(1);
    id.text("VST.magic");
    id.number(pluginId);
    // Without state the PCHK chunk is still written, as a bare 12-byte header that read later
    // takes as no state.
    const std::size_t state = stateData ? stateLength : 0;

    // The RIFF length leaves out "RIFF" and itself but counts the 4 bytes of "NIKS". Payloads of
    // 100, 51, 16 and 0 bytes take 112 + 64 + 28 + 12 = 216, so 220 is written and the file is 228
    // bytes long.
    const uint64_t total = 4 + chunkBytes(info.size()) + chunkBytes(pages.size()) + chunkBytes(id.size()) +
                           chunkBytes(state);
    std::fwrite("RIFF", 1, 4, file);
    putWord(file, static_cast<uint32_t>(total));
    std::fwrite("NIKS", 1, 4, file);
    putChunk(file, "NISI", info.data(), info.size());
    putChunk(file, "NICA", pages.data(), pages.size());
    putChunk(file, "PLID", id.data(), id.size());
    putChunk(file, "PCHK", static_cast<const unsigned char*>(stateData), state);
    return replacement.commit();
}

void OTChunkNKS::read(const char* path)
{
    if (!path)
        return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    // The bytes the file holds bound every chunk size taken from it.
    long long fileBytes = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        fileBytes = std::ftell(file);
    // Measuring the size left the position at the end of the file; reading has to start over at
    // the front.
    std::rewind(file);
    unsigned char header[kHeaderBytes];
    if (fileBytes < 0 || std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) {
        std::fclose(file);
        return;
    }
    // Set once the file has opened and given its first 12 bytes; it does not say that a state or a
    // description was found.
    readFromFile = true;
    // offset follows the file position by hand, so that fileBytes - offset is what remains for the
    // next payload. Every read or seek below must be matched here.
    long long offset = kHeaderBytes;

    while (std::fread(header, 1, kHeaderBytes, file) == kHeaderBytes) {
        offset += kHeaderBytes;
        const uint32_t size = wordAt(header + 4);
        // A size below the version word's 4 bytes holds no payload: the chunk is passed over.
        if (size < 4)
            continue;
        // The version word has already been read with the header, so a length of 9 leaves 5 bytes
        // of payload and one of padding. The test above keeps this unsigned subtraction from
        // wrapping to a huge size.
        const uint32_t payload = size - 4;
        const unsigned int pad = payload & 1;
        // A chunk reaching past the end of the file ends the reading.
        if (static_cast<long long>(payload) > fileBytes - offset)
            break;
        if (std::memcmp(header, "PCHK", 4) == 0) {
            // A later PCHK chunk replaces an earlier one; the earlier state is gone even when
            // reading the new one fails.
            releaseState();
            auto* bytes = new (std::nothrow) unsigned char[payload > 0 ? payload : 1];
            if (!bytes)
                break;
            if (std::fread(bytes, 1, payload, file) != payload) {
                delete[] bytes;
                break;
            }
            // Only a complete, non-empty payload becomes the state. An empty one leaves stateData
            // null, and getChunk then answers false.
            if (payload > 0) {
                stateData = bytes;
                stateLength = payload;
                ownsState = true;
            } else {
                delete[] bytes;
            }
        } else if (std::memcmp(header, "NISI", 4) == 0) {
            // The bytes are needed only while decoding, and the smart pointer frees them on the
            // break as well.
            std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[payload > 0 ? payload : 1]);
            if (!bytes || std::fread(bytes.get(), 1, payload, file) != payload)
                break;
            decodeInfo(bytes.get(), payload);
        } else if (std::fseek(file, static_cast<long>(payload), SEEK_CUR) != 0) {
            break;
        }
        offset += payload;
        // The padding is not part of the announced length and is stepped over separately. If it is
        // missing at the end of the file, the seek still succeeds and the next header read ends
        // the loop.
        if (pad) {
            if (std::fseek(file, 1, SEEK_CUR) != 0)
                break;
            ++offset;
        }
    }
    std::fclose(file);
}

void OTChunkNKS::decodeInfo(const unsigned char* bytes, unsigned int length)
{
    // This must come before unpacking, since the unpacker allocates by the counts it finds. A
    // refused chunk leaves the fields as they were and prints nothing.
    if (!packedCountsFit(bytes, length))
        return;
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    std::size_t offset = 0;
    if (msgpack_unpack_next(&result, reinterpret_cast<const char*>(bytes), length, &offset) !=
        MSGPACK_UNPACK_SUCCESS) {
        msgpack_unpacked_destroy(&result);
        return;
    }
    // root refers into memory held by result, so the fields are copied out and the line is printed
    // before result is destroyed.
    const msgpack_object& root = result.data;
    if (root.type == MSGPACK_OBJECT_MAP) {
        // Keys may come in any order, and unknown ones are ignored. When a key occurs twice, the
        // later text replaces the earlier, while lists grow by both.
        for (uint32_t i = 0; i < root.via.map.size; ++i) {
            const msgpack_object& key = root.via.map.ptr[i].key;
            const msgpack_object& value = root.via.map.ptr[i].val;
            if (textIs(key, "author"))
                asText(value, author);
            else if (textIs(key, "name"))
                asText(value, name);
            else if (textIs(key, "comment"))
                asText(value, comment);
            else if (textIs(key, "vendor"))
                asText(value, vendor);
            else if (textIs(key, "deviceType"))
                asText(value, deviceType);
            else if (textIs(key, "uuid"))
                asText(value, uuid);
            else if (textIs(key, "bankchain"))
                appendTexts(value, bankchain);
            else if (textIs(key, "modes"))
                appendTexts(value, modes);
            else if (textIs(key, "types") && value.type == MSGPACK_OBJECT_ARRAY) {
                for (uint32_t t = 0; t < value.via.array.size; ++t) {
                    std::vector<std::string> names;
                    appendTexts(value.via.array.ptr[t], names);
                    if (names.empty())
                        continue;
                    otnks::SoundInfoChunkType type;
                    type.name = names.front();
                    // Each row is a type's name followed by its subtypes; a row with the name
                    // alone gives an empty list. The test for empty names above makes begin() + 1
                    // valid.
                    type.subtypes.assign(names.begin() + 1, names.end());
                    types.push_back(type);
                }
            }
        }
    }
    // The line is printed for a root that is not a map too, although no field is taken from it.
    printLine(root);
    msgpack_unpacked_destroy(&result);
}

/*
 * Loads, saves and rearranges the preset chunks assigned to MIDI program numbers. The path
 * versions of read and write open the file and pass a stream chunk to the chunk versions, which
 * handle the list format itself. A slot counts as used by the words in its chunk, not by its name,
 * so code that fills or empties a slot has to keep the two in step.
 */
#include "OTLib/presetdb/OTMidiPrgList.h"

#include <memory>
#include <new>
#include <vector>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/presetdb/OTChunkText.h"

namespace {

constexpr int kSlotUsed = 1;
constexpr int kSlotEmpty = 0;

bool validSlot(int slot)
{
    return slot >= 0 && slot < OTMidiPrgList::kSlots;
}

}  // namespace

OTMidiPrgList::OTMidiPrgList() = default;
OTMidiPrgList::~OTMidiPrgList() = default;

bool OTMidiPrgList::isUsed(int slot) const
{
    // The range test comes first, so an invalid slot number never indexes the array.
    return validSlot(slot) && slots[slot].chunk.getBuffer() && slots[slot].chunk.getBufferWords() > 0;
}

void OTMidiPrgList::clearSlot(int slot)
{
    if (!validSlot(slot))
        return;
    slots[slot].name = kEmptyName;
    slots[slot].chunk.setBuffer(nullptr, 0, false);
    slots[slot].chunk.position = 0;
}

int OTMidiPrgList::read(OTChunk& chunk, bool)
{
    struct Read
    {
        bool used = false;
        std::string name;
        std::vector<unsigned int> words;
    };
    // Everything is parsed into this scratch list first; the slots are touched only after the last
    // one has been read without error.
    std::vector<Read> read(kSlots);
    const int version = chunk.getInt();
    std::string name;
    // Lists with a lower version carry no name; listName then stays as it was.
    const bool named = version >= kListVersion;
    if (named && !readBoundedText(chunk, name))
        return 3;
    for (Read& slot : read) {
        const int marker = chunk.getInt();
        if (chunk.hasOverrun())
            return 3;
        // Any marker other than kSlotUsed means an empty slot with no further data.
        if (marker != kSlotUsed)
            continue;
        slot.used = true;
        if (!readBoundedText(chunk, slot.name))
            return 3;
        const int count = chunk.getInt();
        // The sign is tested before the cast, which would turn -1 into a huge count.
        if (count < 0 || chunk.hasOverrun() || !readBoundedWords(chunk, static_cast<unsigned int>(count), slot.words))
            return 3;
    }

    for (int k = 0; k < kSlots; ++k) {
        clearSlot(k);
        if (!read[k].used)
            continue;
        slots[k].name = read[k].name;
        const std::size_t n = read[k].words.size();
        // A slot stored with no words gets its name back but stays unused, and write later stores
        // it as empty.
        if (n == 0)
            continue;
        unsigned int* data = new (std::nothrow) unsigned int[n];
        if (!data)
            continue;
        std::copy(read[k].words.begin(), read[k].words.end(), data);
        // The chunk takes over the new array; false marks it as owned, not borrowed.
        slots[k].chunk.setBuffer(data, static_cast<unsigned int>(n), false);
        slots[k].chunk.measureOnly = false;
    }
    if (named)
        listName = name;
    return 1;
}

void OTMidiPrgList::write(OTChunk& chunk)
{
    chunk.addInt(kListVersion);
    chunk.addString(listName.c_str());
    for (int k = 0; k < kSlots; ++k) {
        // An unused slot takes just its marker, so a name without words is not saved.
        if (!isUsed(k)) {
            chunk.addInt(kSlotEmpty);
            continue;
        }
        const OTChunk& data = slots[k].chunk;
        chunk.addInt(kSlotUsed);
        chunk.addString(slots[k].name.c_str());
        chunk.addInt(static_cast<int>(data.getBufferWords()));
        chunk.writeBytes(data.getBuffer(), data.getBufferWords() * 4);
    }
}

int OTMidiPrgList::read(const char* path)
{
    OTStreamChunk chunk;
    if (!chunk.LoadFromFile(path))
        return 0;
    const int result = read(chunk, false);
    // The file's name replaces the list name that the chunk version may just have read.
    if (result == 1)
        listName = getFileNameWithExtension(path);
    return result;
}

bool OTMidiPrgList::write(const char* path)
{
    auto chunk = std::make_unique<OTStreamChunk>();
    if (!chunk->WriteToFile(path, false))
        return false;
    write(*chunk);
    if (!chunk->finish())
        return false;
    // Set only after finish succeeds, so the file itself contains the list name from before the
    // save.
    listName = getFileNameWithExtension(path);
    return true;
}

void OTMidiPrgList::addChunk(const char* path, int slot)
{
    if (!validSlot(slot))
        return;
    OTChunk& chunk = slots[slot].chunk;
    if (path && chunk.LoadFromFile(path, false)) {
        slots[slot].name = getFileNameWithoutExtension(path);
        // Puts the chunk back at its first word, so that a later reader starts with the preset's
        // header.
        chunk.position = 0;
        chunk.measureOnly = false;
        return;
    }
    clearSlot(slot);
}

void OTMidiPrgList::move(int from, int to)
{
    // Without the from == to test, the clearSlot at the end would wipe the preset just moved.
    if (!validSlot(from) || !validSlot(to) || from == to)
        return;
    OTChunk& source = slots[from].chunk;
    OTChunk& target = slots[to].chunk;
    // Word count and ownership are read while the source still holds the buffer, then passed on
    // with it so that the target treats the memory the same way.
    const unsigned int count = source.getBufferWords();
    const bool borrowed = source.isBorrowed();
    unsigned int* data = source.takeBuffer();
    target.setBuffer(data, data ? count : 0, borrowed);
    target.position = 0;
    target.measureOnly = false;
    slots[to].name = slots[from].name;
    // Comes after the name is copied, since clearing resets it to "empty".
    clearSlot(from);
}

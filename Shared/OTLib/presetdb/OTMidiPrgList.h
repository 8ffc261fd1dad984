#pragma once
// OTMidiPrgList: the presets answering the 128 MIDI program numbers. Each slot holds a whole
// preset chunk in memory (its header included) with a display name; the list is stored in
// program list files (".otmp").

#include <string>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"

class OTMidiPrgList : public OTChunkableClass
{
public:
    static constexpr int kSlots = 128;
    static constexpr int kListVersion = 1010101;
    static constexpr const char* kEmptyName = "empty";

    struct Slot
    {
        std::string name = kEmptyName;
        OTChunk chunk;  // a used slot's chunk owns the preset's words; an empty one has none
    };

    OTMidiPrgList();
    ~OTMidiPrgList() override;

    // Reads the list after a chunk's header. The whole list is checked first: a damaged list (a
    // count below 0 or running past the end) changes nothing and answers 3; 1 when read.
    int read(OTChunk& chunk, bool quiet) override;
    // Writes the list after a chunk's header; slots without words are written empty.
    void write(OTChunk& chunk) override;
    // Loads a program list file; the list then takes the file's name with extension. 1 when
    // read; 0 (nothing changed) when the file cannot be opened or is not a plain chunk file;
    // 3 for a damaged list.
    int read(const char* path);
    // Saves a program list file, which replaces the one at path only when wholly written; the
    // list then takes the file's name with extension. False, nothing changed, on failure.
    bool write(const char* path);
    // Loads one preset file into slot 0 .. 127, named after the file without folder and
    // extension; a file that does not load leaves the slot empty.
    void addChunk(const char* path, int slot);
    // Moves a slot's preset to another slot, leaving the source empty; a slot onto itself, or
    // a number outside 0 .. 127, changes nothing.
    void move(int from, int to);

    // True when the slot holds words.
    bool isUsed(int slot) const;
    void clearSlot(int slot);

    Slot slots[kSlots];
    std::string listName;
};

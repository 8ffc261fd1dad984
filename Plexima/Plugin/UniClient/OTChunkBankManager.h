#pragma once
// OTChunkBankManager: the banks of whole-plug-in presets: every sub-folder of the preset root
// is one bank (at most 128, the maker's folders first), every acceptable preset file in it one
// program, all held in memory so that program selection and MIDI program changes need no file
// access. The bank whose folder name reads "MIDI PROGRAMS" in capitals answers program changes.
//
// One mutex guards the banks: the editor rescans while the host asks for program names. It is
// never taken on the audio thread. Entry pointers stay valid only while the caller holds the
// lock (lock()), since a rescan deletes them; copyEntry hands out a copy instead.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "UniClient/OTChunkBank.h"

class OTChunkBankManager {
public:
    static constexpr unsigned int kMaxBanks = 128;
    static constexpr std::size_t kPathCapacity = 1024;
    static constexpr unsigned int kProgramNameLength = 64;

    OTChunkBankManager(const std::string& extension, int minimumFormat, int pluginTag);
    // Whether a bank of that folder name answers program changes ("MIDI PROGRAMS" in any case).
    static bool answersProgramChanges(const std::string& folderName);
    ~OTChunkBankManager();
    OTChunkBankManager(const OTChunkBankManager&) = delete;
    OTChunkBankManager& operator=(const OTChunkBankManager&) = delete;

    // Every bank loses its entries and is named "empty"; no bank in use.
    void clear();
    // Builds banks from the root's sub-folders; without clearFirst they follow the banks in use.
    void scanFolder(const char* root, bool clearFirst);
    // Scans the folder of a bank in use again.
    void rescanBank(unsigned long bank);

    // First bank in use with exactly that name, else -1.
    int getBankIndex(const std::string& name);
    // First entry of the bank with exactly that name, else -1.
    int getBankProgramIndex(unsigned long bank, const std::string& name);
    // The entry's name (at most 64 characters and a terminator), "empty" when there is none;
    // nothing for a null buffer.
    void getProgramName(char* buffer, unsigned long bank, unsigned long program);
    // The entry, or null. Valid while the caller holds lock() (see above).
    OTChunkEntry* getChunkEntry(unsigned long bank, unsigned long program);
    // Entry number program of the MIDI-program bank, or null. Valid under lock() as above.
    OTChunkEntry* getMidiPrg(unsigned long program);
    // Loads the entry's file into target; false when there is no such entry or the load failed.
    bool getChunkEntryCopy(OTChunkEntry& target, unsigned long bank, unsigned long program);
    // Path-only mode: the first bank with an entry of that name and the entry's index.
    bool getCurrentFolderAndPath(const std::string& name, int& bank, int& program);

    // A copy of an entry's words and name taken under the lock, for loading without holding it.
    // midiBank selects the MIDI-program bank instead of bank. False when there is no entry.
    bool copyEntry(unsigned long bank, unsigned long program, bool midiBank, std::vector<unsigned int>& words,
                   std::string& name);

    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock<std::recursive_mutex>(mutex); }

    uint64_t getBankCount();
    int getMidiProgramBank();
    // Entry count of a bank in use, 0 otherwise.
    unsigned int getEntryCount(unsigned long bank);
    // The file of a bank in use whose header ended its scan; empty when none did (or no bank).
    std::string getScanEnd(unsigned long bank);
    const std::string& getRoot() const { return root; }

private:
    OTChunkEntry* entryAt(unsigned long bank, unsigned long program);
    void scanBankFolder(unsigned long bank, const std::string& folder);

    std::recursive_mutex mutex;
    std::string root;
    OTChunkBank banks[kMaxBanks];
    std::string extension;
    int minimumFormat;
    int pluginTag;
    int midiProgramBank = -1;
    uint64_t bankCount = 0;
    bool pathOnly;
};

#pragma once
// OTPresetStorage: the presets of the bank folders below the preset root, indexed by tag and by
// author for the preset browser. It fills itself by scanning the folders (readDirect) or from the
// database file "db.ot" in the preset root (readDatabaseFile, written by createDatabaseFile), and
// rewrites a preset file's description block when the description is edited (updatePreset).
// User-interface thread only; the comparators reach the storage through process-wide pointers.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/plugin/OTPresetDescription.h"
#include "OTLib/presetdb/OTMidiPrgList.h"
#include "OTLib/presetdb/OTTagInfo.h"

// One tag or one author with the presets that carry it.
struct OTTagListEntry
{
    std::string name = "empty";
    // A tag's indices ascend; an author's come in the order they were added.
    std::vector<std::uint32_t> presets;
    bool selected = false;  // part of the browser's current filter
};

class OTPresetStorage
{
public:
    static constexpr const char* kDatabaseName = "db.ot";
    static constexpr int kDatabaseVersion = 1;
    static constexpr unsigned int kRecordMarker = 54398725;
    static constexpr unsigned int kEndMarker = 646464353;
    static constexpr std::uint32_t kFirstCapacity = 128;
    static constexpr std::uint32_t kAuthorSpare = 8;

    OTPresetStorage();
    OTPresetStorage(const OTPresetStorage&) = delete;
    OTPresetStorage& operator=(const OTPresetStorage&) = delete;

    // The preset root ("presetpath0"), empty when unset.
    static std::string presetRoot();
    // The database file: the root, "/" where missing, "db.ot".
    static std::string databasePath();

    // Scans the bank folders and writes the database file; the storage's lists stay as they
    // are. False when the database file could not be written.
    bool createDatabaseFile();
    // Appends the database's records, then builds the tag lists, only when the file was read
    // whole up to its end marker. A missing, foreign or damaged file (a text length below 0 or
    // past the end, a missing end marker, a folder that is not one bank of the root) changes
    // nothing. A record's fileName is its name without the extension, as the folder scan names
    // the file, or empty (no file) when the name does not end with the extension.
    void readDatabaseFile();
    // Appends one description per preset file of the bank folders, builds the tag lists and
    // fills resultIndices with every preset, sorted by name.
    void readDirect();
    void alloc();
    void buildTagLists();
    // Enters the preset under the tag; true when a new tag entry was made.
    bool addTagToList(std::uint32_t index, const std::string& tag, bool sort);
    void addTagToAuthorList(std::uint32_t index, const std::string& author);
    void allocMoreTaglist();
    void allocMoreAuthorTaglist();
    // Takes the preset out of the tag's entry; true when the entry itself went.
    bool removeTagPreset(OTPresetDescription* description, const std::string& tag);
    bool removeAuthorPreset(OTPresetDescription* description);
    // Rewrites the preset's file with the description block, the payload after it unchanged.
    // The file is replaced only when wholly written; false (reported) otherwise, and false
    // without a message when the file is missing or does not load, or when the folder or the
    // file name is not a single name ("", "..", holding "/").
    bool updatePreset(OTPresetDescription* description);

    // Appends a copy at position descriptionCount, its index set to that position.
    void appendDescription(const OTPresetDescription& description);

    OTPresetDescription emptyDescription;
    OTPresetDescription* currentPreset;
    std::vector<OTPresetDescription> descriptions;  // descriptionCapacity records
    std::vector<OTTagListEntry> tagList;            // tagCount entries
    std::vector<OTTagListEntry> authorList;         // authorCapacity entries
    OTMidiPrgList programList;
    std::vector<std::uint32_t> resultIndices;
    std::string presetExtension = "otpg";
    std::uint32_t authorCount = 0;
    std::uint32_t authorCapacity = 0;
    std::uint32_t tagCount = 0;
    std::uint32_t descriptionCapacity = 0;
    std::uint32_t descriptionCount = 0;
    std::int32_t selectedResult = -1;
    bool resultChanged = false;
    bool keepCase = false;

private:
    bool removeFromList(std::vector<OTTagListEntry>& list, std::uint32_t& count, std::uint32_t index,
                        const std::string& name);
};

// The storage the comparators read: set by the result list before it sorts, and by readDirect.
extern OTPresetStorage* g_presetStorage;
extern OTPresetStorage* g__storage;

bool sortAlphaUp(std::uint32_t a, std::uint32_t b);
bool sortAlphaDown(std::uint32_t a, std::uint32_t b);
bool sortAuthorUp(std::uint32_t a, std::uint32_t b);
bool sortAuthorDown(std::uint32_t a, std::uint32_t b);
bool sortRatingUp(std::uint32_t a, std::uint32_t b);
bool sortRatingDown(std::uint32_t a, std::uint32_t b);
bool sortAlphaUp_(std::uint32_t a, std::uint32_t b);
bool MyTagDataSortalpha(const OTTagInfo& x, const OTTagInfo& y);
// Each record named like one of the texts counts one more preset.
void raiseCount(std::vector<OTTagInfo>& infos, const std::string& t1, const std::string& t2, const std::string& t3,
                const std::string& t4);
// Appends the values found in both ascending lists to out.
void resultInBoth(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                  std::vector<std::uint32_t>& out);
// s comes after t, both compared in capitals (a to z).
bool alphasortupper(const std::string& s, const std::string& t);

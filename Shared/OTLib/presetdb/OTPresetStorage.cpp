/*
 * Keeps preset descriptions in memory, with lists of the presets under each tag and author, and
 * rewrites the description inside a preset file. The records come either from a database file in
 * the preset root or from a scan of its bank folders; both ways go through appendDescription and
 * then buildTagLists. Only the scan also fills and sorts resultIndices. The database is written
 * from the folders, not from the records in memory. Lists refer to presets by their position in
 * descriptions, and the sort functions turn such positions back into records through the global
 * storage pointers.
 */
#include "OTLib/presetdb/OTPresetStorage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/base/OTStringHelpers.h"
#include "OTLib/presetdb/OTChunkText.h"
#include "corefoundation/CFAtomicFile.h"

// Read by the sort functions without a trailing underscore; while it is null they answer false for
// any pair, so a sort sees all indices as equal.
OTPresetStorage* g_presetStorage = nullptr;
// Read by sortAlphaUp_; readDirect points it at its own storage before sorting.
OTPresetStorage* g__storage = nullptr;

namespace {

constexpr const char* kMakerName = "Orvik Tone";
constexpr const char* kPlaceholderTags[] = {"Grob", "Nice", "Komisch", "Fett"};
constexpr const char* kNoAuthor = "NOAUTHOR";
constexpr const char* kUntagged = "UNTAGGED";

// An empty folder stays empty, because adding "/" would turn it into the file system's root;
// forEachPresetFile stops at an empty root.
std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Opens a file as a stream chunk and reads its five header words, without a message; the
// header's type, or 0 when the file cannot be read or is shorter than a header.
unsigned int openWithHeader(OTStreamChunk& chunk, const std::string& path)
{
    if (!chunk.file.openForRead(path.c_str()))
        return 0;
    // Cleared first so that the test at the end speaks for these five reads alone. They follow the
    // header's word order and leave the chunk at the start of the body, where a description block
    // would begin.
    chunk.clearOverrun();
    chunk.size = static_cast<unsigned int>(chunk.getInt());
    chunk.version = chunk.getInt();
    chunk.tempo = chunk.getFloat();
    chunk.sampleRate = chunk.getFloat();
    chunk.type = static_cast<unsigned int>(chunk.getInt());
    return chunk.hasOverrun() ? 0 : chunk.type;
}

// The bank folders of the root and each one's preset files, in listing order.
template <typename Visit>
void forEachPresetFile(const std::string& root, Visit visit)
{
    if (root.empty())
        return;
    std::vector<std::string> banks;
    OT_ScanFolder(root.c_str(), banks, kOTFolderTypeFolders);
    for (const std::string& bank : banks) {
        // The root must already end with "/", since the bank name is joined straight to it.
        const std::string folder = root + bank + "/";
        std::vector<std::string> files;
        OT_ScanFolder(folder.c_str(), files, kOTFolderTypeFiles);
        for (const std::string& file : files)
            visit(bank, file, folder + file);
    }
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test keeps the subtraction from wrapping when the text is shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A name of one entry of its folder, as a bank below the root or a file in a bank is named: a
// preset's path joins them to the root, and "..", a leading "/" or a path of several parts
// would lead it out of its bank.
bool isEntryName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

const char* placeholderTag()
{
    const float r = OTLIB::getRandValue(0);
    // Scales the random value to an index: 0.5 gives 1.65, cut to 1 for "Nice", and 0.95 gives
    // 3.135, cut to 3 for "Fett". The clamp keeps the index inside the table.
    const int k = static_cast<int>(static_cast<double>(r) * 3.3);
    return kPlaceholderTags[std::clamp(k, 0, 3)];
}

template <typename Less>
bool compareThrough(const OTPresetStorage* storage, std::uint32_t a, std::uint32_t b, Less less)
{
    // An index at or past descriptionCount is refused even if the vector is longer, since the
    // elements there are unused spares. less must be strict, as std::sort requires.
    if (!storage || a >= storage->descriptionCount || b >= storage->descriptionCount)
        return false;
    return less(storage->descriptions[a], storage->descriptions[b]);
}

}  // namespace

// Starting at emptyDescription gives currentPreset a valid target before any preset is chosen.
OTPresetStorage::OTPresetStorage() : currentPreset(&emptyDescription) {}

std::string OTPresetStorage::presetRoot()
{
    char root[OTRegistry::kTextCapacity] = {};
    return getkeyvalue("presetpath0", root) ? std::string(root) : std::string();
}

std::string OTPresetStorage::databasePath()
{
    return withSeparator(presetRoot()) + kDatabaseName;
}

// Writes the version, then for each accepted file a marker, seven texts and the rating, and last
// the end marker. The database lies in the root itself, so the scan, which looks inside the bank
// folders, does not meet it. Files are not filtered by extension here; readDatabaseFile gives an
// empty fileName to a record whose name lacks it.
bool OTPresetStorage::createDatabaseFile()
{
    OTStreamChunk db;
    if (!db.WriteToFile(databasePath().c_str(), false))
        return false;
    db.addInt(kDatabaseVersion);
    forEachPresetFile(withSeparator(presetRoot()), [&](const std::string& bank, const std::string& file,
                                                       const std::string& path) {
        OTStreamChunk preset;
        const unsigned int type = openWithHeader(preset, path);
        // Skipped before the marker is written, so a rejected file leaves no partial record
        // behind.
        if (type == 0 || type == OTChunk::kTypeAccepted3 || type == OTChunk::kTypeAccepted4)
            return;
        OTPresetDescription d;
        if (type == OTChunk::kTypePlain) {
            d.name = file;
            d.author = kMakerName;
            d.tag1 = bank;
            d.tag3 = placeholderTag();
        } else if (type == OTChunk::kTypeWithDescription) {
            // A new description is called "name", and blocks above version 11001 store no name.
            // Without the clear, the test below would never fall back to the file's name.
            d.name.clear();
            d.getFromChunk(preset, keepCase);
            if (d.name.empty())
                d.name = file;
        } else {
            OTChunk::tellNoValidFormat(path);
            return;
        }
        db.addInt(static_cast<int>(kRecordMarker));
        // The order must match the reader's list of fields. The bank where the file was found is
        // written as the folder, not the one its block may store.
        const std::string* texts[] = {&d.name, &bank, &d.author, &d.tag1, &d.tag2, &d.tag3, &d.tag4};
        for (const std::string* t : texts)
            db.addString(t->c_str());
        db.addInt(static_cast<int>(d.rating));
    });
    // readDatabaseFile accepts nothing without this marker, so a database cut short is ignored as
    // a whole.
    db.addInt(static_cast<int>(kEndMarker));
    return db.finish();
}

void OTPresetStorage::readDatabaseFile()
{
    // Read whole into memory: the bounds checks of every text then cost no file positioning.
    // The records join the storage only once the end marker is reached, so a missing, foreign or
    // damaged file leaves the storage and its lists as they were.
    OTChunk db;
    if (!db.LoadFromFile(databasePath().c_str(), false) || db.type != OTChunk::kTypePlain)
        return;
    db.getInt();
    std::vector<OTPresetDescription> records;
    while (true) {
        const unsigned int marker = static_cast<unsigned int>(db.getInt());
        // Ends the loop for a file that runs out before its end marker.
        if (db.hasOverrun())
            return;
        if (marker == kEndMarker)
            break;
        OTPresetDescription d;
        bool ok = true;
        // Once a text fails, ok stays false and the remaining ones are not read.
        for (std::string* t : {&d.name, &d.folder, &d.author, &d.tag1, &d.tag2, &d.tag3, &d.tag4})
            ok = ok && readBoundedText(db, *t);
        d.rating = static_cast<std::uint32_t>(db.getInt());
        // One bad record refuses the whole file. The folder is checked because buildPath later
        // joins it to the root.
        if (!ok || db.hasOverrun() || !isEntryName(d.folder))
            return;
        // The writer stores the file's name as its bank lists it; the scan takes such a file
        // when it carries the extension and names it without. A name an old description block
        // stored instead names no file.
        d.fileName = isEntryName(d.name) && endsWith(d.name, presetExtension) ? getFileNameWithoutExtension(d.name)
                                                                               : std::string();
        records.push_back(d);
    }
    for (const OTPresetDescription& d : records)
        appendDescription(d);
    buildTagLists();
}

// Fills the storage from the preset files themselves, taking only those with the preset extension,
// and then makes a result list of all presets sorted by name.
void OTPresetStorage::readDirect()
{
    forEachPresetFile(withSeparator(presetRoot()), [&](const std::string& bank, const std::string& file,
                                                       const std::string& path) {
        OTStreamChunk preset;
        const unsigned int type = openWithHeader(preset, path);
        if (!endsWith(file, presetExtension))
            return;
        OTPresetDescription d;
        if (type == OTChunk::kTypePlain) {
            d.author = kNoAuthor;
            d.tag1 = d.tag2 = d.tag3 = d.tag4 = kUntagged;
        } else if (type == OTChunk::kTypeWithDescription) {
            d.getFromChunk(preset, keepCase);
        }
        // Set after the block is read, so the file's real place wins over a folder stored in it
        // and the built path leads back to this file.
        d.folder = bank;
        d.fileName = getFileNameWithoutExtension(file);
        // Only the display name is put in capitals; fileName keeps its case because it is used to
        // open the file.
        d.name = getFileNameWithoutExtension(keepCase ? file : ot_ToUpper(file));
        appendDescription(d);
    });
    buildTagLists();
    // Must come before the sort below, whose comparison reads the records through this pointer.
    g__storage = this;
    resultIndices.clear();
    for (std::uint32_t k = 0; k < descriptionCount; ++k)
        resultIndices.push_back(k);
    std::sort(resultIndices.begin(), resultIndices.end(), sortAlphaUp_);
}

// Copies the description to the end and numbers it with its position, the index used by the tag
// and author lists. The argument must not be an element of descriptions: when the array is full,
// alloc replaces it before the copy is made.
void OTPresetStorage::appendDescription(const OTPresetDescription& description)
{
    if (descriptionCount == descriptionCapacity)
        alloc();
    OTPresetDescription& d = descriptions[descriptionCount];
    d = description;
    d.index = descriptionCount;
    ++descriptionCount;
}

void OTPresetStorage::alloc()
{
    // Doubling keeps the number of copies low as presets are added. The vector is filled with
    // default records up to its capacity, so descriptionCount, not size(), tells how many are
    // real. Pointers and references to earlier records become invalid here.
    const std::uint32_t capacity = descriptionCapacity == 0 ? kFirstCapacity : descriptionCapacity * 2;
    std::vector<OTPresetDescription> grown(capacity);
    std::copy(descriptions.begin(), descriptions.begin() + descriptionCount, grown.begin());
    descriptions.swap(grown);
    descriptionCapacity = capacity;
}

// Enters each preset once under each of its different tags: "Bass", "Bass", "Lead", "Lead" makes
// two calls, for tag1 and tag3. An empty tag gets an entry like any other. Indices are visited in
// rising order, so no sorting is asked for.
void OTPresetStorage::buildTagLists()
{
    for (std::uint32_t i = 0; i < descriptionCount; ++i) {
        const OTPresetDescription& d = descriptions[i];
        addTagToList(i, d.tag1, false);
        if (d.tag2 != d.tag1)
            addTagToList(i, d.tag2, false);
        if (d.tag3 != d.tag1 && d.tag3 != d.tag2)
            addTagToList(i, d.tag3, false);
        if (d.tag4 != d.tag1 && d.tag4 != d.tag2 && d.tag4 != d.tag3)
            addTagToList(i, d.tag4, false);
        addTagToAuthorList(i, d.author);
    }
}

// True only when the tag was new and got its own entry; adding to an existing entry, or finding
// the index already there, gives false. Pass sort when indices arrive out of order and the list
// has to stay ascending, as resultInBoth needs.
bool OTPresetStorage::addTagToList(std::uint32_t index, const std::string& tag, bool sort)
{
    for (std::uint32_t k = 0; k < tagCount; ++k) {
        std::vector<std::uint32_t>& presets = tagList[k].presets;
        if (tagList[k].name != tag)
            continue;
        if (std::find(presets.begin(), presets.end(), index) != presets.end())
            return false;
        presets.push_back(index);
        if (sort)
            std::sort(presets.begin(), presets.end());
        return false;
    }
    allocMoreTaglist();
    // Taken after the list has grown, since growing may move the entries and leave older
    // references invalid.
    OTTagListEntry& entry = tagList[tagCount - 1];
    entry.name = tag;
    entry.selected = false;
    entry.presets = {index};
    return true;
}

// Does not look for the index first, so a second call for the same preset and author would list it
// twice.
void OTPresetStorage::addTagToAuthorList(std::uint32_t index, const std::string& author)
{
    for (std::uint32_t k = 0; k < authorCount; ++k) {
        if (authorList[k].name == author) {
            authorList[k].presets.push_back(index);
            return;
        }
    }
    allocMoreAuthorTaglist();
    OTTagListEntry& entry = authorList[authorCount - 1];
    entry.name = author;
    entry.selected = false;
    entry.presets = {index};
}

// Keeps tagCount equal to the vector's size, unlike the author list, which holds spare entries
// past authorCount.
void OTPresetStorage::allocMoreTaglist()
{
    tagList.emplace_back();
    tagCount = static_cast<std::uint32_t>(tagList.size());
}

void OTPresetStorage::allocMoreAuthorTaglist()
{
    ++authorCount;
    if (authorCount > authorCapacity) {
        // Comes to authorCount + kAuthorSpare, so the next kAuthorSpare new authors fit without
        // another resize.
        authorCapacity = authorCount - 1 + kAuthorSpare + 1;
        authorList.resize(authorCapacity);
    }
}

// Takes a preset out of the entry called name, and drops the entry when it held a single preset;
// true only in that case. That single preset is not compared with index, so the caller must pass a
// name the preset is really listed under.
bool OTPresetStorage::removeFromList(std::vector<OTTagListEntry>& list, std::uint32_t& count, std::uint32_t index,
                                     const std::string& name)
{
    for (std::uint32_t k = 0; k < count; ++k) {
        OTTagListEntry& entry = list[k];
        if (entry.name != name)
            continue;
        if (entry.presets.size() != 1) {
            entry.presets.erase(std::remove(entry.presets.begin(), entry.presets.end(), index), entry.presets.end());
            return false;
        }
        // The last entry fills the gap, so the order changes: removing A from A, B, C leaves C, B.
        // The freed place is blanked but stays in the vector, and callers must go by count.
        entry = list[count - 1];
        list[count - 1] = OTTagListEntry();
        --count;
        return true;
    }
    return false;
}

bool OTPresetStorage::removeTagPreset(OTPresetDescription* description, const std::string& tag)
{
    if (!description)
        return false;
    const bool removed = removeFromList(tagList, tagCount, description->index, tag);
    // Cuts off the blanked entry; otherwise allocMoreTaglist, which takes tagCount from the size,
    // would count it again.
    tagList.resize(tagCount);
    return removed;
}

// Finds the entry through the author now in the description, so call it before that field is
// changed.
bool OTPresetStorage::removeAuthorPreset(OTPresetDescription* description)
{
    return description && removeFromList(authorList, authorCount, description->index, description->author);
}

// Replaces the description block of an existing preset file and keeps the rest of its body. The
// old file is loaded whole before the same path is opened for writing, since the body is copied
// from memory. True means the new description is in the file.
bool OTPresetStorage::updatePreset(OTPresetDescription* description)
{
    // Only a file of a bank below the root is rewritten.
    if (!description || !isEntryName(description->folder) || !isEntryName(description->fileName))
        return false;
    // Zeroed because buildPath leaves the buffer's start as it is when the settings key is absent.
    char path[OTPresetDescription::kPathCapacity] = {};
    if (!description->getFinalPath(path, presetExtension.c_str()))
        return false;
    OTChunk loaded;
    if (!loaded.LoadFromFile(path, false))
        return false;
    if (loaded.type == OTChunk::kTypeWithDescription) {
        // The values read are thrown away; reading serves to move loaded.position past the old
        // block, whose length depends on its version and texts. For other types the position
        // stays, and everything from there on is copied behind the new block.
        OTPresetDescription scratch;
        scratch.getFromChunk(loaded, keepCase);
    }
    // Neither limit is trusted alone: a header size of 500 with 480 words loaded ends the copy at
    // 480. With the position at 60, 420 words or 1680 bytes are copied. Holding start at or below
    // end keeps the subtraction from wrapping.
    const unsigned int end = std::min(loaded.size, loaded.getBufferWords());
    const unsigned int start = std::min(loaded.position, end);

    OTStreamChunk out;
    // Any errno found after the save then comes from it and not from an earlier call.
    errno = 0;
    bool ok = out.WriteToFile(path, true);
    if (ok) {
        description->addToChunk(out);
        out.writeBytes(loaded.getBuffer() + start, (end - start) * 4);
        ok = out.finish();
    }
    if (ok)
        return true;
    const std::string reason = CFAtomicFile::failureReason();
    // Only its sync missed: the file holds the new description.
    if (CFAtomicFile::unsynced() != CFUnsynced::no) {
        OTMSGBOX("the preset %s was %s", path, reason.c_str());
        return true;
    }
    OTMSGBOX("saving preset to %s failed: %s", path, reason.c_str());
    return false;
}

// Compares bytes, so capitals sort before small letters: "Zoo" comes before "apple". Equal names
// answer false both ways, and std::sort may leave them in any order.
bool sortAlphaUp(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.name < y.name; });
}

bool sortAlphaDown(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.name > y.name; });
}

bool sortAuthorUp(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.author < y.author; });
}

bool sortAuthorDown(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.author > y.author; });
}

bool sortRatingUp(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.rating < y.rating; });
}

// Puts the highest rating first; presets with equal ratings have no fixed order among themselves.
bool sortRatingDown(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g_presetStorage, a, b, [](const auto& x, const auto& y) { return x.rating > y.rating; });
}

// Same order as sortAlphaUp, but read through g__storage, so it works during readDirect whatever
// g_presetStorage holds.
bool sortAlphaUp_(std::uint32_t a, std::uint32_t b)
{
    return compareThrough(g__storage, a, b, [](const auto& x, const auto& y) { return x.name < y.name; });
}

bool MyTagDataSortalpha(const OTTagInfo& x, const OTTagInfo& y)
{
    return x.name < y.name;
}

// The tests are joined in one condition, so an info rises by at most 1 per call even when a preset
// repeats a tag: "Bass", "Bass", "Lead", "Lead" adds 1 to each of the two names.
void raiseCount(std::vector<OTTagInfo>& infos, const std::string& t1, const std::string& t2, const std::string& t3,
                const std::string& t4)
{
    for (OTTagInfo& info : infos)
        if (info.name == t1 || info.name == t2 || info.name == t3 || info.name == t4)
            ++info.count;
}

// Walks both lists once, moving past the smaller value, so both must be in ascending order. {1, 3,
// 5} and {3, 4, 5} append 3 and 5. out is not cleared first, so matches go behind what it already
// holds.
void resultInBoth(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                  std::vector<std::uint32_t>& out)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
}

// Sorts from Z to A without regard to case, since the larger text comes first: "b" goes before
// "A".
bool alphasortupper(const std::string& s, const std::string& t)
{
    return ot_ToUpper(s) > ot_ToUpper(t);
}

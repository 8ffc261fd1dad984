// The plug-in object's NKS side: the parameter pages it publishes to hosts that support them,
// the vendor-specific property answers, and the batch converters between presets and NKS files.

#include "UniClient/OTUniClientNKS.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFileio.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTChunkNKS.h"
#include "UniClient/OTUniClient.h"
#include "UniClient/UniClientText.h"
#include "engine/OTLfo.h"

namespace {

// The page list is addressed by fixed index: the slots come first, entry 8 is the mix, and entries
// 9 to 15 stay empty. Code that writes these indices needs a list of at least this size.
constexpr int kNumPageEntries = 16;
constexpr VstInt32 kPagesMessage = 0x22;
constexpr VstInt32 kHostMessageBase = 0x4B490000;
constexpr unsigned int kGetProperty = 0x4E49;
constexpr unsigned int kSetProperty = 0x6E69;
constexpr unsigned int kPropertyInfo = 0x4E69;
constexpr VstInt32 kResetLfoIndex = 420;
constexpr VstIntPtr kResetLfoValue = 911;
constexpr const char* kNKSCallbacks = "NIMKPIVendorSpecificCallbacks";
constexpr const char* kAutoAssignmentKey = "NKS Auto Assignment";
constexpr unsigned int kPluginId = static_cast<unsigned int>(OTFourCC('o', 't', 'p', 'x'));

// What a host learns about a property: its byte size and whether it may be set.
struct PropertyInfoRecord {
    int64_t size;
    uint8_t settable;
};

struct PropertyRow {
    unsigned int id;
    unsigned long size;
    bool settable;
};

// Columns are id, byte size and settable. getVendorSpecificProperty has its own switch over the
// same four ids, so a new row needs a case there too.
constexpr PropertyRow kProperties[] = {{12, 4, false}, {13, 4, true}, {28, 1, false}, {32, 8, true}};

const PropertyRow* findProperty(unsigned int id)
{
    for (const PropertyRow& row : kProperties)
        if (row.id == id)
            return &row;
    return nullptr;
}

// An empty slot counts as type -1, so emptying a slot shows up as a change just as swapping its
// effect does.
int effectTypeOf(const KnobEngine& slot)
{
    return slot.getEffect() ? slot.getEffect()->type : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parameter pages

void OTUniClient::InitNKS()
{
    nksPages.reserve(kNumPageEntries);
    for (int i = 0; i < kNumPageEntries; ++i)
        nksPages.push_back(otnks::ParameterAssignment());
    updateAssignment(nksPages);
    // Publishing is left to the first timer tick, which tests this flag.
    nksPublishPending.store(true);
    nksReceiver.owner = this;

    OTRegistry registry("Plexima", nullptr);
    int automatic = 1;
    // A missing setting is written back as 1, so automatic updates are on by default and the key
    // exists from then on.
    if (!registry.getkeyvalue(kAutoAssignmentKey, &automatic)) {
        automatic = 1;
        registry.setkeyvalue(kAutoAssignmentKey, 1);
    }
    nksUpdatesOff = automatic == 0;
    // Records the types the initial page describes. Without this the first tick could publish once
    // for the pending flag and again for supposed changes.
    for (int s = 0; s < kNumSlots; ++s)
        nksPublishedType[s] = effectTypeOf(slots[s]);
    // Started last, once the receiver has its owner and the page list and types are filled in.
    nksTimer.start();
}

void OTUniClient::DeInitNKS()
{
    // The check lets this be called repeatedly, which onNKSTimer does whenever it runs with
    // updates off.
    if (nksTimer.isRunning())
        nksTimer.stop();
}

void OTUniClient::updateAssignment(std::vector<otnks::ParameterAssignment>& list)
{
    // The code below writes up to index 15 without further checks, so a shorter list is reported
    // and left untouched.
    if (list.size() < static_cast<size_t>(kNumPageEntries)) {
        OTMSGBOX(" OTUniClient::updateAssignment() \nparameter page not properly created");
        return;
    }
    for (int s = 0; s < kNumSlots; ++s) {
        const int type = effectTypeOf(slots[s]);
        list[s].id = s;
        // The type is checked from both sides before it indexes fxinfo: an empty slot (-1) or a
        // type past the table gets an empty name.
        list[s].name = type >= 0 && static_cast<unsigned int>(type) < kNumFXTypes ? fxinfo[type].name : "";
        list[s].section = s == 0 ? "Effects" : "";
    }
    list[8].id = kDryWet;
    list[8].name = "Mix";
    list[8].section = "Dry/Wet";
    for (int i = 9; i < kNumPageEntries; ++i) {
        // An id of -1 marks an entry with no parameter. Clearing the texts also removes whatever
        // an earlier use of the list left there.
        list[i].id = -1;
        list[i].name.clear();
        list[i].section.clear();
    }
}

void OTUniClient::publishNKSPages()
{
    // Rebuilt on each call, so the host gets the effects now in the slots, not those from when the
    // list was made.
    updateAssignment(nksPages);
    unsigned char* packed = nullptr;
    const int length = OTChunkNKS::toBinary(nksPages, &packed);
    // The message code joins both constants: 0x4B490000 | 0x22 = 0x4B490022. Nothing is sent for
    // an empty result or a host without the callbacks.
    if (length != 0 && canHostDo(const_cast<char*>(kNKSCallbacks)))
        callHost(audioMasterVendorSpecific, kHostMessageBase | kPagesMessage, length, packed, 0.0f);
    // The packed array belongs to this method and is freed whether or not it was sent; deleting a
    // null pointer does nothing.
    delete[] packed;
}

bool OTTimerReceiverNKS::onTimer()
{
    if (owner)
        owner->onNKSTimer();
    return true;
}

void OTUniClient::onNKSTimer()
{
    // exchange reads and clears the flag in one step, so a request made while publishing is kept
    // for the next tick.
    if (nksPublishPending.exchange(false))
        publishNKSPages();
    if (!nksUpdatesOff) {
        bool published = false;
        for (int s = 0; s < kNumSlots; ++s) {
            const int type = effectTypeOf(slots[s]);
            if (type == nksPublishedType[s])
                continue;
            // One publication covers all slots. If slots 2 and 5 changed since the last tick, slot
            // 2 triggers it and slot 5 only has its type recorded.
            if (!published) {
                publishNKSPages();
                published = true;
            }
            nksPublishedType[s] = type;
        }
    } else {
        // With automatic updates off, the pending publication above has been handled by now, so
        // the timer is stopped and later effect changes aren't sent.
        DeInitNKS();
    }
}

// Takes the current effects as already published and cancels the pending request, so the next tick
// sends nothing unless a slot changes type in between.
void OTUniClient::AvoidOneTimeInit()
{
    for (int s = 0; s < kNumSlots; ++s)
        nksPublishedType[s] = effectTypeOf(slots[s]);
    nksPublishPending.store(false);
}

bool OTUniClient::notifyNKSHost(int code, void* data, unsigned long size)
{
    if (!canHostDo(const_cast<char*>(kNKSCallbacks)))
        return false;
    // The byte count travels in the value argument. Only an answer of exactly 1 counts as success.
    return callHost(audioMasterVendorSpecific, code | kHostMessageBase, static_cast<VstIntPtr>(size), data, 0.0f) == 1;
}

// ---------------------------------------------------------------------------------------------
// Vendor-specific answers

VstIntPtr OTUniClient::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Both numbers must match to reset the LFO phases. The call still goes on below, where index
    // 420 has an upper half of 0, matches no operation and returns 0.
    if (index == kResetLfoIndex && value == kResetLfoValue) {
        for (KnobEngine& slot : slots) {
            if (slot.getLfo1())
                slot.getLfo1()->resetPhase();
            if (slot.getLfo2())
                slot.getLfo2()->resetPhase();
        }
    }
    return NKSvendorSpecific(index, value, ptr, opt);
}

VstIntPtr OTUniClient::NKSvendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The upper 16 bits select the operation and the lower 16 the property: 0x4E49000D splits into
    // 0x4E49, a read, and id 13. Going through unsigned keeps the sign bit from spreading in the
    // shift.
    const auto word = static_cast<uint32_t>(index);
    const unsigned int operation = word >> 16;
    const unsigned int id = word & 0xFFFF;
    switch (operation) {
    case kGetProperty:
        return getVendorSpecificProperty(id, ptr) ? 1 : 0;
    case kSetProperty:
        // Negative sizes are refused before the cast, which would turn them into huge unsigned
        // values.
        return value >= 0 && setVendorSpecificProperty(id, ptr, static_cast<unsigned long>(value)) ? 1 : 0;
    case kPropertyInfo: {
        unsigned long size = 0;
        bool settable = false;
        if (!getVendorSpecificPropertyInfo(id, size, settable))
            return 0;
        // The record is optional: with a null pointer the answer 1 still tells the host that the
        // property exists.
        if (ptr) {
            auto* record = static_cast<PropertyInfoRecord*>(ptr);
            record->size = static_cast<int64_t>(size);
            record->settable = settable ? 1 : 0;
        }
        return 1;
    }
    default:
        return 0;
    }
}

bool OTUniClient::getVendorSpecificPropertyInfo(unsigned int id, unsigned long& size, bool& settable)
{
    const PropertyRow* row = findProperty(id);
    // For an unknown id the two output arguments keep the caller's values.
    if (!row)
        return false;
    size = row->size;
    settable = row->settable;
    return true;
}

bool OTUniClient::getVendorSpecificProperty(unsigned int id, void* data)
{
    switch (id) {
    case 12:
    case 13: {
        if (!data)
            return false;
        const int32_t answer = id == 12 ? 1 : 0;
        // Copies exactly 4 bytes, the size listed for ids 12 and 13, and makes no demand on the
        // alignment of the host's buffer. Id 12 answers 1 and id 13 answers 0.
        std::memcpy(data, &answer, sizeof(answer));
        return true;
    }
    case 28:
        return true;
    case 32:
        return data != nullptr;
    default:
        return false;
    }
}

bool OTUniClient::setVendorSpecificProperty(unsigned int id, const void* data, unsigned long size)
{
    // Nothing is stored: the answer only tells whether the value would be accepted.
    const PropertyRow* row = findProperty(id);
    // The size must match the table exactly: id 13 takes 4 bytes and id 32 takes 8, while 12 and
    // 28 are refused at any size.
    if (!row || !row->settable || size != row->size)
        return false;
    return data != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Conversions

unsigned int OTUniClient::getColorID(float v)
{
    // Maps 0..1 to 0..17: 0.5 gives 9, and 0.95 gives 17.1 and so 17. The negated comparison is
    // also true for NaN, so NaN and negative values end at 17 and never reach the cast.
    if (!(v >= 0.0f) || v * 18.0f >= 17.0f)
        return 17;
    return static_cast<unsigned int>(v * 18.0f);
}

unsigned int OTUniClient::getNote(float v)
{
    // The same scheme with 128 steps: 0.5 gives note 64, while 1.0, negative values and NaN give
    // 127.
    if (!(v >= 0.0f) || v * 128.0f >= 127.0f)
        return 127;
    return static_cast<unsigned int>(v * 128.0f);
}

int ot_nks_upscale(float v, float n)
{
    // The cap at n - 1 keeps v = 1 in the last step: with n = 18 it gives 17, not 18. fmin ignores
    // a single NaN, so a NaN v also gives n - 1, and the test below catches a NaN n. Negative
    // results aren't raised to 0.
    const float scaled = std::fmin(v * n, n - 1.0f);
    if (std::isnan(scaled))
        return 0;
    // Converting a float outside the int range is undefined, so both ends are clamped first.
    // INT_MAX rounds up to 2^31 as a float, hence >= and not >.
    if (scaled >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (scaled <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(scaled);
}

// Has the shape of a thread entry function and does the work of one timer tick; a null argument
// does nothing.
void* OT_NKS_Thread(void* p)
{
    if (p)
        static_cast<OTUniClient*>(p)->onNKSTimer();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Batch converters

namespace {

// What a converter's callback needs besides the file: the plug-in and the folders it writes to.
struct ConversionRun {
    OTUniClient* plugin;
    std::string outputRoot;
    std::string nksRoot;
};

// The folder a converted file goes to: the output root, then the source file's folder name.
std::string outputFolder(const ConversionRun& run, const char* path)
{
    return withSlash(withSlash(run.outputRoot) + getFolderName(path));
}

// The plug-in's page list, rebuilt for its current slots (created when no NKS host made it).
const std::vector<otnks::ParameterAssignment>& refreshedPages(OTUniClient* plugin)
{
    std::vector<otnks::ParameterAssignment>& pages = plugin->getNKSPages();
    // The size is corrected first because updateAssignment refuses a list with fewer than 16
    // entries.
    if (pages.size() < static_cast<size_t>(kNumPageEntries))
        pages.resize(kNumPageEntries);
    plugin->updateAssignment(pages);
    return pages;
}

// The plug-in's current state into the NKS object (the bytes stay the plug-in's).
void takePluginState(OTUniClient* plugin, OTChunkNKS& nks)
{
    void* data = nullptr;
    const VstInt32 bytes = plugin->getChunk(&data, false);
    // A zero or negative byte count becomes a null pointer with length 0, so a failed read can't
    // turn into a huge unsigned length.
    nks.setChunk(bytes > 0 ? data : nullptr, bytes > 0 ? static_cast<unsigned int>(bytes) : 0u);
}

// A name read from inside a file becomes a file name only when it names no other folder.
std::string safeFileName(const std::string& name, const std::string& fallback)
{
    // For example "../Lead" contains a slash and is replaced by the fallback, while "Lead" is
    // kept.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return fallback;
    return name;
}

bool loadNKSState(OTUniClient* plugin, OTChunkNKS& nks)
{
    void* data = nullptr;
    unsigned int length = 0;
    // setChunk takes a signed 32-bit length, so anything above INT_MAX is refused before the cast.
    if (!nks.getChunk(&data, &length) || length > static_cast<unsigned int>(INT_MAX))
        return false;
    plugin->setChunk(data, static_cast<VstInt32>(length), false);
    return true;
}

// Passes the state through the plug-in: load it, rebuild the pages from the resulting slots, then
// take it back. The same NKS object is written out, so fields not assigned here stay as they were
// read.
void nks2nks(const char* path, void* context)
{
    const auto& run = *static_cast<ConversionRun*>(context);
    OTChunkNKS nks(path, kPluginId);
    if (!loadNKSState(run.plugin, nks))
        return;
    run.plugin->onNKSTimer();
    nks.parameters = refreshedPages(run.plugin);
    // The name is set before the state is taken, so the chunk is produced with the new name
    // already in the plug-in.
    run.plugin->setCurrentPresetName(getFileNameWithoutExtension(path));
    takePluginState(run.plugin, nks);
    nks.writeNKS((outputFolder(run, path) + getFileNameWithExtension(path)).c_str());
}

// Combines two sources: the sound comes from the preset, the remaining details from an NKS file of
// the same folder and base name below nksRoot.
void chunk2nks2(const char* path, void* context)
{
    const auto& run = *static_cast<ConversionRun*>(context);
    OTChunk chunk;
    if (!chunk.LoadFromFile(path, true))
        return;
    run.plugin->load(path, -1, nullptr, nullptr);
    const std::string baseName = getFileNameWithoutExtension(path);
    OTChunkNKS nks((withSlash(withSlash(run.nksRoot) + getFolderName(path)) + baseName + ".nksf").c_str(), kPluginId);
    void* data = nullptr;
    unsigned int length = 0;
    // Used only to find out whether the matching NKS file gave any content; the data itself is
    // replaced below. Presets without a match are collected in s_MissingNKS and produce no output.
    if (!nks.getChunk(&data, &length)) {
        s_MissingNKS.push_back(path);
        return;
    }
    takePluginState(run.plugin, nks);
    nks.bankchain = {"Plexima", "Orvik Tone"};
    nks.writeNKS((outputFolder(run, path) + safeFileName(nks.name, baseName) + ".nksf").c_str());
}

void chunk2nks(const char* path, void* context)
{
    const auto& run = *static_cast<ConversionRun*>(context);
    OTChunk chunk;
    if (!chunk.LoadFromFile(path, true))
        return;
    // The plug-in loads the preset only so that the pages below name its effects; the state stored
    // in the NKS file comes straight from the preset's own words.
    run.plugin->load(path, -1, nullptr, nullptr);
    // Only the words the header names and the file really holds.
    const unsigned int words = std::min(chunk.size, chunk.getBufferWords());
    OTChunkNKS nks(chunk.getBuffer(), words * 4, kPluginId);
    const std::string folder = getFolderName(path);
    nks.author = "Orvik Tone";
    nks.name = getFileNameWithoutExtension(path);
    nks.vendor = "Orvik Tone";
    nks.deviceType = "FX";
    nks.bankchain = {"Plexima", folder};
    // Presets from this folder carry their own author and bank name in place of the general ones
    // set above.
    if (folder == "Presets By Quorrin") {
        nks.bankchain[1] = "Quorrin";
        nks.author = "Quorrin";
    }
    nks.parameters = refreshedPages(run.plugin);
    nks.writeNKS((outputFolder(run, path) + nks.name + ".nksfx").c_str());
}

void saveAsPreset(const ConversionRun& run, const char* path)
{
    const std::string target = outputFolder(run, path) + getFileNameWithoutExtension(path) + ".otp";
    run.plugin->save(target.c_str(), 0, "otp", "Plexima", nullptr);
}

void chunk2chunk(const char* path, void* context)
{
    const auto& run = *static_cast<ConversionRun*>(context);
    OTChunk chunk;
    if (!chunk.LoadFromFile(path, true))
        return;
    // The file is rewritten by loading it into the plug-in and saving again, so the output is what
    // save produces, not a copy of the input bytes.
    run.plugin->load(path, -1, nullptr, nullptr);
    saveAsPreset(run, path);
}

void nks2chunk(const char* path, void* context)
{
    const auto& run = *static_cast<ConversionRun*>(context);
    OTChunkNKS nks(path, kPluginId);
    if (!loadNKSState(run.plugin, nks))
        return;
    // Called for its effect on the plug-in's page list; the returned reference isn't needed.
    refreshedPages(run.plugin);
    saveAsPreset(run, path);
}

// The source folder of the preset converters: the one given, else the setting "presetpath0".
std::string presetSource(const char* folder)
{
    // Only a null folder falls back to the setting. An empty string is passed on, and convert then
    // does nothing, as it does when the setting is missing.
    if (folder)
        return folder;
    char text[OTRegistry::kTextCapacity] = {};
    return OTRegistry("Plexima", nullptr).getkeyvalue("presetpath0", text) ? std::string(text) : std::string();
}

void convert(OTUniClient* plugin, const std::string& source, const char* outputRoot, const char* nksRoot,
             void (*callback)(const char*, void*))
{
    if (source.empty() || !outputRoot)
        return;
    // A null nksRoot becomes an empty string, since a std::string can't be built from a null
    // pointer; only chunk2nks2 reads it.
    ConversionRun run{plugin, outputRoot, nksRoot ? nksRoot : ""};
    OTFileio::walkthroughFolder(source.c_str(), callback, &run, kOTWalkOneLevel);
}

} // namespace

void OTUniClient::OTNKS2NKS(const char* sourceFolder, const char* outputRoot)
{
    // NKS sources have no stored default folder: a null source becomes empty and convert returns
    // at once.
    convert(this, sourceFolder ? sourceFolder : "", outputRoot, nullptr, nks2nks);
}

void OTUniClient::OTChunk2OTChunkNKS2(const char* sourceFolder, const char* nksRoot, const char* outputRoot)
{
    // This conversion needs the existing NKS files, so without their root nothing is walked.
    if (nksRoot)
        convert(this, presetSource(sourceFolder), outputRoot, nksRoot, chunk2nks2);
}

void OTUniClient::OTChunk2OTChunkNKS(const char* sourceFolder, const char* outputRoot)
{
    convert(this, presetSource(sourceFolder), outputRoot, nullptr, chunk2nks);
}

void OTUniClient::OTChunk2OTChunk(const char* sourceFolder, const char* outputRoot)
{
    convert(this, presetSource(sourceFolder), outputRoot, nullptr, chunk2chunk);
}

void OTUniClient::OTNKS2OTChunk(const char* sourceFolder, const char* outputRoot)
{
    convert(this, sourceFolder ? sourceFolder : "", outputRoot, nullptr, nks2chunk);
}

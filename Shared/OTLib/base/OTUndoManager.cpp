/*
 * Keeps undo entries in a vector split by position: entries below it can be undone, those from it
 * on can be redone. Recording must happen before the edit; it captures the old state, deletes the
 * redo entries and appends. An undo first captures the current state into the same entry, then
 * applies the before side, and a redo applies the after side. The entry's kind decides whether an
 * object, a single value or the whole plug-in state is handled. While a step runs the busy flag is
 * set, so edits triggered by restoring are not recorded.
 */
#include "OTLib/base/OTUndoManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTCompression.h"
#include "OTLib/base/OTUndoEntry.h"
#include "OTLib/plugin/OTPluginBase.h"

namespace {

// Clears the busy flag however an undo or redo step ends.
class BusyScope
{
public:
    explicit BusyScope(bool& flagIn) : flag(flagIn) { flag = true; }
    ~BusyScope() { flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag;
};

// The words a compressed snapshot inflates to, as a chunk that owns them; null when the data
// does not inflate to its recorded size.
std::unique_ptr<OTChunk> inflateSnapshot(const OTCompressedData& data)
{
    std::unique_ptr<unsigned char[]> bytes(data.unCompress());
    if (!bytes)
        return nullptr;
    // compressState records a word count times 4, so nothing is lost here: 4096 bytes give 1024
    // words.
    const unsigned int wordCount = data.size / 4;
    auto* words = new (std::nothrow) unsigned int[wordCount > 0 ? wordCount : 1]();
    if (!words)
        return nullptr;
    std::memcpy(words, bytes.get(), static_cast<std::size_t>(wordCount) * 4);
    auto chunk = std::make_unique<OTChunk>(words, wordCount);
    chunk->measureOnly = false;
    return chunk;
}

} // namespace

OTUndoManager::~OTUndoManager()
{
    while (!entries.empty()) {
        delete entries.back();
        entries.pop_back();
    }
}

void OTUndoManager::createUndo(OTUndoEntry* entry)
{
    if (!entry)
        return;
    if (busy) {
        delete entry;
        return;
    }
    // A new edit discards what could be redone: with 5 entries and position 3, the entries at 4
    // and 3 are deleted and the new one takes index 3.
    while (entries.size() > position) {
        delete entries.back();
        entries.pop_back();
    }
    entries.push_back(entry);
    if (entries.size() >= static_cast<std::size_t>(maximum)) {
        delete entries.front();
        entries.erase(entries.begin());
    }
    // Taken from the size after the trim, so dropping the oldest entry cannot leave it one too
    // high.
    position = entries.size();
    canUndoLevel = 1.0f;
}

void OTUndoManager::createUndo(OTChunkableClass* object)
{
    // The overload taking an entry tests busy as well, but testing here avoids making a snapshot
    // only to delete it.
    if (busy || !object)
        return;
    auto* entry = new OTUndoEntry(object);
    saveClass(object, *entry->undoChunk);
    createUndo(entry);
}

void OTUndoManager::createUndo(int index, float* value)
{
    if (busy || !value)
        return;
    auto* entry = new OTUndoEntry(static_cast<long>(index));
    entry->valuePointer = value;
    entry->undoValue = *value;
    createUndo(entry);
}

void OTUndoManager::createUndo(long index)
{
    if (busy || !pluginBase)
        return;
    if (std::find(singleParameters.begin(), singleParameters.end(), static_cast<int>(index)) == singleParameters.end()) {
        createUndo();
        return;
    }
    auto* entry = new OTUndoEntry(index);
    entry->undoValue = pluginBase->getParameter(static_cast<VstInt32>(index));
    createUndo(entry);
}

void OTUndoManager::createUndo()
{
    if (busy || !pluginBase)
        return;
    auto* entry = new OTUndoEntry();
    snapshotState(*entry->undoChunk, entry->undoData);
    createUndo(entry);
}

void OTUndoManager::snapshotState(OTChunk& chunk, OTCompressedData& data)
{
    if (compression) {
        compressState(data);
        return;
    }
    chunk.measureOnly = true;
    chunk.position = 0;
    pluginBase->save(chunk, 0, nullptr);
}

bool OTUndoManager::compressState(OTCompressedData& data)
{
    OTChunk temporary;
    temporary.position = 0;
    pluginBase->save(temporary, 0, nullptr);
    // The smaller value keeps the compressor inside the buffer should position have counted past
    // its end.
    const unsigned int wordCount = std::min(temporary.position, temporary.getBufferWords());
    data.data.clear();
    data.data.reserve(expectedSnapshotSize);
    const std::size_t byteCount = static_cast<std::size_t>(wordCount) * 4;
    if (!compress_memory(temporary.getBuffer(), byteCount, data.data)) {
        data.size = 0;
        return false;
    }
    // The size an inflation has to give back; the reserve for the next snapshot follows the
    // compressed size.
    data.size = static_cast<unsigned int>(byteCount);
    expectedSnapshotSize = static_cast<unsigned int>(data.data.size());
    return true;
}

void OTUndoManager::createRedo(OTUndoEntry* entry)
{
    if (!entry)
        return;
    if (entry->isObjectEntry()) {
        // An object's after chunk is taken at its first undo and reused by later ones, whereas a
        // whole-state snapshot is taken again at each undo.
        if (!entry->redoChunk) {
            entry->redoChunk = new OTChunk();
            saveClass(entry->object, *entry->redoChunk);
        }
    } else if (entry->valuePointer) {
        // Tested before the index because an entry made from a float carries both; the current
        // value is read from the float itself.
        entry->redoValue = *entry->valuePointer;
    } else if (entry->isValueEntry()) {
        if (pluginBase)
            entry->redoValue = pluginBase->getParameter(entry->parameterIndex);
    } else if (pluginBase) {
        if (!entry->redoChunk)
            entry->redoChunk = new OTChunk();
        snapshotState(*entry->redoChunk, entry->redoData);
    }
}

bool OTUndoManager::apply(OTUndoEntry* entry, bool undo)
{
    // Comes before the plug-in base test, so object entries also work without a base.
    if (entry->isObjectEntry()) {
        OTChunk* chunk = undo ? entry->undoChunk : entry->redoChunk;
        return chunk && loadClass(entry->object, *chunk);
    }
    if (!pluginBase)
        return false;
    if (entry->isValueEntry()) {
        pluginBase->setParameter(entry->parameterIndex, undo ? entry->undoValue : entry->redoValue);
        return true;
    }
    if (compression) {
        std::unique_ptr<OTChunk> chunk = inflateSnapshot(undo ? entry->undoData : entry->redoData);
        if (!chunk)
            return false;
        // The inflated chunk is freed when this block ends, so the load must be finished with it
        // on return.
        pluginBase->loadWithFadeInOut(*chunk, 0);
    } else {
        OTChunk* chunk = undo ? entry->undoChunk : entry->redoChunk;
        if (!chunk || !chunk->getBuffer())
            return false;
        // Rewound so that the load starts at the first word, also when the same snapshot is
        // applied again.
        chunk->position = 0;
        pluginBase->loadWithFadeInOut(*chunk, 0);
    }
    pluginBase->OT_notify(static_cast<OT_Notify_Event>(0));
    return true;
}

bool OTUndoManager::doUndo()
{
    if (busy || position == 0)
        return false;
    BusyScope scope(busy);
    // With position 3 this is entries[2]; after the step position is 2, so doRedo picks the same
    // entry.
    OTUndoEntry* entry = entries[position - 1];
    // A whole-state snapshot that cannot be restored is refused before anything changes.
    if (!entry->isObjectEntry() && !entry->isValueEntry() && compression) {
        // A trial inflation whose bytes are freed at once; apply inflates the data again for the
        // load.
        if (!std::unique_ptr<unsigned char[]>(entry->undoData.unCompress()))
            return false;
    } else if (!entry->isObjectEntry() && !entry->isValueEntry() && !entry->undoChunk->getBuffer()) {
        return false;
    }
    // Has to run before apply, which overwrites the state that a redo must bring back.
    createRedo(entry);
    if (!apply(entry, true))
        return false;
    canRedoLevel = 1.0f;
    --position;
    if (position == 0)
        canUndoLevel = 0.0f;
    return true;
}

bool OTUndoManager::doRedo()
{
    if (busy || position >= entries.size())
        return false;
    BusyScope scope(busy);
    // Position only moves below an entry after doUndo has run createRedo on it, so its after side
    // has been captured by now.
    OTUndoEntry* entry = entries[position];
    if (!apply(entry, false))
        return false;
    ++position;
    if (position == entries.size())
        canRedoLevel = 0.0f;
    if (position != 0)
        canUndoLevel = 1.0f;
    return true;
}

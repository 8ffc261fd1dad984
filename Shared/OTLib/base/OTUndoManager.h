#pragma once
// OTUndoManager: the library's snapshot undo history for programs built on OTPluginBase. It
// keeps up to 99 entries: snapshots of storable objects, parameter and float values, and
// whole-state snapshots of the plug-in base (optionally zlib-compressed). Widgets reach it
// through the timing context; the plug-in itself records its edits with its command undo.

#include <cstdint>
#include <vector>

class OTChunk;
class OTChunkableClass;
class OTCompressedData;
class OTPluginBase;
class OTUndoEntry;

class OTUndoManager
{
public:
    static constexpr int kMaximum = 100;  // reaching it drops the oldest entry

    OTUndoManager() = default;
    virtual ~OTUndoManager();
    OTUndoManager(const OTUndoManager&) = delete;
    OTUndoManager& operator=(const OTUndoManager&) = delete;

    void setPluginBase(OTPluginBase* base) { pluginBase = base; }
    // Parameters recorded by value; every other index records the whole state.
    void addSingleParameterIndex(int index) { singleParameters.push_back(index); }
    // Whole-state snapshots are compressed from now on.
    void setCompression(bool on) { compression = on; }

    // Records a prepared entry (the manager owns it from here on, also when it is dropped
    // because an undo or redo runs).
    void createUndo(OTUndoEntry* entry);
    // The object's chunk before the edit.
    void createUndo(OTChunkableClass* object);
    // The value behind value, under the parameter index.
    void createUndo(int index, float* value);
    // A listed parameter's value, else the whole state.
    void createUndo(long index);
    // The whole state of the plug-in base.
    void createUndo();
    // Captures the state an undo of entry leaves behind, for its redo.
    void createRedo(OTUndoEntry* entry);

    // One step back or forward; false when nothing was done (busy, at an end, or a snapshot
    // that cannot be restored; the position then stays).
    bool doUndo();
    bool doRedo();

    uint64_t getPosition() const { return position; }
    std::size_t getEntryCount() const { return entries.size(); }
    OTUndoEntry* getEntry(std::size_t index) const { return index < entries.size() ? entries[index] : nullptr; }
    float getCanUndoLevel() const { return canUndoLevel; }
    float getCanRedoLevel() const { return canRedoLevel; }
    bool isBusy() const { return busy; }
    unsigned int getExpectedSnapshotSize() const { return expectedSnapshotSize; }

private:
    // The plug-in base's state into the chunk, or compressed into data when compression is on.
    void snapshotState(OTChunk& chunk, OTCompressedData& data);
    // The plug-in base's state as a compressed block; false when it cannot be made.
    bool compressState(OTCompressedData& data);
    bool apply(OTUndoEntry* entry, bool undo);

    std::vector<int> singleParameters;
    std::vector<OTUndoEntry*> entries;
    unsigned int expectedSnapshotSize = 4096;
    uint64_t position = 0;
    OTPluginBase* pluginBase = nullptr;
    int maximum = kMaximum;
    float canUndoLevel = 0.0f;
    float canRedoLevel = 0.0f;
    bool compression = false;
    bool busy = false;
};

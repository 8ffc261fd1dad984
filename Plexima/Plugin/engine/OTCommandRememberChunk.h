#pragma once
// "Change Effect": snapshots of one slot (or of the whole state) before an edit and, taken at
// the first undo, after it.

#include "OTLib/base/OTDynamicWriteChunk.h"
#include "engine/OTCommandBase.h"

class OTCommandRememberChunk : public OTCommandBase
{
public:
    static constexpr unsigned int kInitialWords = 1200;

    // Snapshots the slot (0..7; -1 all slots with the global state) as it is now.
    OTCommandRememberChunk(int slot, OTUniClient* plugin);

    // Snapshots the current state as the after state, then loads the before state.
    void undo(OTUniClient* plugin) override;
    void redo(OTUniClient* plugin) override;
    bool needReInit() override { return true; }
    const char* getName() const override { return "Change Effect"; }

    int getSlot() const { return slot; }
    const OTDynamicWriteChunk& getBefore() const { return before; }
    const OTDynamicWriteChunk& getAfter() const { return after; }

private:
    // Header words and the state body of the slot, word 0 patched to the words written.
    void snapshot(OTDynamicWriteChunk& chunk, OTUniClient* plugin);
    void restore(OTDynamicWriteChunk& chunk, OTUniClient* plugin);

    int slot;
    OTDynamicWriteChunk before{kInitialWords};
    OTDynamicWriteChunk after{kInitialWords};
    bool beforeValid = false;
    bool afterValid = false;
};

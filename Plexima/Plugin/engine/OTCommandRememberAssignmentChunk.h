#pragma once
// "Assignment": the MIDI note and controller assignments before an edit and, taken at the first
// undo, after it. Each block is stored behind a chunk header, as the Vedorave blocks are.

#include "OTLib/base/OTChunk.h"
#include "engine/OTCommandBase.h"

class OTCommandRememberAssignmentChunk : public OTCommandBase
{
public:
    // Stores the assignments as they are now.
    explicit OTCommandRememberAssignmentChunk(OTUniClient* plugin);

    void undo(OTUniClient* plugin) override;
    void redo(OTUniClient* plugin) override;
    const char* getName() const override { return "Assignment"; }

    const OTChunk& getBefore() const { return before; }
    const OTChunk& getAfter() const { return after; }

private:
    // A measuring pass, a zeroed buffer of the measured size, then header and map block.
    static void store(OTChunk& chunk, OTUniClient* plugin);
    static void apply(OTChunk& chunk, OTUniClient* plugin);

    OTChunk before;
    OTChunk after;
};

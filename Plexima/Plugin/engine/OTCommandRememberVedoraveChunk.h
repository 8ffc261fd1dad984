#pragma once
// "Vedorave": the Vedorave key frames before an edit and, taken at the first undo, after it.

#include "OTLib/base/OTChunk.h"
#include "engine/OTCommandBase.h"

class OTCommandRememberVedoraveChunk : public OTCommandBase
{
public:
    // Stores the Vedorave block as it is now.
    explicit OTCommandRememberVedoraveChunk(OTUniClient* plugin);

    void undo(OTUniClient* plugin) override;
    void redo(OTUniClient* plugin) override;
    const char* getName() const override { return "Vedorave"; }

    const OTChunk& getBefore() const { return before; }
    const OTChunk& getAfter() const { return after; }

private:
    // Loads a stored block when it holds one with an accepted header.
    static void apply(OTChunk& chunk, OTUniClient* plugin);

    OTChunk before;
    OTChunk after;
};

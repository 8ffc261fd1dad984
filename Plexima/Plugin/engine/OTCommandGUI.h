#pragma once
// "OTCommandGUI": which slot the editor's effect page showed and whether it was open, before
// and after a page change.

#include "engine/OTCommandBase.h"

class OTCommandGUI : public OTCommandBase
{
public:
    OTCommandGUI(int slotBefore, int slotAfter, bool openBefore, bool openAfter)
        : slotBefore(slotBefore), slotAfter(slotAfter), openBefore(openBefore), openAfter(openAfter)
    {
    }

    void undo(OTUniClient* plugin) override { restore(plugin, openBefore, slotBefore); }
    void redo(OTUniClient* plugin) override { restore(plugin, openAfter, slotAfter); }
    const char* getName() const override { return "OTCommandGUI"; }

private:
    // Through the editor object's page seam; an editor without one, or a slot outside 0..7
    // for an open page, changes nothing.
    static void restore(OTUniClient* plugin, bool open, int slot);

    int slotBefore;
    int slotAfter;
    bool openBefore;
    bool openAfter;
};

#pragma once
// "Parameter Change": one plug-in parameter's value before and after an edit gesture or a
// button press.

#include "engine/OTCommandBase.h"

class OTCommandParameter : public OTCommandBase
{
public:
    OTCommandParameter(int index, float before, float after) : index(index), before(before), after(after) {}

    void undo(OTUniClient* plugin) override;
    void redo(OTUniClient* plugin) override;
    const char* getName() const override { return "Parameter Change"; }

    int getIndex() const { return index; }
    float getBefore() const { return before; }
    float getAfter() const { return after; }

private:
    int index;
    float before;
    float after;
};

#pragma once
// Time-ordered list items (steps, slices, note starts and ends) and the operations of a step or
// slice editor on such lists. A list is sorted by position, ascending; positions are in the
// list's own unit (beats or steps).

#include "OTLib/base/OTLinkedItem.h"

enum OTSyncTypes : int;

class OTTimedItem : public OTLinkedItem
{
public:
    OTTimedItem() = default;
    explicit OTTimedItem(double pos, OTTimedItem* partnerItem = nullptr)
        : position(pos), partner(partnerItem)
    {
    }

    // A new unlinked item with this item's position and partner (derived items copy their
    // own fields too); null when no copy could be made.
    virtual OTTimedItem* copy() const;

    OTTimedItem* nextItem() const { return static_cast<OTTimedItem*>(next); }
    OTTimedItem* previousItem() const { return static_cast<OTTimedItem*>(previous); }

    double position = 0.0;
    OTTimedItem* partner = nullptr;  // e.g. the end of the event that starts here
};

// Inserts newItem after every item of equal or lower position; returns the first item.
OTTimedItem* insertTimedItem(OTTimedItem* first, OTTimedItem* newItem);
// The first item at position p or later.
OTTimedItem* getItemAfterPos(OTTimedItem* first, double p);
// The first item exactly at position p.
OTTimedItem* getItemAtPos(OTTimedItem* first, double p);
// The first item at a or later when it lies before b.
OTTimedItem* getItemAfterPosBeforePos(OTTimedItem* first, double a, double b);
// A new list of copies of the items with a <= position < b; null when there are none.
OTTimedItem* getItemsBetweenPos(OTTimedItem* first, double a, double b);
// Moves first and every later item by delta; without allowNegative positions stop at 0.
void shiftPosition(OTTimedItem* first, double delta, bool allowNegative);
// Rotate a loop of paired items (first's next is first's partner) of the given length one
// step left or right; items leaving one end come back at the other. Return the new first.
OTTimedItem* doLeftShift(OTTimedItem* first, double length);
OTTimedItem* doRightShift(OTTimedItem* first, double length);
void walkthrough(OTTimedItem* first, void (*function)(OTTimedItem*, void*), void* data);
// Copies the list; copies of paired items are paired with each other.
OTTimedItem* copyList(OTTimedItem* first);
void quantizeItem(OTTimedItem* item, OTSyncTypes grid);
void quantize(OTTimedItem* first, OTSyncTypes grid);
void checkAndDump(OTTimedItem* first);

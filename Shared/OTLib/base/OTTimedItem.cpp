/*
 * Works on doubly linked lists kept in ascending position order: lookups walk from the first item
 * to the first match, and insertion keeps the order. The two shifts rotate a loop by at most one
 * step. They move every item until a pair sits at the edge, then carry that pair to the other end.
 * Functions that can change the head return it, so callers must go on with the returned pointer.
 */
#include "OTLib/base/OTTimedItem.h"

#include <algorithm>
#include <new>
#include <vector>

OTTimedItem* OTTimedItem::copy() const
{
    return new (std::nothrow) OTTimedItem(position, partner);
}

namespace {

OTTimedItem* firstOf(OTTimedItem* item)
{
    return static_cast<OTTimedItem*>(getFirst(item));
}

// The shifts act only on a list that begins with a pair: first has no item before it and
// the item after it is its partner.
bool beginsWithPair(const OTTimedItem* first)
{
    return first && !first->previous && first->next && first->nextItem()->partner == first;
}

// Copies the items one by one and links the copies; null (and nothing left allocated) when a
// copy fails.
OTTimedItem* linkCopies(const std::vector<const OTTimedItem*>& sources,
                        std::vector<OTTimedItem*>& copies)
{
    copies.clear();
    for (const OTTimedItem* source : sources)
    {
        OTTimedItem* c = source->copy();
        if (!c)
        {
            for (OTTimedItem* made : copies)
                delete made;
            copies.clear();
            return nullptr;
        }
        // The links are set here, but partner stays as copy() left it; copyList redirects it
        // afterwards.
        c->previous = copies.empty() ? nullptr : copies.back();
        c->next = nullptr;
        if (!copies.empty())
            copies.back()->next = c;
        copies.push_back(c);
    }
    return copies.empty() ? nullptr : copies.front();
}

} // namespace

OTTimedItem* insertTimedItem(OTTimedItem* first, OTTimedItem* newItem)
{
    if (!newItem)
        return first;
    newItem->previous = nullptr;
    newItem->next = nullptr;
    if (!first)
        return newItem;
    for (OTTimedItem* it = first; it; it = it->nextItem())
    {
        // Strictly greater, so in a list 1, 2, 3 a new item at 2 passes the existing 2 and goes
        // before 3.
        if (it->position > newItem->position)
        {
            insertBefore(it, newItem);
            return firstOf(newItem);
        }
    }
    insertAfter(getLast(first), newItem);
    return firstOf(first);
}

OTTimedItem* getItemAfterPos(OTTimedItem* first, double p)
{
    for (OTTimedItem* it = first; it; it = it->nextItem())
        if (it->position >= p)
            return it;
    return nullptr;
}

OTTimedItem* getItemAtPos(OTTimedItem* first, double p)
{
    for (OTTimedItem* it = first; it; it = it->nextItem())
        if (it->position == p)
            return it;
    return nullptr;
}

OTTimedItem* getItemAfterPosBeforePos(OTTimedItem* first, double a, double b)
{
    OTTimedItem* item = getItemAfterPos(first, a);
    // The order is ascending, so if this item is not before b, no later one is.
    return item && item->position < b ? item : nullptr;
}

OTTimedItem* getItemsBetweenPos(OTTimedItem* first, double a, double b)
{
    std::vector<const OTTimedItem*> sources;
    for (OTTimedItem* it = first; it; it = it->nextItem())
        if (it->position >= a && it->position < b)
            sources.push_back(it);
    std::vector<OTTimedItem*> copies;
    return linkCopies(sources, copies);
}

void shiftPosition(OTTimedItem* first, double delta, bool allowNegative)
{
    for (OTTimedItem* it = first; it; it = it->nextItem())
    {
        it->position += delta;
        if (!allowNegative && it->position < 0.0)
            it->position = 0.0;
    }
}

OTTimedItem* doLeftShift(OTTimedItem* first, double length)
{
    if (!beginsWithPair(first))
        return first;
    OTTimedItem* second = first->nextItem();
    const double p = first->position;
    // Stops the head at 0: a head at 0.4 moves the list by 0.4, one at 3 by a full step.
    const double step = std::min(1.0, p);

    if (!second->next)
    {
        if (p > 0.0)
        {
            shiftPosition(first, -step, false);
        }
        else
        {
            // With no third item to become the head, the pair wraps in place. For length 16 and a
            // pair at 0 and 4, first goes to 12 and second to 16.
            first->position = p + length - second->position;
            second->position = length;
        }
        return first;
    }
    if (p != 0.0)
    {
        shiftPosition(first, -step, false);
        return first;
    }
    // The pair at 0 wraps round to the end of the loop.
    const double d = second->position;
    // Closes the gap the pair leaves. With length 16 and pairs 0/4 and 4/8, d is 4: the later pair
    // moves to 0/4 and the wrapped one is set to 12/16.
    shiftPosition(second, -d, true);
    first->position = length - d;
    second->position = length;

    OTTimedItem* third = second->nextItem();
    // The tail has to be found before the pair is linked behind it.
    OTLinkedItem* last = getLast(third);
    third->previous = nullptr;
    last->next = first;
    first->previous = last;
    second->next = nullptr;
    return third;
}

OTTimedItem* doRightShift(OTTimedItem* first, double length)
{
    // Only the head pair is tested, but the wrap below moves the last two items as a unit, so the
    // tail must be a pair as well.
    if (!beginsWithPair(first))
        return first;
    OTTimedItem* last = static_cast<OTTimedItem*>(getLast(first));
    const double lp = last->position;
    // Stops the tail at length: with length 16 and the tail at 15.5, the step is 0.5.
    const double step = std::min(length - lp, 1.0);

    if (lp != length)
    {
        shiftPosition(first, step, false);
        return first;
    }
    OTTimedItem* beforeLast = last->previousItem();
    if (beforeLast == first)
    {
        // A lone pair wraps in place: 12/16 in a loop of 16 becomes 0/4.
        last->position = length - beforeLast->position;
        beforeLast->position = 0.0;
        return first;
    }
    // The pair at the end wraps round to the start of the loop.
    const double d = length - beforeLast->position;
    // With length 16 and pairs 0/4 and 12/16, d is 4: the first pair moves to 4/8. The tail pair
    // is shifted too, but its positions are overwritten with 0/4 just below.
    shiftPosition(first, d, true);
    last->position = d;
    beforeLast->position = 0.0;

    // Not null: beforeLast is not the head here, so an item precedes it.
    OTLinkedItem* newLast = beforeLast->previous;
    newLast->next = nullptr;
    beforeLast->previous = nullptr;
    last->next = first;
    first->previous = last;
    return beforeLast;
}

void walkthrough(OTTimedItem* first, void (*function)(OTTimedItem*, void*), void* data)
{
    if (!function)
        return;
    // The next link is read after the call, so the function must not delete the item it is given.
    for (OTTimedItem* it = first; it; it = it->nextItem())
        function(it, data);
}

OTTimedItem* copyList(OTTimedItem* first)
{
    std::vector<const OTTimedItem*> sources;
    for (OTTimedItem* it = first; it; it = it->nextItem())
        sources.push_back(it);
    std::vector<OTTimedItem*> copies;
    OTTimedItem* copied = linkCopies(sources, copies);
    // Partners are redirected in a second pass because a partner may come later in the list.
    // Sources and copies share indices, so a partner at sources[3] becomes copies[3]; a partner
    // outside the list becomes null.
    for (std::size_t i = 0; i < sources.size() && copied; ++i)
    {
        if (!sources[i]->partner)
            continue;
        const auto at = std::find(sources.begin(), sources.end(), sources[i]->partner);
        copies[i]->partner = at == sources.end() ? nullptr : copies[at - sources.begin()];
    }
    return copied;
}

void quantizeItem(OTTimedItem* item, OTSyncTypes grid) {}

void quantize(OTTimedItem* first, OTSyncTypes grid) {}

void checkAndDump(OTTimedItem* first)
{
    for (OTTimedItem* it = first; it; it = it->nextItem())
    {
    }
}

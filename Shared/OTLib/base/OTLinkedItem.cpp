/*
 * Links, walks and unlinks items without any list object: both ends are found by following the
 * pointers, so the cost grows with the length. An insertion in front or a removal can change which
 * item is first, so insertBefore, removeItem and deleteItem return the current first item for the
 * caller to keep.
 */
#include "OTLib/base/OTLinkedItem.h"

void insertAfter(OTLinkedItem* item, OTLinkedItem* newItem)
{
    if (!item || !newItem)
        return;
    // Both links of newItem are overwritten, so it must not still belong to a list. item->next is
    // changed last because the lines before it still need the old successor.
    newItem->previous = item;
    newItem->next = item->next;
    if (item->next)
        item->next->previous = newItem;
    item->next = newItem;
}

OTLinkedItem* insertBefore(OTLinkedItem* item, OTLinkedItem* newItem)
{
    if (!item)
        return newItem;
    if (!newItem)
        return getFirst(item);
    newItem->next = item;
    newItem->previous = item->previous;
    if (item->previous)
        item->previous->next = newItem;
    item->previous = newItem;
    return getFirst(newItem);
}

OTLinkedItem* getFirst(OTLinkedItem* item)
{
    if (!item)
        return nullptr;
    while (item->previous)
        item = item->previous;
    return item;
}

OTLinkedItem* getLast(OTLinkedItem* item)
{
    if (!item)
        return nullptr;
    while (item->next)
        item = item->next;
    return item;
}

unsigned int getNumItems(OTLinkedItem* item)
{
    unsigned int count = 0;
    for (; item; item = item->next)
        ++count;
    return count;
}

unsigned int getItemIndex(OTLinkedItem* first, OTLinkedItem* item)
{
    unsigned int index = 0;
    for (OTLinkedItem* it = first; it && it != item; it = it->next)
        ++index;
    return index;
}

OTLinkedItem* getItemByCount(OTLinkedItem* first, unsigned int n)
{
    OTLinkedItem* item = first;
    for (; item && n > 0; --n)
        item = item->next;
    return item;
}

OTLinkedItem* removeItem(OTLinkedItem* item)
{
    if (!item)
        return nullptr;
    OTLinkedItem* before = item->previous;
    OTLinkedItem* after = item->next;
    if (before)
        before->next = after;
    if (after)
        after->previous = before;
    // Removing B from A, B, C walks back from A; removing A starts at B, whose previous is already
    // null.
    return getFirst(before ? before : after);
}

OTLinkedItem* deleteItem(OTLinkedItem* item)
{
    // Unlinking comes first because it reads the item's own links.
    OTLinkedItem* first = removeItem(item);
    delete item;
    return first;
}

void deleteList(OTLinkedItem* item)
{
    if (!item)
        return;
    // The item before keeps no link into freed items.
    if (item->previous)
        item->previous->next = nullptr;
    while (item)
    {
        // The successor is read before the delete, as the item's memory is gone afterwards.
        OTLinkedItem* after = item->next;
        delete item;
        item = after;
    }
}

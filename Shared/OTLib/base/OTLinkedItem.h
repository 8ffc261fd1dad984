#pragma once
// Items of the library's doubly linked lists and the functions that walk, link and unlink
// them. A list is reached through any of its items; a null item is the empty list.

class OTLinkedItem
{
public:
    OTLinkedItem() = default;
    OTLinkedItem(const OTLinkedItem&) = default;
    OTLinkedItem& operator=(const OTLinkedItem&) = default;
    virtual ~OTLinkedItem() = default;

    OTLinkedItem* previous = nullptr;  // null for the first item
    OTLinkedItem* next = nullptr;      // null for the last item
};

// Links newItem between item and item's next.
void insertAfter(OTLinkedItem* item, OTLinkedItem* newItem);
// Links newItem between item's previous and item; returns the list's first item.
OTLinkedItem* insertBefore(OTLinkedItem* item, OTLinkedItem* newItem);
OTLinkedItem* getFirst(OTLinkedItem* item);
OTLinkedItem* getLast(OTLinkedItem* item);
// The item and all items after it.
unsigned int getNumItems(OTLinkedItem* item);
// Steps from first to item; the number of items when item is not in the list.
unsigned int getItemIndex(OTLinkedItem* first, OTLinkedItem* item);
// The item n steps after first, or null.
OTLinkedItem* getItemByCount(OTLinkedItem* first, unsigned int n);
// Joins the item's neighbours (the item keeps its own links); returns the first item of
// what remains, null when nothing remains.
OTLinkedItem* removeItem(OTLinkedItem* item);
// removeItem, then deletes the item.
OTLinkedItem* deleteItem(OTLinkedItem* item);
// Deletes the item and every item after it; an item before it becomes the last.
void deleteList(OTLinkedItem* item);

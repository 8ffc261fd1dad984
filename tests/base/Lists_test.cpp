/*
 * Checks the linked and time-ordered lists, the loop shifts built on them, and the small clock,
 * thread and listener helpers. The list tests build their lists from items that count themselves,
 * run one operation after another on the same list, and compare the positions read from front to
 * back with the expected row. An operation that can change the front item returns the new first,
 * so the tests carry that pointer on from call to call. A test that makes a list must delete it,
 * and the fixture checks the count after its body has ended.
 */
#include "OTLib/base/OTInfoListener.h"
#include "OTLib/base/OTLinkedItem.h"
#include "OTLib/base/OTThreadHelper.h"
#include "OTLib/base/OTTimeHelpers.h"
#include "OTLib/base/OTTimedItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

// Shared by the list tests and not reset between them, so a leak in one also fails the fixture
// check of those run after it in the same process.
int liveItems = 0;

// Raises the count when built and lowers it when destroyed; copies made by the list functions go
// through the same constructor and are counted too.
struct CountedItem : OTTimedItem
{
    explicit CountedItem(double pos, OTTimedItem* partnerItem = nullptr)
        : OTTimedItem(pos, partnerItem)
    {
        ++liveItems;
    }
    ~CountedItem() override { --liveItems; }
    // The copy still names the original's partner; copyList has to turn that into the partner's
    // copy.
    OTTimedItem* copy() const override { return new CountedItem(position, partner); }
};

std::vector<double> positions(OTTimedItem* first)
{
    std::vector<double> out;
    for (OTTimedItem* it = first; it; it = it->nextItem())
        out.push_back(it->position);
    return out;
}

// Links are consistent in both directions and the list starts at first.
void expectWellLinked(OTTimedItem* first)
{
    // A fatal assertion ends only this helper, not the test that called it.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->previous, nullptr);
    for (OTLinkedItem* it = first; it->next; it = it->next)
        EXPECT_EQ(it->next->previous, it);
}

// Inserts one by one in the order given, so the row may be unsorted; the first insertion starts
// from a null list.
OTTimedItem* makeList(std::initializer_list<double> at)
{
    OTTimedItem* first = nullptr;
    for (double p : at)
        first = insertTimedItem(first, new CountedItem(p));
    return first;
}

class ListsTest : public ::testing::Test
{
protected:
    // Runs after the test body's local items are gone, so items on the stack do not disturb the
    // count. A leak leaves it above 0, a second deletion below.
    void TearDown() override { EXPECT_EQ(liveItems, 0) << "items leaked or deleted twice"; }
};

TEST_F(ListsTest, LinkedItemsLinkCountAndUnlink)
{
    auto* a = new CountedItem(0);
    auto* b = new CountedItem(1);
    auto* c = new CountedItem(2);
    auto* d = new CountedItem(3);
    insertAfter(a, c);
    EXPECT_EQ(insertBefore(c, b), a);
    EXPECT_EQ(insertBefore(a, d), d) << "inserted before the first: the new first";
    // d a b c
    EXPECT_EQ(getFirst(c), d);
    EXPECT_EQ(getLast(d), c);
    EXPECT_EQ(getNumItems(d), 4u);
    // Counts from the given item to the end, not the whole list: b and c.
    EXPECT_EQ(getNumItems(b), 2u);
    EXPECT_EQ(getNumItems(nullptr), 0u);
    EXPECT_EQ(getItemIndex(d, b), 2u);
    EXPECT_EQ(getItemIndex(d, d), 0u);
    EXPECT_EQ(getItemIndex(nullptr, b), 0u);
    CountedItem stranger(9);
    EXPECT_EQ(getItemIndex(d, &stranger), 4u) << "not found: the number of items";
    EXPECT_EQ(getItemByCount(d, 3), c);
    EXPECT_EQ(getItemByCount(d, 4), nullptr);
    EXPECT_EQ(getFirst(nullptr), nullptr);

    EXPECT_EQ(removeItem(d), a) << "removing the first leaves the second first";
    EXPECT_EQ(d->next, a) << "the removed item keeps its own links";
    delete d;
    EXPECT_EQ(deleteItem(b), a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->previous, a);
    // Deletes from c onwards and leaves what stands before it, here a alone.
    deleteList(c);
    EXPECT_EQ(a->next, nullptr) << "no link into a deleted item";
    EXPECT_EQ(deleteItem(a), nullptr) << "nothing remains";
}

TEST_F(ListsTest, TimedListsStayOrderedUnderInsertAndRemove)
{
    OTTimedItem* first = makeList({3.0, 1.0, 2.0, 0.5, 2.0, 4.0});
    expectWellLinked(first);
    EXPECT_EQ(positions(first), (std::vector<double>{0.5, 1.0, 2.0, 2.0, 3.0, 4.0}));

    // An equal position goes after the items already there.
    auto* late = new CountedItem(2.0);
    first = insertTimedItem(first, late);
    // The new item stands behind both older 2.0 items and directly before 3.0.
    EXPECT_EQ(late->previousItem()->position, 2.0);
    EXPECT_EQ(late->nextItem()->position, 3.0);

    first = insertTimedItem(first, new CountedItem(-1.0));
    EXPECT_EQ(first->position, -1.0) << "an earlier item becomes the first";
    // The item deleted is in the middle, yet the result is the front of the list. The next line
    // relies on that to delete the item at -1.0.
    first = static_cast<OTTimedItem*>(deleteItem(getItemAtPos(first, 3.0)));
    first = static_cast<OTTimedItem*>(deleteItem(first));
    first = insertTimedItem(first, new CountedItem(10.0));
    expectWellLinked(first);
    EXPECT_EQ(positions(first), (std::vector<double>{0.5, 1.0, 2.0, 2.0, 2.0, 4.0, 10.0}));
    deleteList(first);
}

TEST_F(ListsTest, PositionQueries)
{
    OTTimedItem* first = makeList({1.0, 2.0, 3.0});
    // In the expected columns, -1 stands for no item found.
    struct Case { double a, b; double after; double afterBefore; };
    // The lower bound is included and the upper one is not: from 2.0 to 2.0 finds nothing although
    // an item stands at 2.0, and 0.0 to 1.0 misses the item at 1.0.
    const Case cases[] = {{1.5, 2.5, 2.0, 2.0}, {2.0, 2.0, 2.0, -1}, {0.0, 1.0, 1.0, -1},
                          {3.5, 9.0, -1, -1}, {3.0, 3.1, 3.0, 3.0}};
    for (const Case& c : cases)
    {
        OTTimedItem* after = getItemAfterPos(first, c.a);
        EXPECT_EQ(after ? after->position : -1, c.after) << c.a;
        OTTimedItem* ab = getItemAfterPosBeforePos(first, c.a, c.b);
        EXPECT_EQ(ab ? ab->position : -1, c.afterBefore) << c.a << " " << c.b;
    }
    EXPECT_EQ(getItemAtPos(first, 2.0)->position, 2.0);
    EXPECT_EQ(getItemAtPos(first, 2.5), nullptr);

    OTTimedItem* between = getItemsBetweenPos(first, 1.0, 3.0);
    expectWellLinked(between);
    // The same half-open range: 1.0 is copied, 3.0 is left out.
    EXPECT_EQ(positions(between), (std::vector<double>{1.0, 2.0}));
    EXPECT_NE(between, first) << "copies, not the items";
    EXPECT_EQ(getItemsBetweenPos(first, 5.0, 6.0), nullptr);
    deleteList(between);

    // Without the last argument set, positions stop at 0: 1.0 - 1.5 would be -0.5 and becomes 0.0,
    // while 2.0 and 3.0 become 0.5 and 1.5.
    shiftPosition(first, -1.5, false);
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, 0.5, 1.5}));
    // Starts at the second item, so the first keeps its 0.0; with true, 0.5 - 1.0 may go below
    // zero to -0.5.
    shiftPosition(first->nextItem(), -1.0, true);
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, -0.5, 0.5}));

    double sum = 0;
    walkthrough(first, [](OTTimedItem* item, void* data) { *static_cast<double*>(data) += item->position; }, &sum);
    // Halves are exact in binary, so the sum 0.0 - 0.5 + 0.5 can be compared without a tolerance.
    EXPECT_EQ(sum, 0.0);
    deleteList(first);
}

TEST_F(ListsTest, CopyListPairsTheCopies)
{
    auto* start = new CountedItem(0.0);
    auto* end = new CountedItem(1.0, start);
    auto* lone = new CountedItem(2.0);
    CountedItem outside(9.0);
    // Its partner is never inserted in the list, so there is no copy for the copied item to point
    // to.
    auto* stray = new CountedItem(3.0, &outside);
    OTTimedItem* first = nullptr;
    for (OTTimedItem* item : {static_cast<OTTimedItem*>(start), static_cast<OTTimedItem*>(end),
                              static_cast<OTTimedItem*>(lone), static_cast<OTTimedItem*>(stray)})
        first = insertTimedItem(first, item);
    // Set late because the two items name each other and end did not exist when start was built.
    start->partner = end;

    OTTimedItem* copy = copyList(first);
    expectWellLinked(copy);
    EXPECT_EQ(positions(copy), positions(first));
    OTTimedItem* copyEnd = copy->nextItem();
    EXPECT_EQ(copy->partner, copyEnd);
    EXPECT_EQ(copyEnd->partner, copy);
    EXPECT_EQ(copyEnd->nextItem()->partner, nullptr);
    EXPECT_EQ(copyEnd->nextItem()->nextItem()->partner, nullptr) << "partner outside the list";
    EXPECT_EQ(copyList(nullptr), nullptr);
    deleteList(copy);
    deleteList(first);
}

// A loop of two note pairs; the first item's next is its partner.
OTTimedItem* makeLoop(double a0, double a1, double b0, double b1)
{
    // Built without a partner, which is filled in once the second item of the pair exists.
    auto* a = new CountedItem(a0);
    auto* a2 = new CountedItem(a1, a);
    auto* b = new CountedItem(b0);
    auto* b2 = new CountedItem(b1, b);
    a->partner = a2;
    b->partner = b2;
    insertAfter(a, a2);
    insertAfter(a2, b);
    insertAfter(b, b2);
    return a;
}

TEST_F(ListsTest, LeftShiftMovesAndWrapsThePairAtZero)
{
    OTTimedItem* first = makeLoop(0.5, 1.0, 2.0, 3.0);
    // Everything moves left by 0.5, which brings the first item to 0 with nothing to wrap yet.
    first = doLeftShift(first, 4.0);
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, 0.5, 1.5, 2.5}));

    // Kept to show that the wrapped pair consists of the same items, relinked and not copied.
    OTTimedItem* oldFirst = first;
    // Again a move by 0.5: the second pair goes from 1.5 and 2.5 to 1.0 and 2.0, while the first
    // would reach -0.5 and 0 and gets the loop length 4 added.
    first = doLeftShift(first, 4.0);
    expectWellLinked(first);
    // The pair at 0 (0..0.5) moves to the end of the loop: 3.5..4.
    EXPECT_EQ(positions(first), (std::vector<double>{1.0, 2.0, 3.5, 4.0}));
    EXPECT_EQ(getLast(first)->previous, oldFirst);
    deleteList(first);

    OTTimedItem* two = makeLoop(0.0, 1.0, 0, 0);
    // Cuts off the second pair, so the loop holds a single pair that is both first and last.
    deleteList(two->nextItem()->nextItem());
    // Moved by 1, the pair wraps to 3..4; with no other pair to take the front, the first item
    // stays the same.
    EXPECT_EQ(doLeftShift(two, 4.0), two);
    EXPECT_EQ(positions(two), (std::vector<double>{3.0, 4.0}));
    EXPECT_EQ(doLeftShift(two, 4.0), two);
    EXPECT_EQ(positions(two), (std::vector<double>{2.0, 3.0}));
    deleteList(two);
}

TEST_F(ListsTest, RightShiftMovesAndWrapsThePairAtTheEnd)
{
    OTTimedItem* first = makeLoop(0.0, 1.0, 2.0, 3.5);
    // The last pair ends at 3.5, so a move by 0.5 takes it exactly to the loop's end.
    first = doRightShift(first, 4.0);
    EXPECT_EQ(positions(first), (std::vector<double>{0.5, 1.5, 2.5, 4.0}));

    // The last pair is 1.5 long, so the other one moves right by 1.5, from 0.5 and 1.5 to 2.0 and
    // 3.0.
    first = doRightShift(first, 4.0);
    expectWellLinked(first);
    // The pair ending at the loop's end (2.5..4) moves to the front: 0..1.5.
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, 1.5, 2.0, 3.0}));
    EXPECT_EQ(first->partner, first->nextItem());
    deleteList(first);

    // Left then right brings a wrapped loop back.
    first = makeLoop(0.0, 0.5, 1.0, 2.0);
    // Gives 0.5, 1.5, 3.5, 4.0; the right shift then takes the pair 3.5..4 back to 0..0.5 and the
    // other to 1..2.
    first = doLeftShift(first, 4.0);
    first = doRightShift(first, 4.0);
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, 0.5, 1.0, 2.0}));
    deleteList(first);
}

// Items without partners cannot be moved as pairs, so both shifts return the same first item and
// change no position.
TEST_F(ListsTest, ShiftsLeaveListsThatDoNotBeginWithAPair)
{
    OTTimedItem* first = makeList({0.0, 1.0, 2.0});
    EXPECT_EQ(doLeftShift(first, 4.0), first);
    EXPECT_EQ(doRightShift(first, 4.0), first);
    EXPECT_EQ(positions(first), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(doLeftShift(nullptr, 4.0), nullptr);
    deleteList(first);
}

TEST(TimeHelpers, WallClock)
{
    using namespace std::chrono;
    // Read before the call under test, so a clock running forward cannot give less; the minute
    // allowed below covers a slow machine.
    const int64_t expected =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t ms = getCurrentMilliSecond();
    EXPECT_GE(ms, expected);
    EXPECT_LT(ms - expected, 60000);
    EXPECT_EQ(getCurrentDay(), getCurrentMilliSecond() / 86400000);
}

TEST(ThreadHelper, StartsAndJoinsAThread)
{
    std::atomic<int> ran{0};
    OTThreadHelper helper;
    EXPECT_FALSE(helper.joinThread()) << "nothing started yet";
    // The thread writes through a pointer to a local variable, so it must be joined before the
    // value is read and before the test ends.
    ASSERT_TRUE(helper.startThread([](void* arg) { static_cast<std::atomic<int>*>(arg)->store(42); }, &ran));
    EXPECT_TRUE(helper.joinThread());
    EXPECT_EQ(ran.load(), 42);
    EXPECT_FALSE(helper.startThread(nullptr, nullptr));

    volatile int shared = 3;
    EXPECT_TRUE(helper.setValue(&shared, 7));
    EXPECT_EQ(shared, 7);
    EXPECT_TRUE(setVolatileInt(&shared, -1));
    EXPECT_EQ(shared, -1);
    EXPECT_FALSE(setVolatileInt(nullptr, 1));
}

// Keeps listeners in the order they register, which lets the test compare the whole row.
struct RecordingManager : OTInformManager
{
    std::vector<OTInfoListener*> listeners;
    void registerListener(OTInfoListener* l) override { listeners.push_back(l); }
    void unregisterListener(OTInfoListener* l) override { std::erase(listeners, l); }
};

struct Listener : OTInfoListener
{
    using OTInfoListener::OTInfoListener;
};

TEST(InfoListener, RegistersForItsLife)
{
    // Declared outside the inner block so that it outlives the two listeners, which unregister
    // from it as they are destroyed.
    RecordingManager manager;
    {
        Listener one(&manager);
        Listener two(&manager);
        EXPECT_EQ(manager.listeners, (std::vector<OTInfoListener*>{&one, &two}));
        EXPECT_EQ(one.getInformManager(), &manager);
    }
    EXPECT_TRUE(manager.listeners.empty());
    // A listener may have no manager; it then has nothing to register with or leave.
    Listener alone(nullptr);
    EXPECT_EQ(alone.getInformManager(), nullptr);
}

} // namespace

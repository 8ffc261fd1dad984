/*
 * Checks that a parameter and its manager agree on a controller binding. The parameter stores the
 * controller number, and the manager keeps a list of parameter pointers for each controller, in
 * the order they were bound. Binding, clearing, changing managers and destroying either object
 * must therefore keep both sides in step. One test adds the processing flag: while it is set, a
 * change waits unless waiting has been turned off.
 */
#include "OTLib/base/OTMidiRemotableParameter.h"
#include "OTLib/base/OTMidiRemoteManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using List = std::vector<OTMidiRemotableParameter*>;

TEST(MidiRemotable, ParameterHoldsItsValue)
{
    OTMidiRemotableParameter p(nullptr);
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.getRemoteCC(), -1);
    p.setValue(0.25f);
    EXPECT_EQ(p.getValue(), 0.25f);
    *p.getValuePtr() = 0.75f;
    EXPECT_EQ(p.getValue(), 0.75f);
}

TEST(MidiRemotable, RebindingMovesBetweenLists)
{
    OTMidiRemoteManager m;
    OTMidiRemotableParameter a(&m), b(&m);
    a.setRemoteCC(7);
    b.setRemoteCC(7);
    EXPECT_EQ(m.getParameters(7), (List{&a, &b}));
    a.setRemoteCC(9);
    EXPECT_EQ(m.getParameters(7), (List{&b}));
    EXPECT_EQ(m.getParameters(9), (List{&a}));
    EXPECT_EQ(a.getRemoteCC(), 9);
    a.setRemoteCC(-1);
    EXPECT_TRUE(m.getParameters(9).empty());
    EXPECT_EQ(a.getRemoteCC(), -1);
    b.clear();
    EXPECT_TRUE(m.getParameters(7).empty());
    EXPECT_EQ(b.getRemoteCC(), -1);
    b.setRemoteCC(128);
    EXPECT_EQ(m.getParameters(128), (List{&b}));
    b.setRemoteCC(0); // both ends of the lists are controllers
    EXPECT_EQ(m.getParameters(0), (List{&b}));
    EXPECT_TRUE(m.getParameters(128).empty());
}

TEST(MidiRemotable, ClearWithNoPropagationLeavesTheOldEntry)
{
    OTMidiRemoteManager m;
    OTMidiRemotableParameter p(&m);
    p.setRemoteCC(3);
    p.clearWithNoPropagation();
    EXPECT_EQ(p.getRemoteCC(), -1);
    EXPECT_EQ(m.getParameters(3), (List{&p}));
    p.setRemoteCC(5);
    EXPECT_EQ(m.getParameters(3), (List{&p})) << "the old list is not touched";
    EXPECT_EQ(m.getParameters(5), (List{&p}));
}

// A parameter listed twice under one controller (a binding forgotten without propagation, then
// made again) leaves that list one entry at a time: a rebind and a clear each take only the first.
TEST(MidiRemotable, RebindAndClearTakeOnlyTheFirstOccurrence)
{
    OTMidiRemoteManager m;
    OTMidiRemotableParameter p(&m), q(&m);
    p.setRemoteCC(3);
    q.setRemoteCC(3);
    p.clearWithNoPropagation();
    p.setRemoteCC(3);
    // Forgetting the binding left the first p in place and binding again appended a second, so {p,
    // q} became {p, q, p}.
    ASSERT_EQ(m.getParameters(3), (List{&p, &q, &p}));
    p.setRemoteCC(5);
    EXPECT_EQ(m.getParameters(3), (List{&q, &p}));
    EXPECT_EQ(m.getParameters(5), (List{&p}));

    p.clearWithNoPropagation();
    p.setRemoteCC(5);
    ASSERT_EQ(m.getParameters(5), (List{&p, &p}));
    p.clear();
    EXPECT_EQ(m.getParameters(5), (List{&p}));
    // A clear looks only in the list of the current controller, 5, so the p left under 3 stays.
    EXPECT_EQ(m.getParameters(3), (List{&q, &p}));
}

TEST(MidiRemotable, ControllersOutsideTheListsAreIgnored)
{
    OTMidiRemoteManager m;
    OTMidiRemotableParameter p(&m);
    p.setRemoteCC(4);
    for (int bad : {-2, 129, 100000})
    {
        p.setRemoteCC(bad);
        EXPECT_EQ(p.getRemoteCC(), 4) << bad;
    }
    EXPECT_EQ(m.getParameters(4), (List{&p}));
    EXPECT_TRUE(m.getParameters(-5).empty());
    EXPECT_TRUE(m.getParameters(129).empty());
}

TEST(MidiRemotable, WithoutAManagerNothingIsBound)
{
    OTMidiRemotableParameter p(nullptr);
    // Without a manager the number is not even stored, so the parameter cannot claim a binding
    // that no list holds.
    p.setRemoteCC(7);
    EXPECT_EQ(p.getRemoteCC(), -1);
    p.setLearn();
    p.clear();
    EXPECT_EQ(p.getOTMidiManager(), nullptr);
}

TEST(MidiRemotable, LearnTargetAndDetachOnDestruction)
{
    OTMidiRemoteManager m;
    auto p = std::make_unique<OTMidiRemotableParameter>(&m);
    OTMidiRemotableParameter other(&m);
    p->setLearn();
    EXPECT_EQ(m.getLearnTarget(), p.get());
    p->setRemoteCC(1);
    // This leaves p listed under 1 while its own number becomes 2, so the destructor cannot rely
    // on the number and has to search every list.
    p->clearWithNoPropagation();
    p->setRemoteCC(2);
    other.setRemoteCC(1);
    p.reset();
    EXPECT_EQ(m.getLearnTarget(), nullptr) << "a deleted parameter is no learn target";
    EXPECT_EQ(m.getParameters(1), (List{&other})) << "a deleted parameter leaves every list";
    EXPECT_TRUE(m.getParameters(2).empty());
    other.setLearn();
    EXPECT_EQ(m.getLearnTarget(), &other);
}

TEST(MidiRemotable, MovingToAnotherManagerTakesTheBinding)
{
    OTMidiRemoteManager first, second;
    OTMidiRemotableParameter p(&first);
    p.setRemoteCC(11);
    p.setOTMidiManager(&second);
    EXPECT_TRUE(first.getParameters(11).empty());
    EXPECT_EQ(second.getParameters(11), (List{&p}));
    p.setOTMidiManager(&second);
    EXPECT_EQ(second.getParameters(11), (List{&p})) << "same manager: nothing changes";
    p.setOTMidiManager(nullptr);
    EXPECT_TRUE(second.getParameters(11).empty());
    // Detaching removes the list entry but keeps the number, so the number alone does not prove
    // that a parameter is listed.
    EXPECT_EQ(p.getRemoteCC(), 11);
}

TEST(MidiRemotable, ParametersOutliveTheirManager)
{
    // Declared outside the block so that m is destroyed first; that has to reset p's manager
    // pointer, or the later calls would reach a dead object.
    OTMidiRemotableParameter p(nullptr);
    {
        OTMidiRemoteManager m;
        p.setOTMidiManager(&m);
        p.setRemoteCC(6);
    }
    EXPECT_EQ(p.getOTMidiManager(), nullptr);
    p.setRemoteCC(7); // no manager: no-op
    EXPECT_EQ(p.getRemoteCC(), 6);
}

TEST(MidiRemotable, ChangesWaitForProcessingUnlessNoWait)
{
    OTMidiRemoteManager m;
    OTMidiRemotableParameter p(&m);
    m.setProcessing(true);
    // The change needs its own thread, because it blocks until setProcessing(false), which this
    // thread calls further down.
    std::thread changer([&] { p.setRemoteCC(3); });
    while (!m.isBusy())
        std::this_thread::yield();
    // The change is held back while the processing side reads.
    EXPECT_TRUE(m.getParameters(3).empty());
    // This has to come before join(): the changer finishes only once processing ends, so the other
    // order would wait forever.
    m.setProcessing(false);
    changer.join();
    EXPECT_FALSE(m.isBusy());
    EXPECT_EQ(m.getParameters(3), (List{&p}));

    m.setProcessing(true);
    // The next changes run on the thread that set the flag, so a wait there would never end.
    m.setNoWait(true);
    p.setRemoteCC(4); // returns at once
    p.clear();
    EXPECT_TRUE(m.getParameters(4).empty());
    EXPECT_FALSE(m.isBusy());
    m.setProcessing(false);
}

} // namespace

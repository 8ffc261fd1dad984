#include "OTLib/base/OTMidiRemotableParameter.h"
#include "OTLib/base/OTMidiRemoteManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A parameter that goes away while the processing side reads the controller lists waits for that
// read to end before it leaves them, and leaves the manager free for the next read.
TEST(MidiRemoteLeaving, ALeavingParameterWaitsForTheReadAndFreesTheManager)
{
    OTMidiRemoteManager m;
    auto p = std::make_unique<OTMidiRemotableParameter>(&m);
    p->setRemoteCC(5);
    m.setProcessing(true);
    std::atomic<bool> gone{false};
    std::thread leaver([&] {
        p.reset();
        gone = true;
    });
    while (!m.isBusy() && !gone)
        std::this_thread::yield();
    EXPECT_TRUE(m.isBusy()) << "the leaving parameter did not hold the lists";
    EXPECT_FALSE(gone) << "it left while the processing side was reading";
    m.setProcessing(false);
    leaver.join();
    EXPECT_FALSE(m.isBusy()) << "the manager stays held after the parameter left";
    EXPECT_TRUE(m.getParameters(5).empty());
}

} // namespace

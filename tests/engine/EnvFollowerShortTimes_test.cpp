// The envelope follower's shortest times: a step is followed in time, not at once.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "engine/OTEnvFollower.h"
#include "support/Signals.h"

namespace {

// Attack times below a millisecond still take their time: 99 % of a step after t ms (one update
// per 4 samples, t = 400 v^2 ms), less than that one update earlier.
TEST(EnvFollowerShortTimes, AttacksBelowAMillisecondTakeTheirTime)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    sys.setSampleRate(44100.0f);
    struct Case { float value; double ms; };
    const Case cases[] = {{0.02f, 0.16}, {0.04f, 0.64}, {0.05f, 1.0}};
    for (const Case& c : cases) {
        OTEnvFollower ef(sys);
        ef.setParameter(0, c.value);
        const double updates = c.ms * 44100.0 / 1000.0;
        const int before = static_cast<int>(std::floor(updates)) - 1;
        const std::vector<float> ones = signals::dc(4 * 64, 1.0f);
        ef.track(ones.data(), 4);
        EXPECT_LT(ef.envelope.get(), 0.6) << "after one update, attack " << c.ms << " ms";
        ef.track(ones.data(), 4 * (before - 1));
        EXPECT_LT(ef.envelope.get(), 0.99) << "before " << c.ms << " ms";
        ef.track(ones.data(), 4 * 2);
        EXPECT_GT(ef.envelope.get(), 0.985) << "at " << c.ms << " ms";
    }
}

} // namespace

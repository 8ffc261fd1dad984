// The engines' wide loops run where the shared processor check finds what they are built for.

#include <gtest/gtest.h>

#include "OTLib/dsp/OTCpuFeatures.h"
#include "OTLib/engines/FlangerT.h"
#include "OTLib/engines/PatternDelay.h"

namespace {

TEST(WideLoops, EnginesRunTheirWideLoopsWhereTheSharedCheckSays) {
  EXPECT_EQ(OTPatternDelay::wideLoopRuns(), OTCpuFeatures::avx2());
  EXPECT_EQ(OTFlangerT::wideLoopRuns(), OTCpuFeatures::avx2Fma());
}

}  // namespace

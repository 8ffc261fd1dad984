// The processor check the wide loops share gives the compiler's own answer for each feature, and
// the filter's wide pair loop runs exactly where it says AVX2 and FMA are present.

#include <gtest/gtest.h>

#include "OTLib/dsp/OTCpuFeatures.h"
#include "OTLib/dsp/OTDirectFilter.h"

namespace {

TEST(CpuFeatures, AnswersAsTheCompilersCheck) {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  const bool fma = __builtin_cpu_supports("fma") != 0;
#else
  const bool avx2 = false, fma = false;
#endif
  EXPECT_EQ(OTCpuFeatures::avx2(), avx2);
  EXPECT_EQ(OTCpuFeatures::avx2Fma(), avx2 && fma);
  EXPECT_EQ(OTDirectFilter::widePairRuns(), avx2 && fma);
}

}  // namespace

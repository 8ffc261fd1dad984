#include "OTLib/dsp/OTCpuFeatures.h"

namespace {

struct CpuFeatureSet {
  bool avx2;
  bool fma;
};

CpuFeatureSet findCpuFeatures() {
#if defined(__x86_64__) && defined(__GNUC__)
  // Constructors may run before the runtime's own processor detection has.
  __builtin_cpu_init();
  return {__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("fma") != 0};
#else
  return {false, false};
#endif
}

// Found on the first call, whichever constructor makes it; the constant below makes that call
// while the program loads, so the audio thread only ever reads the answer.
const CpuFeatureSet& cpuFeatureSet() {
  static const CpuFeatureSet found = findCpuFeatures();
  return found;
}
[[maybe_unused]] const bool cpuFeaturesFound = (cpuFeatureSet(), true);

}  // namespace

namespace OTCpuFeatures {

bool avx2() { return cpuFeatureSet().avx2; }
bool avx2Fma() { return cpuFeatureSet().avx2 && cpuFeatureSet().fma; }

}  // namespace OTCpuFeatures

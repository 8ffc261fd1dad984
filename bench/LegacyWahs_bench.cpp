// The auto-wah against Calf's EnvelopeFilter on the peers' minute of stereo noise (the peer less
// its program's copy-only run); the counters give CPU seconds per file and ours / peer (below 1:
// ours costs less). The wah is driven as its owner drives it, at its defaults and a mix of 0.7.

#include <benchmark/benchmark.h>

#include "OTLib/effects/OTEffect.h"
#include "PeerBench.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace {

void autoWahAgainstCalf(benchmark::State& state)
{
  LegacyBench::Options options;
  options.sampleRate = static_cast<float>(peer::kRate);
  LegacyBench bench(options);
  bench.create(*legacy::find("OTAutoWah"), 0.7f).prepare();
  // The sidechains are left unused by default; lv2file still wants every audio port connected.
  peer::compare(state, bench,
                {peer::calf("calf", "EnvelopeFilter", {"-c", "1:in_l", "-c", "2:in_r", "-c", "1:sidechain", "-c", "2:sidechain2"})});
}

const bool registered = [] {
  benchmark::RegisterBenchmark("OTAutoWah/peer/calf_envelopefilter", autoWahAgainstCalf)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace

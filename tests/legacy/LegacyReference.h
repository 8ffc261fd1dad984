#pragma once
// Renders one script through an older engine and through its scalar reference (the loop the
// engine ran before its faster form) and measures how far apart they come: both benches see the
// same noise, the same parameter sweeps, attributes, tempo and sample-rate
// changes and the same uneven sub-blocks.

#include <gtest/gtest.h>

#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "engines/ScalarReference.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

namespace legacy_reference {

using reference::Segment;

// The largest difference between the engine of the entry and the reference at any sample of
// either channel; non-finite output counts as a failure. Both start from the given parameter
// values, then run the script on noise of the given peak level.
inline float largestDifference(const legacy::EngineEntry& entry, OTEffect* (*makeReference)(OTSystemInfo&),
                               const std::vector<float>& start, const std::vector<Segment>& script,
                               float level = 0.7f)
{
  constexpr int kBlock = 64;
  legacy::EngineEntry scalarEntry = entry;
  scalarEntry.make = makeReference;
  LegacyBench::Options options;
  options.sampleRate = 48000.0f;
  LegacyBench engine(options), scalar(options);
  engine.create(entry, 0.7f);
  scalar.create(scalarEntry, 0.7f);
  for (LegacyBench* b : {&engine, &scalar}) {
    for (unsigned int i = 0; i < start.size(); ++i) b->setParameter(i, start[i]);
    b->effect()->prepare();
    b->setSubBlock(kBlock, 11);
  }
  return reference::scriptDifference(engine, scalar, script, level, [](LegacyBench&, const Segment&) {});
}

}  // namespace legacy_reference

// Every engine of the legacy catalogue passes the shared legacy checks; engines added to the
// catalogue join automatically.

#include <gtest/gtest.h>

#include "support/LegacyCatalogue.h"
#include "support/LegacyConformance.h"

namespace {

class LegacyConformance : public ::testing::TestWithParam<const legacy::EngineEntry*> {};

TEST_P(LegacyConformance, Identity) { legacy_conformance::checkIdentity(*GetParam()); }
TEST_P(LegacyConformance, ValueTextsFitTheirBuffers) { legacy_conformance::checkValueTexts(*GetParam()); }
TEST_P(LegacyConformance, MenusAppend) { legacy_conformance::checkMenus(*GetParam()); }
TEST_P(LegacyConformance, BadCallsAreHarmless) { legacy_conformance::checkBadCalls(*GetParam()); }
TEST_P(LegacyConformance, QuietUntilMix) { legacy_conformance::checkQuietUntilMix(*GetParam()); }
TEST_P(LegacyConformance, CleanOutputAndNoAudioAllocation) { legacy_conformance::checkSignals(*GetParam()); }
TEST_P(LegacyConformance, TempoAndRateJumps) { legacy_conformance::checkTempoAndRateJumps(*GetParam()); }
TEST_P(LegacyConformance, RecoversFromBadAudio) { legacy_conformance::checkBadAudio(*GetParam()); }
TEST_P(LegacyConformance, RegistrationsInOrder) { legacy_conformance::checkRegistrations(*GetParam()); }

// Seconds of audio per engine: a suite of its own, so that it runs beside the others.
class LegacyHostileValues : public ::testing::TestWithParam<const legacy::EngineEntry*> {};

TEST_P(LegacyHostileValues, AreHarmless) { legacy_conformance::checkHostileValues(*GetParam()); }

std::string engineName(const ::testing::TestParamInfo<const legacy::EngineEntry*>& info)
{
  return std::string(info.param->className);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, LegacyConformance, ::testing::ValuesIn(legacy::allEntries()), engineName);
INSTANTIATE_TEST_SUITE_P(Catalogue, LegacyHostileValues, ::testing::ValuesIn(legacy::allEntries()), engineName);

}  // namespace

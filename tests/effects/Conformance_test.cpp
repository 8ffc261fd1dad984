// Every engine the factory creates passes the shared engine checks; types whose engine is not
// built yet are skipped and join automatically once the factory creates them.

#include <gtest/gtest.h>

#include "support/EngineConformance.h"

namespace {

class Conformance : public ::testing::TestWithParam<unsigned int> {};

TEST_P(Conformance, Identity) { conformance::checkIdentity(GetParam()); }
TEST_P(Conformance, ValueTextsFitTheirBuffers) { conformance::checkValueTexts(GetParam()); }
TEST_P(Conformance, Attributes) { conformance::checkAttributes(GetParam()); }
TEST_P(Conformance, FiniteOutputAndNoAudioAllocation) { conformance::checkSignals(GetParam()); }
TEST_P(Conformance, TempoAndRateJumps) { conformance::checkTempoAndRateJumps(GetParam()); }

INSTANTIATE_TEST_SUITE_P(MenuEngines, Conformance, ::testing::ValuesIn(conformance::menuTypes()),
                         [](const ::testing::TestParamInfo<unsigned int>& info) {
                           return conformance::typeName(info.param);
                         });

}  // namespace

// The tempo delays' identities: internal names, parameter names, defaults in the value and
// default arrays, and the fixed "todo" value texts, against their tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"

// Each table row names one delay class; the loop looks it up in the catalogue, builds it on a
// bench of its own and compares the fresh engine with the row before any parameter is set. The
// names and stored values come first, then the value texts inside and past the parameter range,
// and last whether the engine asks for a clock.
TEST(TempoDelayNames, NamesDefaultsAndTextsFollowTheTables)
{
  struct Case {
    const char* cls;
    const char* name;
    std::vector<std::string> params;
    // Needs one entry per name in params, since only the size of params is checked before both are
    // indexed.
    std::vector<float> values;
    bool defaultArray;  // false: the base's 0.5 stays in the default array
    bool todo;
  };
  const Case cases[] = {
      {"OTDynPitchDelay", "Dyn_Pitch_Delay", {"Time", "Feedback", "Amount", "Rate"}, {0.02f, 0.3698f, 0.6897f, 0.11f}, true, true},
      {"OTIcebergDelay", "Iceberg_Delay", {"Time", "Feed", "Amount", "Rate"}, {0.0696f, 1.0f, 0.5198f, 0.04f}, true, true},
      {"OTGrooveDelay", "Macro", {"echoes", "rotate", "tone", "stereo"}, {1.0f, 0.35f, 0.7798f, 1.0f}, true, true},
      {"OTOxaDelay", "Macro", {"t", "fb", "lvl"}, {0.3599f, 0.6498f, 0.83f}, true, true},
      {"OTFilterDelayPell", "filterdelay", {"Size", "Feedback", "Tone", "Resonance"}, {0.4799f, 0.6898f, 0.37f, 0.8398f}, false, false},
      {"OTDoubleDelay", "Doubledelay", {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"}, {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f}, true, true},
      {"OTLevelDelay", "Pelldelay", {"Time_Le", "diff", "Feedbac", "width", "dry"}, {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f}, true, true},
      {"OTDelay16", "Delay16", {"Delay_Left", "Delay_Right", "Feedback"}, {0.5f, 0.5f, 0.78f}, true, true},
      {"OTPitchDelay", "Delay16", {"Delay_Left", "Delay_Right", "Feedback"}, {0.5f, 0.5f, 0.78f}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    LegacyBench bench;
    OTEffect& fx = bench.create(*legacy::find(c.cls), 0.5f);
    EXPECT_STREQ(fx.name, c.name);
    // An assert, not an expect: a larger numParams would make the loop read past the row's
    // vectors.
    ASSERT_EQ(fx.numParams, c.params.size());
    for (unsigned int i = 0; i < fx.numParams; ++i) {
      char text[32];
      fx.getParameterName(i, text);
      EXPECT_EQ(std::string(text), c.params[i]);
      EXPECT_EQ(fx.values[i], c.values[i]) << i;
      // For OTFilterDelayPell, Size holds 0.4799 in values while its default reads 0.5.
      EXPECT_EQ(fx.getDefaultValue(static_cast<int>(i)), c.defaultArray ? c.values[i] : 0.5f) << i;
      if (c.todo) {
        fx.getParameterValueString(i, 0.123f, text);
        EXPECT_STREQ(text, "todo");
      }
    }
    // Past the parameters: the fixed text again, or the caller's text left alone.
    char past[32] = "keep";
    fx.getParameterValueString(fx.numParams, 0.5f, past);
    EXPECT_STREQ(past, c.todo ? "todo" : "keep");
    // The std::string makes this compare characters, not pointers; OTFilterDelayPell alone is
    // expected to need no clock.
    EXPECT_EQ(fx.needsClock(), std::string(c.cls) != "OTFilterDelayPell");
  }
}

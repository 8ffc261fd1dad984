// Every type of the effect menu has an engine in the factory, carrying its type number.

#include <gtest/gtest.h>

#include <memory>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/effects/createFX.h"

TEST(MenuEngines, AllTwentyFourMenuTypesGiveAnEngine) {
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  info.setCRate(64);
  for (unsigned int gui = 0; gui < kNumMenuEffects; ++gui) {
    const unsigned int type = GUILIST[gui];
    std::unique_ptr<OTEffect> engine(createFX(info, static_cast<FXType>(type)));
    ASSERT_NE(engine, nullptr) << fxinfo[type].name;
    EXPECT_EQ(engine->type, static_cast<int>(type)) << fxinfo[type].name;
  }
}

// Parameters without a text of their own leave the caller's buffer as it was.
TEST(MenuEngines, ParametersWithoutTextsLeaveTheBufferUntouched) {
  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  info.setCRate(64);
  struct Case {
    FXType type;
    unsigned int index;
  };
  for (const Case c : {Case{FX_FREEZEVERB, 5}, Case{FX_PHASER, 4}}) {
    std::unique_ptr<OTEffect> engine(createFX(info, c.type));
    ASSERT_NE(engine, nullptr);
    char text[32] = "kept";
    for (const float value : {0.0f, 0.6f, 1.0f}) {
      engine->getParameterValueString(c.index, value, text);
      EXPECT_STREQ(text, "kept") << fxinfo[c.type].name << " " << c.index;
    }
  }
}

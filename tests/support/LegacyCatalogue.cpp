#include "support/LegacyCatalogue.h"

#include <cmath>

#include "OTLib/legacy/OTAnalogFilter.h"
#include "OTLib/legacy/OTBtest.h"
#include "OTLib/legacy/OTChorusX.h"
#include "OTLib/legacy/OTDelay.h"
#include "OTLib/legacy/OTFlanger.h"
#include "OTLib/legacy/OTLoop.h"
#include "OTLib/legacy/OTPell.h"
#include "OTLib/legacy/OTPhasers.h"
#include "OTLib/legacy/OTShatter.h"
#include "OTLib/legacy/OTStereoFlanger.h"
#include "OTLib/legacy/OTYAXClassic.h"
#include "OTLib/legacy/OTYAXFilter.h"

namespace legacy {
namespace {

// A type number outside the factory's range: these engines are library classes, not menu types.
constexpr int kLegacyType = 1000;

void loopRecord(OTEffect& engine, float* left, float* right, int n)
{
  static_cast<OTLoop&>(engine).blockcontinuescall(left, right, n);
}

// Frequencies of MIDI notes 0..128 for the looper's note mode.
float* loopNoteTable()
{
  static float table[OTLoop::kNoteTableEntries];
  static bool filled = false;
  if (!filled) {
    for (int i = 0; i < OTLoop::kNoteTableEntries; ++i)
      table[i] = 440.0f * static_cast<float>(std::exp2((i - 69) / 12.0));
    filled = true;
  }
  return table;
}

std::vector<EngineEntry> build()
{
  std::vector<EngineEntry> list;
  list.push_back({"OTFlanger", [](OTSystemInfo& i) -> OTEffect* { return new OTFlanger(kLegacyType, i); },
                  kRegisters | kWetCall, OTFlanger::kNumParams, sizeof(OTFlanger), {{0, {0, 1}}}});
  list.push_back({"OTChorus", [](OTSystemInfo& i) -> OTEffect* { return new OTChorus(kLegacyType, i); },
                  kRegisters | kWetCall, OTChorus::kNumParams, sizeof(OTChorus), {{0, {0, 1}}}});
  list.push_back({"OTPhaser",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPhaser(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kWetCall | kQuietUntilMix, OTPhaser::kNumParams, sizeof(OTPhaser),
                  {{0, {0, 1}}}});
  list.push_back({"OTDelay", [](OTSystemInfo& i) -> OTEffect* { return new OTDelay(kLegacyType, i); },
                  kListener | kRegisters | kWetCall, OTDelay::kNumParams, sizeof(OTDelay),
                  {{0, {0, 1, 2}}, {-1, {0, 1}}}});
  list.push_back({"OTTonalDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTTonalDelay(kLegacyType, i); },
                  kRegisters, OTTonalDelay::kNumParams, sizeof(OTTonalDelay), {{-1, {0, 1}}}});
  list.push_back({"OTPitcher", [](OTSystemInfo& i) -> OTEffect* { return new OTPitcher(kLegacyType, i); },
                  kRegisters, OTPitcher::kNumParams, sizeof(OTPitcher), {}});
  list.push_back({"OTLoop",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTLoop(kLegacyType, loopNoteTable(), i); },
                  0, OTLoop::kNumParams, sizeof(OTLoop), {{0, {0, 1, 2}}}, loopRecord});
  list.push_back({"OTBtest", [](OTSystemInfo& i) -> OTEffect* { return new OTBtest(kLegacyType, nullptr, i); },
                  kBaseNames, OTBtest::kNumParams, sizeof(OTBtest), {}});
  list.push_back({"OTAnalogFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTAnalogFilter(kLegacyType, i); },
                  kListener, OTAnalogFilter::kNumParams, sizeof(OTAnalogFilter), {}});
  list.push_back({"OTYAXClassic",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTYAXClassic(kLegacyType, i, nullptr); }, 0,
                  OTYAXClassic::kNumParams, sizeof(OTYAXClassic), {}});
  list.push_back({"OTYAXFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTYAXFilter(kLegacyType, i, nullptr); },
                  kRegisters, OTYAXFilter::kNumParams, sizeof(OTYAXFilter), {}});
  // Modulation engines of the wavetable-LFO generation.
  list.push_back({"OTFlangerPell",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTFlangerPell(kLegacyType, i); },
                  kListener | kRegisters | kQuietUntilMix, OTFlangerPell::kNumParams, sizeof(OTFlangerPell), {}});
  list.push_back({"OTChorusPell",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusPell(kLegacyType, i); },
                  kListener | kRegisters | kQuietUntilMix, OTChorusPell::kNumParams, sizeof(OTChorusPell), {}});
  list.push_back({"OTChorusPell2",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusPell2(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, OTChorusPell2::kNumParams, sizeof(OTChorusPell2), {}});
  list.push_back({"OTChorusX",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusX(kLegacyType, i, nullptr); },
                  kListener, OTChorusX::kNumParams, sizeof(OTChorusX), {}});
  list.push_back({"OTChorusXStereo",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusXStereo(kLegacyType, i, nullptr); },
                  0, OTChorusXStereo::kNumParams, sizeof(OTChorusXStereo), {}});
  list.push_back({"OTChorusYStereo",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusYStereo(kLegacyType, i, nullptr); },
                  0, OTChorusYStereo::kNumParams, sizeof(OTChorusYStereo), {}});
  list.push_back({"OTStereoFlanger",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTStereoFlanger(kLegacyType, i, nullptr); },
                  0, OTStereoFlanger::kNumParams, sizeof(OTStereoFlanger), {}});
  list.push_back({"OTShatter", [](OTSystemInfo& i) -> OTEffect* { return new OTShatter(kLegacyType, i, nullptr); },
                  0, OTShatter::kNumParams, sizeof(OTShatter), {}});
  list.push_back({"OTCryBaby", [](OTSystemInfo& i) -> OTEffect* { return new OTCryBaby(kLegacyType, i, nullptr); },
                  kListener, OTCryBaby::kNumParams, sizeof(OTCryBaby), {}});
  list.push_back({"OTPhaser2", [](OTSystemInfo& i) -> OTEffect* { return new OTPhaser2(kLegacyType, i, nullptr); },
                  0, OTPhaser2::kNumParams, sizeof(OTPhaser2), {}});
  list.push_back({"OTStereoPhaser",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTStereoPhaser(kLegacyType, i, nullptr); },
                  0, OTStereoPhaser::kNumParams, sizeof(OTStereoPhaser), {}});
  list.push_back({"OTShepherdPhaser",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTShepherdPhaser(kLegacyType, i, nullptr); },
                  0, OTShepherdPhaser::kNumParams, sizeof(OTShepherdPhaser), {}});
  return list;
}

}  // namespace

const std::vector<EngineEntry>& engines()
{
  static const std::vector<EngineEntry> list = build();
  return list;
}

const EngineEntry* find(const std::string& className)
{
  for (const EngineEntry& e : engines())
    if (className == e.className) return &e;
  return nullptr;
}

std::vector<std::vector<int>> attributeCombinations(const EngineEntry& entry)
{
  std::vector<std::vector<int>> combos{{}};
  for (const Attribute& a : entry.attributes) {
    std::vector<std::vector<int>> next;
    for (const auto& c : combos)
      for (int option : a.options) {
        next.push_back(c);
        next.back().push_back(option);
      }
    combos = std::move(next);
  }
  return combos;
}

void applyAttributes(const EngineEntry& entry, OTEffect& engine, const std::vector<int>& values)
{
  for (std::size_t i = 0; i < entry.attributes.size() && i < values.size(); ++i)
    engine.setAttribute(entry.attributes[i].index, values[i]);
}

std::vector<const EngineEntry*> allEntries()
{
  std::vector<const EngineEntry*> list;
  for (const auto& e : engines()) list.push_back(&e);
  return list;
}

}  // namespace legacy

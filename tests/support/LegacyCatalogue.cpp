#include "support/LegacyCatalogue.h"

#include <cmath>

#include "OTLib/legacy/OTAnalogFilter.h"
#include "OTLib/legacy/OTBtest.h"
#include "OTLib/legacy/OTChorusX.h"
#include "OTLib/legacy/OTCorpus.h"
#include "OTLib/legacy/OTDelay.h"
#include "OTLib/legacy/OTFlanger.h"
#include "OTLib/legacy/OTLoop.h"
#include "OTLib/legacy/OTPell.h"
#include "OTLib/legacy/OTOctaverb.h"
#include "OTLib/legacy/OTPhasers.h"
#include "OTLib/legacy/OTRevTavrelEco.h"
#include "OTLib/legacy/OTReverb.h"
#include "OTLib/legacy/OTShatter.h"
#include "OTLib/legacy/OTStereoFlanger.h"
#include "OTLib/legacy/OTWahs.h"
#include "OTLib/legacy/OTYAXClassic.h"
#include "OTLib/legacy/OTYAXFilter.h"
#include "OTLib/legacy/OTEnvelopeDelays.h"
#include "OTLib/legacy/OTGrooveDelay.h"
#include "OTLib/legacy/OTOxaDelay.h"
#include "OTLib/legacy/OTFilterDelay.h"
#include "OTLib/legacy/OTDoubleDelays.h"
#include "OTLib/legacy/OTDelay16.h"
#include "OTLib/legacy/OTSpringTime.h"
#include "OTLib/legacy/OTPianoverb.h"
#include "OTLib/legacy/OTSpringReverb.h"
#include "OTLib/legacy/OTWhiteVerb.h"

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
                  kListener | kRegisters, OTChorusX::kNumParams, sizeof(OTChorusX), {}});
  list.push_back({"OTChorusXStereo",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusXStereo(kLegacyType, i, nullptr); },
                  kRegisters, OTChorusXStereo::kNumParams, sizeof(OTChorusXStereo), {}});
  list.push_back({"OTChorusYStereo",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTChorusYStereo(kLegacyType, i, nullptr); },
                  kRegisters, OTChorusYStereo::kNumParams, sizeof(OTChorusYStereo), {}});
  list.push_back({"OTStereoFlanger",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTStereoFlanger(kLegacyType, i, nullptr); },
                  kRegisters, OTStereoFlanger::kNumParams, sizeof(OTStereoFlanger), {}});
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
  // Envelope wahs.
  list.push_back({"OTPhaseWah", [](OTSystemInfo& i) -> OTEffect* { return new OTPhaseWah(kLegacyType, i, nullptr); },
                  0, OTPhaseWah::kNumParams, sizeof(OTPhaseWah), {}});
  list.push_back({"OTAutoWah", [](OTSystemInfo& i) -> OTEffect* { return new OTAutoWah(kLegacyType, i, nullptr); },
                  kListener, OTAutoWah::kNumParams, sizeof(OTAutoWah), {}});
  // Tempo delays: envelope-driven, groove, oxa, filter, double and level delays, Delay16 and the
  // windowed pitch delay.
  list.push_back({"OTDynPitchDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTDynPitchDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTDynPitchDelay::kNumParams, sizeof(OTDynPitchDelay), {}});
  list.push_back({"OTIcebergDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTIcebergDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTIcebergDelay::kNumParams, sizeof(OTIcebergDelay),
                  {{2, {0, 3}}, {3, {0, 1, 2}}}});
  list.push_back({"OTGrooveDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTGrooveDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, OTGrooveDelay::kNumParams, sizeof(OTGrooveDelay),
                  {{0, {0, 14}}, {1, {6}}, {2, {0, 9}}, {3, {5}}}});
  list.push_back({"OTOxaDelay", [](OTSystemInfo& i) -> OTEffect* { return new OTOxaDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTOxaDelay::kNumParams, sizeof(OTOxaDelay), {}});
  list.push_back({"OTFilterDelayPell",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTFilterDelayPell(kLegacyType, i, nullptr); },
                  kRegisters | kQuietUntilMix, OTFilterDelayPell::kNumParams, sizeof(OTFilterDelayPell), {}});
  list.push_back({"OTDoubleDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTDoubleDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTDoubleDelay::kNumParams, sizeof(OTDoubleDelay), {}});
  list.push_back({"OTLevelDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTLevelDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTLevelDelay::kNumParams, sizeof(OTLevelDelay), {}});
  list.push_back({"OTDelay16", [](OTSystemInfo& i) -> OTEffect* { return new OTDelay16(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, OTDelay16::kNumParams, sizeof(OTDelay16), {}});
  list.push_back({"OTPitchDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPitchDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, OTPitchDelay::kNumParams, sizeof(OTPitchDelay), {}});
  // Core reverbs and the resonant body.
  list.push_back({"RevTavrelEco",
                  [](OTSystemInfo& i) -> OTEffect* { return new RevTavrelEco(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, RevTavrelEco::kNumParams, sizeof(RevTavrelEco), {}});
  list.push_back({"RevTavrelEcoShot",
                  [](OTSystemInfo& i) -> OTEffect* { return new RevTavrelEcoShot(kLegacyType, i, nullptr); },
                  kListener | kRegisters, RevTavrelEcoShot::kNumParams, sizeof(RevTavrelEcoShot), {}});
  list.push_back({"OTReverb", [](OTSystemInfo& i) -> OTEffect* { return new OTReverb(kLegacyType, i); },
                  kRegisters | kWetCall, OTReverb::kNumParams, sizeof(OTReverb), {}});
  list.push_back({"OTReverb2", [](OTSystemInfo& i) -> OTEffect* { return new OTReverb2(kLegacyType, i); },
                  kRegisters, OTReverb2::kNumParams, sizeof(OTReverb2), {}});
  list.push_back({"OTOctaverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTOctaverb(kLegacyType, i, nullptr); },
                  kRegisters | kQuietUntilMix, OTOctaverb::kNumParams, sizeof(OTOctaverb), {}});
  list.push_back({"OTCorpus", [](OTSystemInfo& i) -> OTEffect* { return new OTCorpus(kLegacyType, i, nullptr); },
                  kRegisters, OTCorpus::kNumParams, sizeof(OTCorpus), {}});
  // Periphery reverbs.
  list.push_back({"OTSpringTime",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTSpringTime(kLegacyType, i, nullptr); },
                  kRegisters, OTSpringTime::kNumParams, sizeof(OTSpringTime), {}});
  list.push_back({"OTPianoverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPianoverb(kLegacyType, i, nullptr); },
                  kRegisters, OTPianoverb::kNumParams, sizeof(OTPianoverb), {}});
  list.push_back({"OTSpringReverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTSpringReverb(kLegacyType, i, nullptr); },
                  kRegisters, OTSpringReverb::kNumParams, sizeof(OTSpringReverb), {{0, {0, 1, 2, 3}}, {2, {0, 1, 2, 3}}}});
  list.push_back({"OTWhiteVerb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTWhiteVerb(kLegacyType, i, nullptr); },
                  kRegisters | kQuietUntilMix, OTWhiteVerb::kNumParams, sizeof(OTWhiteVerb), {}});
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

}  // namespace legacy

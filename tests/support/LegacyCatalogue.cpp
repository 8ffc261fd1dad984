/*
 * Lists the library engines as data, so that a test can loop over them without naming their
 * classes. build fills the list at the first call of engines, and find and allEntries hand out
 * pointers into it. LegacyBench::create makes an engine through its entry's maker;
 * attributeCombinations then gives the option sets to try, and applyAttributes puts one of them on
 * the engine. Sets and attributes are matched by position alone, so both functions must be given
 * the same entry. Nothing changes the list once it is built, which keeps the pointers good while
 * the program runs.
 */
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
#include "OTLib/legacy/OT3StateFilter.h"
#include "OTLib/legacy/OTEqualisers.h"
#include "OTLib/legacy/OTTone.h"
#include "OTLib/legacy/OTStereoFilters.h"
#include "OTLib/legacy/OTCompressors.h"
#include "OTLib/legacy/OTAmp.h"
#include "OTLib/legacy/OTBitCrush.h"
#include "OTLib/legacy/OTLofi.h"
#include "OTLib/legacy/OTLofizer.h"
#include "OTLib/legacy/OTMetalAmp.h"
#include "OTLib/legacy/OTModelAmpA.h"
#include "OTLib/legacy/OTPitchDelayPlexima.h"
#include "OTLib/legacy/OTReverseDelayPlexima.h"
#include "OTLib/legacy/OTLooperX.h"
#include "OTLib/legacy/OTBeatStretcher.h"
#include "OTLib/legacy/OTLooperX2.h"
#include "OTLib/legacy/OTReversers.h"
#include "OTLib/legacy/OTTapeFingerX.h"
#include "OTLib/legacy/OTVinyl.h"
#include "OTLib/legacy/OTReverseDelay.h"
#include "OTLib/legacy/OTRepeater.h"
#include "OTLib/legacy/OTSpringTime.h"
#include "OTLib/legacy/OTPianoverb.h"
#include "OTLib/legacy/OTSpringReverb.h"
#include "OTLib/legacy/OTWhiteVerb.h"
#include "OTLib/legacy/OTDrumverb.h"
#include "OTLib/legacy/OTOxaVerb.h"

namespace legacy {
namespace {

// A type number outside the factory's range: these engines are library classes, not menu types.
constexpr int kLegacyType = 1000;

// The cast is unchecked, so this may stand only in the entry of an OTLoop; with another engine the
// behaviour is undefined. LegacyBench::process calls it with the same sub-block right before
// blockprocess, so the recorder gets the samples before blockprocess works on those buffers in
// place.
void loopRecord(OTEffect& engine, float* left, float* right, int n)
{
  static_cast<OTLoop&>(engine).blockcontinuescall(left, right, n);
}

// Frequencies of MIDI notes 0..128 for the looper's note mode.
float* loopNoteTable()
{
  // Static storage keeps the pointer valid however long an engine holds it. All OTLoop engines
  // made here share this one table, so a write through the pointer would show in each of them.
  static float table[OTLoop::kNoteTableEntries];
  static bool filled = false;
  if (!filled) {
    // Note 69 gives 440 Hz and 12 notes double the frequency: 81 gives 880, 57 gives 220. The
    // divisor must stay a floating-point 12.0; with an integer 12, note 70 would compute 1 / 12 =
    // 0 and come out as 440 again.
    for (int i = 0; i < OTLoop::kNoteTableEntries; ++i)
      table[i] = 440.0f * static_cast<float>(std::exp2((i - 69) / 12.0));
    filled = true;
  }
  // Later calls skip the loop and return the same address.
  return table;
}

// Writes one entry per engine, in the order engines and allEntries keep. The values of an entry
// are positional: class name, maker, flags joined with |, parameter count, object size, attributes
// to try and, for OTLoop alone, a recorder. Count and size are taken from the class itself, so
// they follow a change of the class without an edit here, while name, flags and options are
// written by hand and must be kept in step with it. A maker returns a bare new object that its
// caller has to delete, as LegacyBench::destroy does.
std::vector<EngineEntry> build()
{
  std::vector<EngineEntry> list;
  // The maker's stated return type turns the new object's pointer into a base pointer, so that
  // makers of different classes share one signature. The last value reads as attribute 0 tried at
  // options 0 and 1, which attributeCombinations turns into the two sets {0} and {1}.
  list.push_back({"OTFlanger", [](OTSystemInfo& i) -> OTEffect* { return new OTFlanger(kLegacyType, i); },
                  kRegisters | kWetCall, OTFlanger::kNumParams, sizeof(OTFlanger), {{0, {0, 1}}}});
  list.push_back({"OTChorus", [](OTSystemInfo& i) -> OTEffect* { return new OTChorus(kLegacyType, i); },
                  kRegisters | kWetCall, OTChorus::kNumParams, sizeof(OTChorus), {{0, {0, 1}}}});
  // This constructor takes a third argument, given here as null, as in many of the entries below;
  // the maker hides such differences from whoever calls it.
  list.push_back({"OTPhaser",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPhaser(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kWetCall | kQuietUntilMix, OTPhaser::kNumParams, sizeof(OTPhaser),
                  {{0, {0, 1}}}});
  // Two attributes with three and two options make six sets. The second one has index -1, which
  // applyAttributes hands to setAttribute unchanged, so an index must not be taken for a position
  // in a list.
  list.push_back({"OTDelay", [](OTSystemInfo& i) -> OTEffect* { return new OTDelay(kLegacyType, i); },
                  kListener | kRegisters | kWetCall, OTDelay::kNumParams, sizeof(OTDelay),
                  {{0, {0, 1, 2}}, {-1, {0, 1}}}});
  // Attribute -1 is the only one tried here, so a set holds a single value although no attribute 0
  // is listed.
  list.push_back({"OTTonalDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTTonalDelay(kLegacyType, i); },
                  kRegisters, OTTonalDelay::kNumParams, sizeof(OTTonalDelay), {{-1, {0, 1}}}});
  // An empty attribute list still gives one set, the empty one, so a loop over the sets runs this
  // engine once with its attributes as constructed.
  list.push_back({"OTPitcher", [](OTSystemInfo& i) -> OTEffect* { return new OTPitcher(kLegacyType, i); },
                  kRegisters, OTPitcher::kNumParams, sizeof(OTPitcher), {}});
  // The note table is asked for inside the maker, so it is computed when the first OTLoop is made
  // and not when the catalogue is built. This is the one entry with a seventh value; where the
  // recorder is null, LegacyBench::process goes straight to blockprocess.
  list.push_back({"OTLoop",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTLoop(kLegacyType, loopNoteTable(), i); },
                  0, OTLoop::kNumParams, sizeof(OTLoop), {{0, {0, 1, 2}}}, loopRecord});
  // The null pointer comes before the context here, unlike in the makers that pass it last.
  list.push_back({"OTBtest", [](OTSystemInfo& i) -> OTEffect* { return new OTBtest(kLegacyType, nullptr, i); },
                  kBaseNames, OTBtest::kNumParams, sizeof(OTBtest), {}});
  // kListener and kRegisters are separate flags: this entry has only the first, OTTonalDelay only
  // the second and OTDelay both, so neither may be concluded from the other.
  list.push_back({"OTAnalogFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTAnalogFilter(kLegacyType, i); },
                  kListener, OTAnalogFilter::kNumParams, sizeof(OTAnalogFilter), {}});
  // A flag value of 0 means that none of the flags is set.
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
  // Attribute indexes need not start at 0: the first value of a set goes to attribute 2 and the
  // second to attribute 3. The set {3, 1} therefore sets attribute 2 to 3 and attribute 3 to 1.
  // Two and three options make six sets.
  list.push_back({"OTIcebergDelay",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTIcebergDelay(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTIcebergDelay::kNumParams, sizeof(OTIcebergDelay),
                  {{2, {0, 3}}, {3, {0, 1, 2}}}});
  // A single option, as for attributes 1 and 3, holds the attribute at that value without adding
  // sets. The four attributes give 2 * 1 * 2 * 1 = 4 sets: {0, 6, 0, 5}, {0, 6, 9, 5}, {14, 6, 0,
  // 5} and {14, 6, 9, 5}.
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
  // Has the flags of RevTavrelEco but for kQuietUntilMix, so the flags of one cannot simply be
  // copied to the other.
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
  // Tone, filters, equalisers and compressors.
  list.push_back({"OTTone", [](OTSystemInfo& i) -> OTEffect* { return new OTTone(kLegacyType, i, nullptr); }, 0,
                  OTTone::kNumParams, sizeof(OTTone), {}});
  // The options are the values themselves, not a count: 0 and 2 are tried and 1 is left out.
  list.push_back({"OT3StateFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OT3StateFilter(kLegacyType, i); },
                  kRegisters | kWetCall, OT3StateFilter::kNumParams, sizeof(OT3StateFilter), {{0, {0, 2}}}});
  list.push_back({"OTEQ", [](OTSystemInfo& i) -> OTEffect* { return new OTEQ(kLegacyType, i); },
                  kWetCall | kBaseNames, OTEQ::kNumParams, sizeof(OTEQ), {}});
  // Three options of attribute 1 and two of attribute 3 make six sets, from {0, 1} to {5, 9};
  // attributes 0 and 2 are not touched by applyAttributes.
  list.push_back({"OTEZQ2", [](OTSystemInfo& i) -> OTEffect* { return new OTEZQ2(kLegacyType, i, nullptr); }, 0,
                  OTEZQ2::kNumParams, sizeof(OTEZQ2), {{1, {0, 2, 5}}, {3, {1, 9}}}});
  list.push_back({"OTStereoFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTStereoFilter(kLegacyType, i, nullptr); }, 0,
                  OTStereoFilter::kNumParams, sizeof(OTStereoFilter), {{0, {0, 1, 2}}}});
  list.push_back({"OTFollowFilter",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTFollowFilter(kLegacyType, i, nullptr); }, 0,
                  OTFollowFilter::kNumParams, sizeof(OTFollowFilter), {{0, {0, 1, 2}}}});
  // Two options for each of attributes 0 and 2 make four sets: {0, 0}, {0, 1}, {4, 0} and {4, 1}.
  list.push_back({"OTCompMax",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTCompMax(kLegacyType, i, nullptr); }, kListener,
                  OTCompMax::kNumParams, sizeof(OTCompMax), {{0, {0, 4}}, {2, {0, 1}}}});
  list.push_back({"OTTCompMax",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTTCompMax(kLegacyType, i, nullptr); }, 0,
                  OTTCompMax::kNumParams, sizeof(OTTCompMax), {}});
  // Amps, lo-fi and bit crushers.
  list.push_back({"OTAmp", [](OTSystemInfo& i) -> OTEffect* { return new OTAmp(kLegacyType, i); }, 0,
                  OTAmp::kNumParams, sizeof(OTAmp), {}});
  list.push_back({"OTLofi", [](OTSystemInfo& i) -> OTEffect* { return new OTLofi(kLegacyType, i); },
                  kWetCall | kRegisters,
                  OTLofi::kNumParams, sizeof(OTLofi), {}});
  list.push_back({"OTBitCrushPell", [](OTSystemInfo& i) -> OTEffect* { return new OTBitCrushPell(kLegacyType, i); },
                  kListener, OTBitCrushPell::kNumParams, sizeof(OTBitCrushPell), {}});
  // Shares no flag with OTBitCrushPell, which has kListener alone, in spite of the similar name.
  list.push_back({"OTBitCrushPell2",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTBitCrushPell2(kLegacyType, i); },
                  kRegisters | kQuietUntilMix, OTBitCrushPell2::kNumParams, sizeof(OTBitCrushPell2), {}});
  list.push_back({"OTLofizer", [](OTSystemInfo& i) -> OTEffect* { return new OTLofizer(kLegacyType, i, nullptr); }, 0,
                  OTLofizer::kNumParams, sizeof(OTLofizer), {}});
  list.push_back({"OTMetalAmp", [](OTSystemInfo& i) -> OTEffect* { return new OTMetalAmp(kLegacyType, i, nullptr); },
                  0, OTMetalAmp::kNumParams, sizeof(OTMetalAmp), {}});
  list.push_back({"OTModelAmpA",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTModelAmpA(kLegacyType, i, nullptr); }, 0,
                  OTModelAmpA::kNumParams, sizeof(OTModelAmpA), {}});
  // Synced buffer effects: pitch and reverse delays, loopers, reversers, tape, scratch, repeater
  // and vinyl.
  list.push_back({"OTPitchDelayPlexima",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPitchDelayPlexima(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTPitchDelayPlexima::kNumParams, sizeof(OTPitchDelayPlexima),
                  {{0, {0, 2}}, {2, {0, 2}}, {3, {0, 4, 13}}}});
  // Four options of one attribute give four sets of one value each: {0}, {1}, {2} and {5}.
  list.push_back({"OTReverseDelayPlexima",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTReverseDelayPlexima(kLegacyType, i, nullptr); },
                  kListener, OTReverseDelayPlexima::kNumParams, sizeof(OTReverseDelayPlexima),
                  {{0, {0, 1, 2, 5}}}});
  list.push_back({"OTLooperX", [](OTSystemInfo& i) -> OTEffect* { return new OTLooperX(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTLooperX::kNumParams, sizeof(OTLooperX), {}});
  list.push_back({"OTBeatStretcher",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTBeatStretcher(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTBeatStretcher::kNumParams, sizeof(OTBeatStretcher), {}});
  list.push_back({"OTLooperX2", [](OTSystemInfo& i) -> OTEffect* { return new OTLooperX2(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTLooperX2::kNumParams, sizeof(OTLooperX2), {}});
  list.push_back({"OTReverserX", [](OTSystemInfo& i) -> OTEffect* { return new OTReverserX(kLegacyType, i, nullptr); },
                  kListener, OTReverserX::kNumParams, sizeof(OTReverserX), {}});
  list.push_back({"OTReverserX2",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTReverserX2(kLegacyType, i, nullptr); },
                  kListener, OTReverserX2::kNumParams, sizeof(OTReverserX2), {}});
  // Carries kBaseNames but not kRegisters, unlike OTScratchLooper below, which has kRegisters and
  // no kBaseNames.
  list.push_back({"OTTapeFingerX",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTTapeFingerX(kLegacyType, i, nullptr); },
                  kListener | kQuietUntilMix | kBaseNames, OTTapeFingerX::kNumParams, sizeof(OTTapeFingerX),
                  {{0, {0, 1}}}});
  list.push_back({"OTScratchLooper",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTScratchLooper(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTScratchLooper::kNumParams, sizeof(OTScratchLooper), {}});
  list.push_back({"OTVinyl", [](OTSystemInfo& i) -> OTEffect* { return new OTVinyl(kLegacyType, i, nullptr); },
                  kListener | kRegisters | kQuietUntilMix, OTVinyl::kNumParams, sizeof(OTVinyl), {}});
  list.push_back({"OTReverseDelay", [](OTSystemInfo& i) -> OTEffect* { return new OTReverseDelay(kLegacyType, i); },
                  kListener | kBaseNames, OTReverseDelay::kNumParams, sizeof(OTReverseDelay), {}});
  list.push_back({"OTRepeater", [](OTSystemInfo& i) -> OTEffect* { return new OTRepeater(kLegacyType, i, nullptr); },
                  kListener | kRegisters, OTRepeater::kNumParams, sizeof(OTRepeater), {}});
  // Periphery reverbs.
  list.push_back({"OTSpringTime",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTSpringTime(kLegacyType, i, nullptr); },
                  kRegisters, OTSpringTime::kNumParams, sizeof(OTSpringTime), {}});
  list.push_back({"OTPianoverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTPianoverb(kLegacyType, i, nullptr); },
                  kRegisters, OTPianoverb::kNumParams, sizeof(OTPianoverb), {}});
  // Four options for each of two attributes make 16 sets, the largest number in the catalogue.
  // Since the options multiply, a third attribute with four options would bring it to 64.
  list.push_back({"OTSpringReverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTSpringReverb(kLegacyType, i, nullptr); },
                  kRegisters, OTSpringReverb::kNumParams, sizeof(OTSpringReverb), {{0, {0, 1, 2, 3}}, {2, {0, 1, 2, 3}}}});
  list.push_back({"OTWhiteVerb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTWhiteVerb(kLegacyType, i, nullptr); },
                  kRegisters | kQuietUntilMix, OTWhiteVerb::kNumParams, sizeof(OTWhiteVerb), {}});
  // Drum and macro reverbs.
  list.push_back({"OTDrumverb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTDrumverb(kLegacyType, i, nullptr); },
                  kRegisters, OTDrumverb::kNumParams, sizeof(OTDrumverb), {}});
  list.push_back({"OTOxaVerb",
                  [](OTSystemInfo& i) -> OTEffect* { return new OTOxaVerb(kLegacyType, i, nullptr); },
                  kRegisters, OTOxaVerb::kNumParams, sizeof(OTOxaVerb), {}});
  return list;
}

}  // namespace

// The local static is built once, on the first call, and the language makes that safe when several
// threads call at the same time. The list is handed out as const and never grows, so addresses of
// its entries stay valid, which LegacyBench relies on when it keeps a pointer to the entry of its
// engine.
const std::vector<EngineEntry>& engines()
{
  static const std::vector<EngineEntry> list = build();
  return list;
}

// Compares whole names with case, in list order, so a name entered twice would give the first
// entry only. An unknown name gives null, which the caller must check before passing the entry on
// by reference.
const EngineEntry* find(const std::string& className)
{
  for (const EngineEntry& e : engines())
    if (className == e.className) return &e;
  return nullptr;
}

// Builds the product of the option lists one attribute at a time: each set so far is copied once
// per option, with the option added at its end. For OTDelay, {} becomes {0}, {1}, {2} and then {0,
// 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, so the last attribute changes fastest. Position i of
// a set belongs to position i of entry.attributes, not to attribute index i.
std::vector<std::vector<int>> attributeCombinations(const EngineEntry& entry)
{
  // Starts with one empty set rather than with none: with nothing to extend, the loops would add
  // nothing and the result would stay empty for every entry. For the same reason an attribute
  // listed without options would leave no sets at all.
  std::vector<std::vector<int>> combos{{}};
  for (const Attribute& a : entry.attributes) {
    std::vector<std::vector<int>> next;
    for (const auto& c : combos)
      for (int option : a.options) {
        // The set is copied before the option is added, since c itself is still needed for the
        // remaining options.
        next.push_back(c);
        next.back().push_back(option);
      }
    // The shorter sets are replaced here, so the result holds only sets with a value for each
    // attribute.
    combos = std::move(next);
  }
  return combos;
}

// Sets the attributes in the order the entry lists them, each by its own index. The loop ends with
// the shorter of the two lists: a set that is too short leaves the remaining attributes as they
// are, and surplus values are ignored without a message, so a set made from another entry can go
// unnoticed. The calls go to the engine directly and not through LegacyBench, so allocations made
// in setAttribute do not enter the bench's total.
void applyAttributes(const EngineEntry& entry, OTEffect& engine, const std::vector<int>& values)
{
  for (std::size_t i = 0; i < entry.attributes.size() && i < values.size(); ++i)
    engine.setAttribute(entry.attributes[i].index, values[i]);
}

// Gives pointers instead of copies, in catalogue order, so an entry got here is the same object
// that find returns for its name. The caller owns the vector but not the entries.
std::vector<const EngineEntry*> allEntries()
{
  std::vector<const EngineEntry*> list;
  // The loop variable must be a reference: with a copy, &e would point to an object that is gone
  // after each round.
  for (const auto& e : engines()) list.push_back(&e);
  return list;
}

}  // namespace legacy

// The delay-network reverbs and the resonant body where their inputs go wrong: sample-rate drops while
// the tails ring, parameter values outside 0..1 and not numbers, and lines that cannot be had.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/legacy/OTCorpus.h"
#include "OTLib/legacy/OTDrumverb.h"
#include "OTLib/legacy/OTOctaverb.h"
#include "OTLib/legacy/OTRevTavrelEco.h"
#include "OTLib/legacy/OTSpringTime.h"
#include "ReverbRig.h"
#include "support/AllocationGuard.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

const char* const kClasses[] = {"RevTavrelEco", "RevTavrelEcoShot", "OTReverb", "OTReverb2", "OTOctaverb", "OTCorpus",
                                // Periphery reverbs.
                                "OTSpringTime", "OTPianoverb", "OTSpringReverb", "OTWhiteVerb",
                                // Drum and macro reverbs.
                                "OTDrumverb", "OTOxaVerb"};

// The mono springtime writes 0 to its right output whatever it is given.
bool monoRight(const std::string& cls) { return cls == "OTSpringTime"; }

TEST(ReverbFaults, RateDropsWhileRingingStayInsideTheLines)
{
  for (const char* cls : kClasses) {
    reverb_rig::Rig rig = reverb_rig::make(cls, 96000.0f, 1.0f, {}, 0);
    for (unsigned i = 0; i < rig.fx->numParams; ++i) rig.bench->setParameter(i, 1.0f);
    for (float rate : {96000.0f, 44100.0f, 22050.0f, 11050.0f}) {
      rig.bench->setSampleRate(rate);
      std::vector<float> l = signals::noise(4096, 0.5, 31u), r = signals::noise(4096, 0.5, 32u);
      rig.bench->process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << cls << " at " << rate;
      // Largest room and size again at the new rate: lengths recomputed there fit too.
      for (unsigned i = 0; i < rig.fx->numParams; ++i) rig.bench->setParameter(i, i == 0 ? 0.99f : 1.0f);
      rig.bench->process(l, r);
      ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << cls << " at " << rate;
    }
    if (auto* eco = dynamic_cast<RevTavrelEco*>(rig.fx)) {
      for (int b = 0; b < otprimeverb::kNumBanks; ++b)
        for (int k = 0; k < 4; ++k) {
          const int size = (b == otprimeverb::kApL || b == otprimeverb::kApR) ? eco->net.apSize : eco->net.dlSize;
          EXPECT_LE(eco->net.current[b][k], static_cast<float>(size - 2)) << b << k;
        }
    }
    if (auto* corpus = dynamic_cast<OTCorpus*>(rig.fx)) {
      EXPECT_EQ(corpus->lineLength, 16384);
      for (int k = 0; k < 4; ++k) EXPECT_LE(corpus->D[k], 16382.0f);
    }
    if (auto* drum = dynamic_cast<OTDrumverb*>(rig.fx)) {
      // At 11050 Hz the lines hold 5512 samples.
      for (const otlanes::TickRamp& t : drum->tick) EXPECT_LE(t.current, 5510.0f);
      for (int k = 0; k < OTDrumverb::kNumTickRamps; ++k) EXPECT_LE(drum->slot(k), 5510.0f) << k;
    }
  }
}

TEST(ReverbFaults, ValuesOutsideTheUnitRangeAreHeldForLookups)
{
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const char* cls : kClasses) {
    for (float bad : {nan, -3.0f, 7.0f, inf, -inf}) {
      reverb_rig::Rig rig = reverb_rig::make(cls, 44100.0f, 1.0f, {}, 0);
      for (unsigned i = 0; i < rig.fx->numParams; ++i) rig.bench->setParameter(i, bad);
      std::vector<float> l = signals::noise(8192, 0.5, 7u), r = l;
      rig.bench->process(l, r);
      EXPECT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << cls << " with " << bad;
      EXPECT_LT(signals::peak(l), 20.0) << cls << " with " << bad;
      // Finite values are held inside 0..1; a NaN or an infinity is ignored.
      if (std::isfinite(bad)) {
        EXPECT_EQ(rig.fx->values[1], bad < 0.0f ? 0.0f : 1.0f) << cls;
      }
    }
  }
  // The prime network at "7" plays its largest room, not a room outside its lines.
  reverb_rig::Rig rig = reverb_rig::make("RevTavrelEco", 44100.0f, 1.0f, {7.0f, 0.5f, 0.5f}, 8820);
  reverb_rig::Rig one = reverb_rig::make("RevTavrelEco", 44100.0f, 1.0f, {1.0f, 0.5f, 0.5f}, 8820);
  auto& a = static_cast<RevTavrelEco&>(*rig.fx).net;
  auto& b = static_cast<RevTavrelEco&>(*one.fx).net;
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.target[otprimeverb::kDlL][k], b.target[otprimeverb::kDlL][k]);
}

TEST(ReverbFaults, LinesThatCannotBeHadLeaveAPassThrough)
{
  if (!alloc_guard::countsMalloc()) GTEST_SKIP() << "the sanitizer runtime owns malloc";
  for (const char* cls : kClasses) {
    LegacyBench bench;
    // Every line of these engines is larger than this, and every engine object smaller but the
    // springtime reverb's, which carries its own prime tables: its object's request passes.
    alloc_guard::failFrom(8192, std::string(cls) == "OTSpringTime" ? sizeof(OTSpringTime) : 0);
    std::unique_ptr<OTEffect> fx(legacy::find(cls)->make(bench.info()));
    alloc_guard::failFrom(0);
    if (std::string(cls) == "OTReverb" || std::string(cls) == "OTReverb2") {
      // Their longest comb is 1640 floats: refuse smaller requests for them.
      alloc_guard::failFrom(4000);
      fx.reset(legacy::find(cls)->make(bench.info()));
      alloc_guard::failFrom(0);
    }
    ASSERT_NE(fx, nullptr) << cls;
    EXPECT_EQ(fx->state, 1) << cls;
    fx->setdrywet(0.7f);
    for (unsigned i = 0; i < fx->numParams; ++i) fx->setParameter(i, 0.6f);
    const std::vector<float> in = signals::noise(256, 0.5, 2u);
    std::vector<float> l = in, r = in;
    for (std::size_t at = 0; at < in.size(); at += 64) {
      fx->clock();
      fx->blockprocess(l.data() + at, r.data() + at, 64);
    }
    EXPECT_EQ(l, in) << cls;
    if (monoRight(cls))
      EXPECT_EQ(signals::peak(r), 0.0) << cls;
    else
      EXPECT_EQ(r, in) << cls;
    // A later rate change that can have its lines still leaves the engine passing through.
    bench.setSampleRate(48000.0f);
    fx->onSRATEChange();
    fx->clock();
    fx->blockprocess(l.data(), r.data(), 64);
    EXPECT_EQ(l, in) << cls;
  }
}

TEST(ReverbFaults, PrimeNetworkSetToTheSmallestRoomBeforeItsFirstTickStillTunesItsLines)
{
  // Room Size 0 before any tick leaves the room ramp where it starts; the lines must still get
  // their lengths and gains, or the network rings on without loss.
  for (const char* cls : {"RevTavrelEco", "RevTavrelEcoShot"}) {
    reverb_rig::Rig rig = reverb_rig::make(cls, 44100.0f, 1.0f, {0.0f, 0.5f, 1.0f, 1.0f}, 0);
    std::vector<float> l = signals::impulse(44100), r = signals::silence(44100);
    rig.bench->process(l, r);
    EXPECT_GT(signals::peak(l), 1e-3) << cls;
    EXPECT_LT(signals::rms(l, 33075), 0.01 * signals::rms(l, 0, 11025)) << cls;
    const auto& net = std::string(cls) == "RevTavrelEco" ? static_cast<RevTavrelEco&>(*rig.fx).net
                                                          : static_cast<RevTavrelEcoShot&>(*rig.fx).net;
    EXPECT_GT(net.target[otprimeverb::kDlL][0], 100.0f) << cls;
    EXPECT_LT(net.gain[0][0], 1.0f) << cls;
  }
}

}  // namespace

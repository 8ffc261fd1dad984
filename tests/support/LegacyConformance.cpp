/*
 * Runs one catalogue entry at a time through a set of GoogleTest checks: names, texts and menus,
 * bad calls, ordinary signals, tempo and rate jumps, hostile values, bad input audio, and what an
 * engine registers on its context. A check builds its own bench and engine, so no engine state
 * passes from one check to the next. The playing checks keep one order: attributes, then
 * parameters, then prepare, then blocks of audio. The two hostile checks also share a schedule of
 * warm-up, attack, settling and measuring, compare the level with an engine that was not attacked,
 * and run under a watchdog thread that ends the program when a step hangs.
 */
#include "support/LegacyConformance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OTLib/effects/OTEffect.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace legacy_conformance {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Covers both ends of 0..1, values just beside each other (0.25 and 0.2501), values far outside
// the range, and NaN, since a text must stay within its buffer for these too.
const std::vector<float> kTextValues = {-1.0f, -0.25f, 0.0f, 0.1f, 0.25f, 0.2501f, 0.5f, 0.75f,
                                        0.9f,  1.0f,   1.5f, 2.0f, 100.0f, -100.0f, kNaN};

// The 32 bytes include the terminator, so a text of 31 characters passes and one of 32 does not.
bool fitsIn32(const char* buffer) { return std::memchr(buffer, 0, 32) != nullptr; }

// Stricter than a finite test: a subnormal also fails. Zero is accepted on its own because
// fpclassify does not count it as normal.
bool cleanSample(float x)
{
  const int c = std::fpclassify(x);
  return c == FP_ZERO || c == FP_NORMAL;
}

// First sample that is NaN, infinite or subnormal; SIZE_MAX when none.
std::size_t firstDirty(const std::vector<float>& x)
{
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!cleanSample(x[i])) return i;
  // SIZE_MAX cannot be a real index, so callers compare with it to ask for a wholly clean buffer.
  return SIZE_MAX;
}

// Sets every parameter, in index order.
void setAll(LegacyBench& bench, const std::vector<float>& values)
{
  for (unsigned int i = 0; i < values.size(); ++i) bench.setParameter(i, values[i]);
}

// Gives five sets: all 0, all 0.5, all 1, and two pseudo-random ones. The seed is fixed, so a
// failing set comes back the same on the next run.
std::vector<std::vector<float>> parameterSets(unsigned int count)
{
  std::vector<std::vector<float>> sets = {std::vector<float>(count, 0.0f), std::vector<float>(count, 0.5f),
                                          std::vector<float>(count, 1.0f)};
  uint32_t seed = 99u;
  for (int k = 0; k < 2; ++k) {
    std::vector<float> v(count);
    for (float& x : v) {
      // The unsigned product wraps modulo 2^32, which is well defined and part of the generator.
      seed = seed * 1664525u + 1013904223u;
      // Keeps the top 24 bits, which a float holds exactly, so the result lies in 0..1 with 1 left
      // out. From seed 99 the first state is 1178692198, shifted 4604266, which gives about
      // 0.2744.
      x = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    sets.push_back(v);
  }
  return sets;
}

// Parameters and attributes must be set before this call, because prepare runs first and the
// buffers are then overwritten with the output.
void prepareAndRun(LegacyBench& bench, std::vector<float>& left, std::vector<float>& right)
{
  bench.effect()->prepare();
  bench.process(left, right);
}

// Aborts the test program with the step it was in when one step runs longer than the bound: a
// hang shows as a named failure within seconds instead of a suite that never ends.
class HangWatchdog {
 public:
  // Keeps only the pointer, so the engine name must outlive the watchdog. The bound runs from here
  // on, under the name "setup" until the first step.
  explicit HangWatchdog(const char* engine) : engine_(engine), thread_([this] { watch(); }) {}
  ~HangWatchdog()
  {
    {
      // The flag changes under the mutex, so the watcher cannot test it, miss the change and then
      // sleep through the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    // The thread uses the members, so it has to end before they are destroyed; destroying a
    // std::thread that is still joinable would also terminate the program.
    thread_.join();
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;

  // Starts the bound of the next step: what runs, at which index and value, at which rate.
  void step(const char* what, int index, float value, float rate)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the pointer is stored and the watcher may print it much later, so the text has to live
    // on; the callers here pass literals.
    what_ = what;
    index_ = index;
    value_ = value;
    rate_ = rate;
    // The new count is what ends the watcher's current wait. Work done between two steps counts
    // towards the earlier one.
    ++beat_;
    wake_.notify_one();
  }

 private:
  static constexpr std::chrono::seconds kBound{20};

  // Waits for the step count to move, one bound at a time. The mutex is released during the wait,
  // so step() can get in, and is held again while the fields are printed.
  void watch()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      const unsigned long seen = beat_;
      // False only when the bound has passed with the count unchanged and done_ still unset.
      // Spurious wake-ups go back to waiting for the rest of the same bound.
      if (!wake_.wait_for(lock, kBound, [&] { return done_ || beat_ != seen; })) {
        std::fprintf(stderr, "%s hangs: %s (index %d, value %g) at %g Hz still runs after %lld s\n", engine_,
                     what_, index_, static_cast<double>(value_), static_cast<double>(rate_),
                     static_cast<long long>(kBound.count()));
        std::fflush(stderr);
        // A thread stuck inside an engine cannot be stopped from here, so the whole process has to
        // end. The flush comes first because abort need not write out streams.
        std::abort();
      }
    }
  }

  const char* engine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  unsigned long beat_ = 0;
  const char* what_ = "setup";
  int index_ = -1;
  float value_ = 0.0f;
  float rate_ = 0.0f;
  std::thread thread_;  // last: starts once the fields above exist
};

const float kInf = std::numeric_limits<float>::infinity();
const float kHostileRates[] = {22050.0f, 44100.0f, 96000.0f};

// Runs seconds of noise through the bench in blocks of a tenth of a second.
void runNoise(LegacyBench& bench, double seconds, uint32_t seed)
{
  const std::size_t block = static_cast<std::size_t>(bench.info().sampleRate * 0.1f);
  // The small margin absorbs rounding in the repeated sum. Ten additions of 0.1 give slightly less
  // than 1.0, so without it one second would play eleven blocks instead of ten.
  for (double t = 0.0; t < seconds - 1e-9; t += 0.1) {
    // Each channel of each block takes the next seed, so left and right differ and no block
    // repeats, yet the whole run is reproducible.
    std::vector<float> l = signals::noise(block, 0.5, seed++), r = signals::noise(block, 0.5, seed++);
    bench.process(l, r);
  }
}

LegacyBench::Options hostileBench(float rate)
{
  LegacyBench::Options options;
  options.sampleRate = rate;
  return options;
}

// A fresh engine at the mix 0.8 with every value 0.5, prepared and playing for 50 ms.
OTEffect& startHostile(LegacyBench& bench, const legacy::EngineEntry& entry)
{
  OTEffect& fx = bench.create(entry, 0.8f);
  // The values go in before prepare, and the noise seeds below are fixed, so attacked and
  // untouched engines start from the same history.
  setAll(bench, std::vector<float>(entry.numParams, 0.5f));
  fx.prepare();
  const std::size_t n = static_cast<std::size_t>(bench.info().sampleRate * 0.05f);
  std::vector<float> l = signals::noise(n, 0.5, 5u), r = signals::noise(n, 0.5, 6u);
  bench.process(l, r);
  return fx;
}

// After an attack: half a second that may still be dirty, then a quarter second that must be
// finite in both channels and, when the same engine untouched plays there (aliveRms above 0),
// must play too: an engine that only ever gives silenced samples again is dead, not recovered.
// Returns the quarter second's RMS.
double expectRecovered(LegacyBench& bench, HangWatchdog& watchdog, const char* what, float value,
                       double aliveRms)
{
  const float rate = bench.info().sampleRate;
  watchdog.step(what, -1, value, rate);
  // Five blocks use the seeds 31 to 40, and the measured part below goes on with 41 and 42. The
  // output of this half second is not looked at.
  runNoise(bench, 0.5, 31u);
  const std::size_t n = static_cast<std::size_t>(rate * 0.25f);
  std::vector<float> l = signals::noise(n, 0.5, 41u), r = signals::noise(n, 0.5, 42u);
  bench.process(l, r);
  EXPECT_TRUE(signals::allFinite(l) && signals::allFinite(r))
      << bench.entry()->className << " after " << what << " " << value << " at " << rate << " Hz";
  // The sum of both channels, so an engine that plays in only one of them still counts as alive.
  const double level = signals::rms(l) + signals::rms(r);
  if (aliveRms > 0.0) {
    // One hundredth of the untouched level is enough: with 0.3 there, anything above 0.003 passes.
    // The test is for silence, not for an equal sound.
    EXPECT_GT(level, 0.01 * aliveRms) << bench.entry()->className << " silent after " << what << " " << value
                                      << " at " << rate << " Hz";
  }
  return level;
}

// The quarter second's RMS of the same schedule without an attack.
double untouchedRms(const legacy::EngineEntry& entry, float rate, HangWatchdog& watchdog)
{
  LegacyBench bench(hostileBench(rate));
  startHostile(bench, entry);
  // Ten milliseconds of silence take the place of the burst in checkBadAudio, so both runs are
  // equally long when the level is measured.
  std::vector<float> l(static_cast<std::size_t>(rate * 0.01f), 0.0f), r = l;
  bench.process(l, r);
  // The level 0 switches off the comparison, as this run is itself the reference; its output must
  // still be finite.
  return expectRecovered(bench, watchdog, "untouched run", 0.0f, 0.0);
}

// Plays tenths of a second of noise with a value held and fails at the first sample that is not
// finite or lies beyond +-1000 (a healthy engine stays within a few times full scale) in either
// channel.
void expectTame(LegacyBench& bench, int tenths, const char* what, unsigned int index, float value)
{
  const std::size_t block = static_cast<std::size_t>(bench.info().sampleRate * 0.1f);
  uint32_t seed = 51u;
  for (int k = 0; k < tenths; ++k) {
    std::vector<float> l = signals::noise(block, 0.5, seed++), r = signals::noise(block, 0.5, seed++);
    bench.process(l, r);
    for (std::size_t s = 0; s < block; ++s) {
      // Written as a negated "within bounds" because a comparison with NaN is false: NaN fails
      // here, while a plain "greater than 1000" would let it through.
      if (!(std::fabs(l[s]) <= 1000.0f && std::fabs(r[s]) <= 1000.0f)) {
        // Time since this call began. Block 3, sample 2205 at 44100 Hz gives (3 * 4410 + 2205) /
        // 44100 = 0.35 s.
        const double at = static_cast<double>(static_cast<std::size_t>(k) * block + s) / bench.info().sampleRate;
        ADD_FAILURE() << bench.entry()->className << " gives " << l[s] << ", " << r[s] << " at " << at << " s with "
                      << what << " " << index << " at " << value << " at " << bench.info().sampleRate << " Hz";
        // Stops at the first bad sample, so one runaway gives one failure instead of thousands.
        return;
      }
    }
  }
}

}  // namespace

void checkIdentity(const legacy::EngineEntry& entry)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(entry);
  EXPECT_EQ(fx.numParams, entry.numParams) << entry.className;
  EXPECT_EQ(fx.state, 0) << entry.className;
  EXPECT_TRUE(fitsIn32(fx.name)) << entry.className;
  for (unsigned int i = 0; i < fx.numParams; ++i) {
    // An assertion rather than an expectation, because the next line reads through the pointer.
    ASSERT_NE(fx.paramnames[i], nullptr);
    EXPECT_TRUE(fitsIn32(fx.paramnames[i])) << entry.className << " parameter " << i;
    if (!(entry.flags & legacy::kBaseNames)) {
      EXPECT_STRNE(fx.paramnames[i], "no name set") << entry.className << " parameter " << i;
    }
  }
}

void checkValueTexts(const legacy::EngineEntry& entry)
{
  for (const auto& combo : legacy::attributeCombinations(entry)) {
    LegacyBench bench;
    OTEffect& fx = bench.create(entry);
    legacy::applyAttributes(entry, fx, combo);
    // The engines with the fixed text answer it for any index; the others write nothing past
    // their parameters.
    char first[32] = "";
    // Tells the two kinds of engine apart by their answer for parameter 0; this decides what is
    // expected past the last parameter.
    fx.getParameterValueString(0, 0.5f, first);
    const bool fixedText = std::strcmp(first, "todo") == 0;
    for (unsigned int i = 0; i < fx.numParams + 3; ++i) {
      for (float v : kTextValues) {
        char buffer[64];
        // The fill shows what was written: bytes 32 to 63 must keep it for any call, and the first
        // 32 must keep it when no text is due.
        std::memset(buffer, 0x5A, sizeof(buffer));
        fx.getParameterValueString(i, v, buffer);
        for (std::size_t b = 32; b < sizeof(buffer); ++b)
          ASSERT_EQ(buffer[b], 0x5A) << entry.className << " wrote past 32 bytes for index " << i << " value " << v;
        if (i >= fx.numParams && fixedText) {
          ASSERT_STREQ(buffer, "todo") << entry.className << " index " << i;
        } else if (i >= fx.numParams) {
          for (std::size_t b = 0; b < 32; ++b)
            ASSERT_EQ(buffer[b], 0x5A) << entry.className << " wrote a text for index " << i;
        } else if (buffer[0] != 0x5A) {
          // Reached only when something was written: an engine may leave the buffer alone for one
          // of its own parameters, but a text it does write must be terminated.
          EXPECT_TRUE(fitsIn32(buffer)) << entry.className << " index " << i << " value " << v;
        }
      }
    }
  }
}

void checkMenus(const legacy::EngineEntry& entry)
{
  for (const auto& combo : legacy::attributeCombinations(entry)) {
    LegacyBench bench;
    OTEffect& fx = bench.create(entry);
    legacy::applyAttributes(entry, fx, combo);
    for (unsigned int i = 0; i < fx.numParams + 2; ++i) {
      std::vector<std::string> menu{"kept"};
      fx.fillParamMenu(i, menu);
      // The number of entries one fill appends, without the "kept" put there beforehand.
      const std::size_t once = menu.size() - 1;
      fx.fillParamMenu(i, menu);
      // A fill must append and give the same number each time. With 4 entries the list grows from
      // 1 to 5 and then to 9 = 1 + 2 * 4.
      ASSERT_EQ(menu.size(), 1 + 2 * once) << entry.className << " index " << i;
      // Needed beside the count: a fill that replaced the list with a single entry would leave
      // size 1 and once 0, which satisfies the size test.
      EXPECT_EQ(menu.front(), "kept");
      for (std::size_t k = 0; k < once; ++k) EXPECT_EQ(menu[1 + k], menu[1 + once + k]);
      for (const std::string& s : menu) EXPECT_LT(s.size(), 32u);
      const float steps = fx.getNumSteps(i);
      EXPECT_GE(steps, 0.0f);
      if (once > 0) {
        // A parameter with a menu must also report steps; one without a menu may report 0 or more.
        EXPECT_GT(steps, 0.0f) << entry.className << " index " << i;
      }
    }
  }
}

void checkBadCalls(const legacy::EngineEntry& entry)
{
  LegacyBench bench;
  OTEffect& fx = bench.create(entry);
  const std::vector<float> before(fx.values, fx.values + fx.numParams);
  // The indices start right after the last valid one and end at 0xFFFFFFFF, which is what -1
  // becomes as an unsigned index.
  for (unsigned int i : {fx.numParams, fx.numParams + 1, 1000u, 0xFFFFFFFFu}) fx.setParameter(i, 0.77f);
  EXPECT_EQ(std::vector<float>(fx.values, fx.values + fx.numParams), before) << entry.className;

  // Bad attribute indices and options, then processing.
  for (int index : {-100, -2, -1, 0, 1, 5, 1000})
    for (int option : {-5, 3, 99, 1 << 30}) fx.setAttribute(index, option);
  // The engine still has to play after the bad attributes, whatever it did with them, and its
  // output must be free of NaN, infinities and subnormals.
  setAll(bench, std::vector<float>(fx.numParams, 0.6f));
  std::vector<float> left = signals::noise(2048, 0.5, 3u), right = signals::noise(2048, 0.5, 4u);
  prepareAndRun(bench, left, right);
  EXPECT_EQ(firstDirty(left), SIZE_MAX) << entry.className;
  EXPECT_EQ(firstDirty(right), SIZE_MAX) << entry.className;

  // n <= 0 touches nothing: neither the buffers nor one byte of the engine.
  std::vector<unsigned char> object(entry.objectSize);
  // A raw copy of the object's own bytes; memory it merely points to is not compared. It counts on
  // the OTEffect part lying at the start of the object and on objectSize being that of the
  // concrete class.
  std::memcpy(object.data(), static_cast<const void*>(&fx), entry.objectSize);
  std::vector<float> l(16, 0.25f), r(16, -0.25f);
  for (int n : {0, -1, -64}) {
    // The engine is already prepared and has played, so a change to a counter or filter state
    // inside the object would show in the comparison below.
    fx.blockprocess(l.data(), r.data(), n);
    if (entry.flags & legacy::kWetCall) fx.blockprocessWet(l.data(), r.data(), n);
    if (entry.record != nullptr) entry.record(fx, l.data(), r.data(), n);
  }
  EXPECT_EQ(l, std::vector<float>(16, 0.25f)) << entry.className;
  EXPECT_EQ(r, std::vector<float>(16, -0.25f)) << entry.className;
  EXPECT_EQ(std::memcmp(object.data(), static_cast<const void*>(&fx), entry.objectSize), 0) << entry.className;
}

void checkQuietUntilMix(const legacy::EngineEntry& entry)
{
  if (!(entry.flags & legacy::kQuietUntilMix)) return;  // plays at the base mix
  LegacyBench bench;
  OTEffect* fx = entry.make(bench.info());  // no setdrywet, values as built
  fx->prepare();
  // Ten blocks of 64. The output is compared for exact equality, so even a multiplication that
  // rounds would fail.
  const std::vector<float> in = signals::noise(640, 0.5, 13u);
  std::vector<float> l = in, r = in;
  for (std::size_t pos = 0; pos < in.size(); pos += 64) {
    fx->clock();
    fx->blockprocess(l.data() + pos, r.data() + pos, 64);
  }
  EXPECT_EQ(l, in) << entry.className;
  EXPECT_EQ(r, in) << entry.className;
  // Made directly from the entry, so it is deleted here, while the bench whose context it was
  // built on still exists.
  delete fx;
}

void checkSignals(const legacy::EngineEntry& entry)
{
  const std::size_t n = 4096;
  // One engine plays the four in turn without a reset. Silence right after noise lets feedback
  // tails decay, where subnormals tend to appear, and the two constant levels show an offset that
  // builds up.
  const std::vector<std::vector<float>> inputs = {signals::noise(n, 1.0, 7u), signals::silence(n),
                                                  signals::dc(n, 1.0f), signals::dc(n, -1.0f)};
  // Each control rate runs with each attribute combination and the five parameter sets: two
  // attributes with 2 and 3 options make 2 * 6 * 5 = 60 engines.
  for (int controlRate : {64, 200}) {
    for (const auto& combo : legacy::attributeCombinations(entry)) {
      for (const auto& values : parameterSets(entry.numParams)) {
        LegacyBench::Options options;
        options.controlRate = controlRate;
        LegacyBench bench(options);
        OTEffect& fx = bench.create(entry, 0.8f);
        legacy::applyAttributes(entry, fx, combo);
        setAll(bench, values);
        fx.prepare();
        for (const auto& in : inputs) {
          std::vector<float> left = in, right = in;
          bench.process(left, right);
          ASSERT_EQ(firstDirty(left), SIZE_MAX) << entry.className << " at control rate " << controlRate;
          ASSERT_EQ(firstDirty(right), SIZE_MAX) << entry.className << " at control rate " << controlRate;
        }
        if (entry.flags & legacy::kWetCall) {
          std::vector<float> left = inputs[0], right = inputs[0];
          // Only the first 64 samples are processed; the rest stays input noise, so the finite
          // test below speaks for those 64. Subnormals are allowed here.
          fx.blockprocessWet(left.data(), right.data(), 64);
          EXPECT_TRUE(signals::allFinite(left) && signals::allFinite(right)) << entry.className;
        }
        EXPECT_EQ(bench.audioAllocations(), 0u) << entry.className;
      }
    }
  }
}

void checkTempoAndRateJumps(const legacy::EngineEntry& entry)
{
  for (const auto& combo : legacy::attributeCombinations(entry)) {
    LegacyBench bench;
    OTEffect& fx = bench.create(entry, 0.7f);
    legacy::applyAttributes(entry, fx, combo);
    setAll(bench, std::vector<float>(entry.numParams, 0.9f));
    fx.prepare();
    // The assertion returns from this lambda only, so after a failure the remaining jumps still
    // run and report.
    auto run = [&](const char* what, double value) {
      std::vector<float> left = signals::noise(1500, 0.5, 11u), right = signals::noise(1500, 0.5, 12u);
      bench.process(left, right);
      ASSERT_TRUE(signals::allFinite(left) && signals::allFinite(right))
          << entry.className << " after " << what << " " << value;
    };
    // Jumps up and down on one running engine, so buffers and positions from one tempo meet the
    // next. Each is played first without a prepare and then again after one.
    for (double bpm : {45.0, 500.0, 60.0, 499.0, 30.0, 120.0, 300.0, 45.0}) {
      bench.setTempo(bpm);
      run("tempo", bpm);
      fx.prepare();
      run("prepare at tempo", bpm);
    }
    for (float rate : {11050.0f, 196000.0f, 44100.0f, 11050.0f, 96000.0f, 22050.0f, 196000.0f, 48000.0f}) {
      bench.setSampleRate(rate);
      // Moves parameter 0 across its full range at the new rate before any prepare, so whatever
      // the engine derives from it is worked out with the new rate in place. It stays at 1
      // afterwards.
      bench.setParameter(0, 0.0f);
      bench.setParameter(0, 1.0f);
      run("rate", rate);
      fx.prepare();
      run("prepare at rate", rate);
    }
    EXPECT_EQ(bench.audioAllocations(), 0u) << entry.className;
  }
}

void checkHostileValues(const legacy::EngineEntry& entry)
{
  // Non-finite values leave the value as it was; every other one is held inside 0..1.
  struct Case {
    float value;
    float stored;  // what the value array holds after it, from 0.25; NaN: the 0.25 stays
  };
  // Infinities count as non-finite and are ignored, whereas 1e30 is finite and is held at 1.
  // 2147483648 is 2^31, the first whole number a 32-bit int cannot hold.
  const Case cases[] = {{kNaN, kNaN},   {kInf, kNaN},   {-kInf, kNaN},  {1e30f, 1.0f},  {-1e30f, 0.0f},
                        {2147483648.0f, 1.0f},          {17.0f, 1.0f},  {2.0f, 1.0f},   {4.0f, 1.0f},
                        {16.0f, 1.0f},  {-1.0f, 0.0f},  {-4.0f, 0.0f},  {-16.0f, 0.0f}};
  HangWatchdog watchdog(entry.className);
  for (float rate : kHostileRates) {
    const double alive = untouchedRms(entry, rate, watchdog);
    for (const Case& c : cases) {
      // A value runs an engine away within a second if at all; an ignored one needs less.
      const int tenths = std::isfinite(c.value) ? 10 : 1;
      LegacyBench bench(hostileBench(rate));
      OTEffect& fx = startHostile(bench, entry);
      for (unsigned int i = 0; i < entry.numParams; ++i) {
        watchdog.step("parameter", static_cast<int>(i), c.value, rate);
        // A known start value, which also probes the engine: only a parameter whose array entry
        // takes 0.25 exactly is held to the stored value below. The others are still tested by ear
        // of expectTame.
        bench.setParameter(i, 0.25f);
        const bool stores = fx.values[i] == 0.25f;
        bench.setParameter(i, c.value);
        if (stores) {
          // NaN equals nothing, itself included, so the marker is found with isnan. Given infinity
          // the entry must still be 0.25; given 17 it must be 1.
          EXPECT_EQ(fx.values[i], std::isnan(c.stored) ? 0.25f : c.stored)
              << entry.className << " parameter " << i << " given " << c.value;
        }
        expectTame(bench, tenths, "parameter", i, c.value);
        // Back to the middle before the next index, so only one parameter at a time holds a
        // hostile value.
        bench.setParameter(i, 0.5f);
      }
      watchdog.step("mix", -1, c.value, rate);
      bench.setdrywet(c.value);
      expectTame(bench, tenths, "mix", 0, c.value);
      // Restores the values and mix of startHostile, otherwise the level could not be compared
      // with the untouched run.
      setAll(bench, std::vector<float>(entry.numParams, 0.5f));
      bench.setdrywet(0.8f);
      expectRecovered(bench, watchdog, "values", c.value, alive);
      EXPECT_EQ(bench.audioAllocations(), 0u) << entry.className;
    }
  }
}

void checkBadAudio(const legacy::EngineEntry& entry)
{
  // 3.4e38 lies just below the largest float: the sample itself is finite, but adding two of them
  // overflows to infinity inside an engine.
  const float bursts[] = {kNaN, kInf, -kInf, 3.4e38f, -3.4e38f};
  HangWatchdog watchdog(entry.className);
  for (float rate : kHostileRates) {
    const double alive = untouchedRms(entry, rate, watchdog);
    for (float burst : bursts) {
      LegacyBench bench(hostileBench(rate));
      startHostile(bench, entry);
      watchdog.step("input burst", -1, burst, rate);
      std::vector<float> l(static_cast<std::size_t>(rate * 0.01f), burst), r = l;
      // What comes out during the burst is not checked; only the recovery afterwards counts.
      bench.process(l, r);
      expectRecovered(bench, watchdog, "input burst", burst, alive);
      EXPECT_EQ(bench.audioAllocations(), 0u) << entry.className;
    }
  }
}

void checkRegistrations(const legacy::EngineEntry& entry)
{
  // The second pass builds the engines on a context without the two lists, where construction and
  // deletion must still work.
  for (bool withLists : {true, false}) {
    LegacyBench::Options options;
    options.listenerList = withLists;
    options.memoryManager = withLists;
    LegacyBench bench(options);
    OTSystemInfo& info = bench.info();
    // Neighbours on the same context: another copy before and after.
    OTEffect* first = entry.make(info);
    // What a single copy adds, used below as the share of each of the three.
    const auto entriesAfterFirst = bench.memory().entries.size();
    const auto listenersAfterFirst = bench.listeners().clients.size();
    OTEffect* middle = entry.make(info);
    OTEffect* last = entry.make(info);
    if (!withLists) {
      EXPECT_TRUE(bench.memory().entries.empty()) << entry.className;
      EXPECT_TRUE(bench.listeners().clients.empty()) << entry.className;
    } else {
      const std::size_t own = entriesAfterFirst;
      // The flag must match in both directions: an engine that registers without it fails just
      // like one that has it and adds nothing.
      EXPECT_EQ(own > 0, (entry.flags & legacy::kRegisters) != 0) << entry.className;
      EXPECT_EQ(listenersAfterFirst, (entry.flags & legacy::kListener) ? 1u : 0u) << entry.className;
    }
    // Entries are taken to stand in construction order, so the first copy's share is at the front
    // and the last copy's at the back.
    const auto firstEntries = std::vector<OTMemoryManager::OTMemoryEntry>(
        bench.memory().entries.begin(), bench.memory().entries.begin() + static_cast<long>(entriesAfterFirst));
    const auto lastEntries = std::vector<OTMemoryManager::OTMemoryEntry>(
        bench.memory().entries.end() - static_cast<long>(entriesAfterFirst), bench.memory().entries.end());
    delete middle;
    // Deleting the middle copy may remove its own entries only. With 3 per copy, 9 become 6:
    // indices 0 to 2 belong to the first and 3 to 5 to the last, in unchanged order.
    ASSERT_EQ(bench.memory().entries.size(), 2 * entriesAfterFirst) << entry.className;
    for (std::size_t i = 0; i < entriesAfterFirst; ++i) {
      EXPECT_EQ(bench.memory().entries[i].block, firstEntries[i].block);
      EXPECT_EQ(bench.memory().entries[entriesAfterFirst + i].block, lastEntries[i].block);
    }
    if (withLists && (entry.flags & legacy::kListener)) {
      ASSERT_EQ(bench.listeners().clients.size(), 2u);
      EXPECT_EQ(bench.listeners().clients[0], first);
      EXPECT_EQ(bench.listeners().clients[1], last);
    }
    delete first;
    delete last;
    // Once the two neighbours are gone nothing may remain, since a left-over entry would point
    // into a deleted engine.
    EXPECT_TRUE(bench.memory().entries.empty()) << entry.className;
    EXPECT_TRUE(bench.listeners().clients.empty()) << entry.className;
  }
}

}  // namespace legacy_conformance

#include "support/EngineConformance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "OTLib/effects/FXType.h"
#include "support/AllocationGuard.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace conformance {

namespace {

constexpr unsigned int kMenuAttributes = 4;  // the editor shows attributes 0..3
constexpr size_t kMaxCombinations = 48;

struct Attribute {
  int index;
  int options;
};

// Attributes with an option list: those the editor shows and those a slot stores.
std::vector<Attribute> listedAttributes(OTEffect& e) {
  std::vector<Attribute> out;
  const unsigned int last = std::max(kMenuAttributes, e.numParams);
  for (unsigned int i = 0; i < last; ++i) {
    std::vector<std::string> opts;
    e.getAttributeOptions(static_cast<int>(i), opts);
    if (!opts.empty()) out.push_back({static_cast<int>(i), static_cast<int>(opts.size())});
  }
  return out;
}

// Option sets to try: all combinations when few, otherwise each option of each attribute with
// the others at 0, and a fixed set of mixed ones.
// Kept out of line: inlined, GCC 12 reports a false free-nonheap-object on its vectors.
[[gnu::noinline]] std::vector<std::vector<int>> combinations(const std::vector<Attribute>& attrs) {
  std::vector<std::vector<int>> out;
  size_t total = 1;
  for (const Attribute& a : attrs) total = std::min<size_t>(total * static_cast<size_t>(a.options), 1u << 20);
  if (total <= kMaxCombinations) {
    std::vector<int> c(attrs.size(), 0);
    for (size_t k = 0; k < total; ++k) {
      out.push_back(c);
      for (size_t i = 0; i < c.size(); ++i) {
        if (++c[i] < attrs[i].options) break;
        c[i] = 0;
      }
    }
    return out;
  }
  out.push_back(std::vector<int>(attrs.size(), 0));
  for (size_t i = 0; i < attrs.size(); ++i) {
    for (int o = 1; o < attrs[i].options; ++o) {
      std::vector<int> c(attrs.size(), 0);
      c[i] = o;
      out.push_back(c);
    }
  }
  uint32_t s = 2024;
  for (int k = 0; k < 16; ++k) {
    std::vector<int> c(attrs.size(), 0);
    for (size_t i = 0; i < attrs.size(); ++i) {
      s = s * 1664525u + 1013904223u;
      c[i] = static_cast<int>((s >> 16) % static_cast<uint32_t>(attrs[i].options));
    }
    out.push_back(c);
  }
  return out;
}

void apply(OTEffect& e, const std::vector<Attribute>& attrs, const std::vector<int>& options) {
  for (size_t i = 0; i < attrs.size(); ++i) e.setAttribute(attrs[i].index, options[i]);
}

std::string describe(const std::vector<int>& options) {
  std::string s = "options";
  for (int o : options) s += " " + std::to_string(o);
  return s;
}

// Plays a chunk of a signal in both channels (right inverted) and checks the output.
void playChunk(EngineBench& bench, const std::vector<float>& signal, const char* what) {
  std::vector<float> l = signal, r = signal;
  for (float& v : r) v = -v;
  bench.process(l, r);
  ASSERT_TRUE(signals::allFinite(l)) << what;
  ASSERT_TRUE(signals::allFinite(r)) << what;
}

void setAll(EngineBench& bench, unsigned int count, float v) {
  for (unsigned int i = 0; i < count; ++i) bench.setParameter(i, v);
}

}  // namespace

std::vector<unsigned int> menuTypes() { return {std::begin(GUILIST), std::end(GUILIST)}; }

std::string typeName(unsigned int type) {
  std::string out;
  if (type >= kNumFXTypes) return "Type" + std::to_string(type);
  for (const char* p = fxinfo[type].name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) out += *p;
  return out;
}

void checkIdentity(unsigned int type) {
  EngineBench bench;
  if (!bench.create(type)) GTEST_SKIP() << "no engine for type " << type;
  OTEffect& e = *bench.effect();
  EXPECT_EQ(e.type, static_cast<int>(type));
  EXPECT_GE(e.numParams, fxinfo[type].numParams);
  EXPECT_LE(e.numParams, 8u);
  EXPECT_LT(strnlen(e.name, sizeof e.name), sizeof e.name);
  ASSERT_NE(e.values, nullptr);
  for (unsigned int i = 0; i < e.numParams; ++i) {
    ASSERT_NE(e.paramnames[i], nullptr);
    EXPECT_LT(strnlen(e.paramnames[i], 32), 32u) << i;
    EXPECT_GT(strnlen(e.paramnames[i], 32), 0u) << i;
    EXPECT_GE(e.values[i], 0.0f) << i;  // defaults are values 0..1
    EXPECT_LE(e.values[i], 1.0f) << i;
  }
}

void checkValueTexts(unsigned int type) {
  EngineBench bench;
  if (!bench.create(type)) GTEST_SKIP() << "no engine for type " << type;
  OTEffect& e = *bench.effect();
  const std::vector<Attribute> attrs = listedAttributes(e);
  std::vector<std::vector<int>> sets = {std::vector<int>(attrs.size(), 0)};
  for (size_t i = 0; i < attrs.size(); ++i)
    for (int o = 1; o < attrs[i].options; ++o) {
      std::vector<int> c(attrs.size(), 0);
      c[i] = o;
      sets.push_back(c);
    }
  std::vector<float> values = {-0.01f, 0.0f, 1e-6f, 0.001f, 0.999f, 0.9999f, 1.0f, 1.01f};
  for (int k = 1; k < 64; ++k) values.push_back(static_cast<float>(k) / 64.0f);
  for (const std::vector<int>& set : sets) {
    SCOPED_TRACE(describe(set));
    apply(e, attrs, set);
    for (unsigned int i = 0; i < e.numParams; ++i) {
      EXPECT_LT(strnlen(e.paramnames[i], 32), 32u) << "name " << i;
      for (float v : values) {
        char buf[96];
        std::memset(buf, 0x5A, sizeof buf);
        e.getParameterValueString(i, v, buf);
        // A parameter without a text of its own may leave the buffer as it was.
        const size_t len = strnlen(buf, sizeof buf);
        if (len == sizeof buf && buf[0] == 0x5A && buf[31] == 0x5A) continue;
        EXPECT_LT(len, 32u) << "parameter " << i << " value " << v;
        bool beyondUntouched = true;
        for (size_t b = 32; b < sizeof buf; ++b) beyondUntouched &= buf[b] == 0x5A;
        EXPECT_TRUE(beyondUntouched) << "parameter " << i << " value " << v;
      }
    }
  }
}

void checkAttributes(unsigned int type) {
  EngineBench bench;
  if (!bench.create(type)) GTEST_SKIP() << "no engine for type " << type;
  OTEffect& e = *bench.effect();
  const std::vector<Attribute> attrs = listedAttributes(e);
  // What each option reads back as. Usually the option itself; an engine may document a stored
  // number of its own (a menu entry kept as another number), so the checks below only ask
  // that options stay distinct, that storing and restoring a read-back value keeps it, and
  // that bad options end as one of the values a menu option gives.
  std::vector<std::vector<int>> readBack(attrs.size());
  for (size_t k = 0; k < attrs.size(); ++k) {
    const Attribute& a = attrs[k];
    for (int o = 0; o < a.options; ++o) {
      e.setAttribute(a.index, o);
      readBack[k].push_back(e.getAttribute(a.index));
      EXPECT_EQ(std::count(readBack[k].begin(), readBack[k].end(), readBack[k].back()), 1)
          << "attribute " << a.index << " option " << o << " reads back like an earlier option";
    }
    for (int o = 0; o < a.options; ++o) {
      e.setAttribute(a.index, readBack[k][static_cast<size_t>(o)]);
      EXPECT_EQ(e.getAttribute(a.index), readBack[k][static_cast<size_t>(o)])
          << "restoring attribute " << a.index << " option " << o;
    }
  }
  // Bad options on every index a stored slot could carry, and some it could not.
  std::vector<int> keptPastMenu(attrs.size(), -1);
  for (int index : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 100, INT_MAX, INT_MIN}) {
    for (int option : {-1, -1000, INT_MIN, 1000, INT_MAX}) {
      e.setAttribute(index, option);
      for (size_t k = 0; k < attrs.size(); ++k) {
        const int got = e.getAttribute(attrs[k].index);
        // An engine may also keep a number past its menu as it came (it then plays a menu option).
        if (index == attrs[k].index && got == option && option > 0) keptPastMenu[k] = option;
        const bool keptAsGiven = got == keptPastMenu[k];
        EXPECT_TRUE(keptAsGiven || std::find(readBack[k].begin(), readBack[k].end(), got) != readBack[k].end())
            << "attribute " << attrs[k].index << " reads " << got << " after " << index << "=" << option;
      }
    }
  }
  for (size_t k = 0; k < attrs.size(); ++k) {
    e.setAttribute(attrs[k].index, -5);
    EXPECT_EQ(e.getAttribute(attrs[k].index), readBack[k][0])
        << "negative options become the first option, attribute " << attrs[k].index;
  }
  // Still plays after all that.
  setAll(bench, e.numParams, 0.5f);
  bench.setRandomSubBlocks(11);
  bench.switchOn();
  playChunk(bench, signals::noise(8192, 0.5), "noise after bad attributes");
}

void checkSignals(unsigned int type) {
  EngineBench bench;
  if (!bench.create(type)) GTEST_SKIP() << "no engine for type " << type;
  OTEffect& e = *bench.effect();
  const unsigned int driven = std::min(4u, e.numParams);
  const std::vector<Attribute> attrs = listedAttributes(e);
  bench.setRandomSubBlocks(3);

  // Long enough at defaults to leave any recording phase (two bars at 120 BPM plus some).
  bench.switchOn();
  playChunk(bench, signals::noise(200000, 1.0, 5), "noise at defaults");

  uint32_t seed = 77;
  const std::vector<std::vector<int>> sets = combinations(attrs);
  for (size_t k = 0; k < sets.size(); ++k) {
    SCOPED_TRACE(describe(sets[k]));
    apply(e, attrs, sets[k]);
    const float corners[] = {0.0f, 1.0f, 0.5f};
    setAll(bench, driven, corners[k % 3]);
    bench.switchOn();
    playChunk(bench, signals::noise(4096, 1.0, ++seed), "noise");
    for (unsigned int i = 0; i < driven; ++i) bench.setParameter(i, 1.0f - corners[k % 3]);
    playChunk(bench, signals::silence(2048), "silence");
    std::vector<float> rnd = signals::noise(driven, 0.5, ++seed);
    for (unsigned int i = 0; i < driven; ++i) bench.setParameter(i, 0.5f + rnd[i]);
    playChunk(bench, signals::dc(4096, 1.0f), "full-scale DC");
    playChunk(bench, signals::silence(1024), "silence after DC");
    if (k % 4 == 3) bench.switchOff();
  }
  expectNoAudioHeapCalls(bench);
}

void expectNoAudioHeapCalls(const EngineBench& bench) {
  EXPECT_EQ(bench.audioHeapCalls(), 0u)
      << bench.audioAllocations() << " allocations and " << bench.audioReleases()
      << " releases inside blockprocessWet, clock or setParameter"
      << (alloc_guard::countsMalloc() ? "" : " (operator new and delete only in this build)");
}

void checkTempoAndRateJumps(unsigned int type) {
  EngineBench bench(44100.0f, 120.0);
  if (!bench.create(type)) GTEST_SKIP() << "no engine for type " << type;
  OTEffect& e = *bench.effect();
  setAll(bench, std::min(4u, e.numParams), 0.3f);
  bench.setRandomSubBlocks(19);
  bench.switchOn();
  struct Step {
    double tempo;
    float rate;  // 0: unchanged
  };
  const Step steps[] = {{45.0, 0},       {500.0, 0},       {45.0, 196000.0f}, {300.0, 11025.0f},
                        {120.0, 48000.0f}, {499.0, 22050.0f}, {46.0, 96000.0f},  {30.0, 8000.0f},
                        {720.0, 44100.0f}, {90.0, 0}};
  uint32_t seed = 400;
  for (const Step& s : steps) {
    SCOPED_TRACE("tempo " + std::to_string(s.tempo) + " rate " + std::to_string(s.rate));
    playChunk(bench, signals::noise(30000, 0.8, ++seed), "before the jump");
    bench.setTempo(s.tempo);
    if (s.rate > 0.0f) bench.setSampleRate(s.rate);
    playChunk(bench, signals::noise(20000, 0.8, ++seed), "after the jump");
    if (seed % 3 == 0) {
      bench.switchOff();
      bench.switchOn();
    }
  }
  expectNoAudioHeapCalls(bench);
}

}  // namespace conformance

// What each later modulation engine enters in its context's memory manager: every delay line's
// block with its byte count and the words its class names, after an entry of someone else's;
// the entries follow the lines when a rate change grows them, the manager's clearing reaches
// every line, and destruction leaves only the other entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/legacy/OTChorusX.h"
#include "OTLib/legacy/OTPell.h"
#include "OTLib/legacy/OTStereoFlanger.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

using Entry = std::pair<const void*, std::size_t>;

Entry lineEntry(const OTArray<float>& line) { return {line.data, line.capacity * sizeof(float)}; }
Entry wordEntry(const float& word) { return {&word, sizeof(float)}; }

template <typename Engine, std::size_t N>
std::vector<Entry> lineEntries(OTEffect& fx, OTArray<float> (Engine::*lines)[N])
{
  std::vector<Entry> out;
  for (const auto& line : static_cast<Engine&>(fx).*lines) out.push_back(lineEntry(line));
  return out;
}

struct Case {
  const char* name;
  // The entries of the engine in the order it makes them; lines only: their blocks.
  std::vector<Entry> (*entries)(OTEffect& fx);
  std::vector<const OTArray<float>*> (*lines)(OTEffect& fx);
};

std::vector<Entry> none(OTEffect&) { return {}; }
std::vector<const OTArray<float>*> noLines(OTEffect&) { return {}; }

const std::vector<Case>& cases()
{
  static const std::vector<Case> list = {
      {"OTFlangerPell",
       [](OTEffect& e) {
         auto& fx = static_cast<OTFlangerPell&>(e);
         return std::vector<Entry>{lineEntry(fx.lineL), lineEntry(fx.lineR), wordEntry(fx.yL), wordEntry(fx.yR)};
       },
       [](OTEffect& e) {
         auto& fx = static_cast<OTFlangerPell&>(e);
         return std::vector<const OTArray<float>*>{&fx.lineL, &fx.lineR};
       }},
      {"OTChorusPell",
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusPell&>(e);
         std::vector<Entry> out = lineEntries(e, &OTChorusPell::lines);
         for (const float& tap : fx.taps) out.push_back(wordEntry(tap));
         return out;
       },
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusPell&>(e);
         return std::vector<const OTArray<float>*>{&fx.lines[0], &fx.lines[1], &fx.lines[2], &fx.lines[3]};
       }},
      {"OTChorusPell2", [](OTEffect& e) { return lineEntries(e, &OTChorusPell2::lines); },
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusPell2&>(e);
         return std::vector<const OTArray<float>*>{&fx.lines[0], &fx.lines[1], &fx.lines[2], &fx.lines[3]};
       }},
      {"OTChorusX", [](OTEffect& e) { return std::vector<Entry>{lineEntry(static_cast<OTChorusX&>(e).line)}; },
       [](OTEffect& e) { return std::vector<const OTArray<float>*>{&static_cast<OTChorusX&>(e).line}; }},
      {"OTChorusXStereo", [](OTEffect& e) { return lineEntries(e, &OTChorusXStereo::lines); },
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusXStereo&>(e);
         return std::vector<const OTArray<float>*>{&fx.lines[0], &fx.lines[1], &fx.lines[2], &fx.lines[3]};
       }},
      {"OTChorusYStereo",
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusYStereo&>(e);
         return std::vector<Entry>{lineEntry(fx.lineL), lineEntry(fx.lineR)};
       },
       [](OTEffect& e) {
         auto& fx = static_cast<OTChorusYStereo&>(e);
         return std::vector<const OTArray<float>*>{&fx.lineL, &fx.lineR};
       }},
      {"OTStereoFlanger",
       [](OTEffect& e) {
         auto& fx = static_cast<OTStereoFlanger&>(e);
         return std::vector<Entry>{lineEntry(fx.lineA), lineEntry(fx.lineB)};
       },
       [](OTEffect& e) {
         auto& fx = static_cast<OTStereoFlanger&>(e);
         return std::vector<const OTArray<float>*>{&fx.lineA, &fx.lineB};
       }},
      {"OTShatter", none, noLines},
      {"OTCryBaby", none, noLines},
      {"OTPhaser2", none, noLines},
      {"OTStereoPhaser", none, noLines},
      {"OTShepherdPhaser", none, noLines},
      {"OTPhaseWah", none, noLines},
      {"OTAutoWah", none, noLines},
  };
  return list;
}

std::vector<Entry> entriesAfter(const OTMemoryManager& memory, std::size_t first)
{
  std::vector<Entry> out;
  for (std::size_t i = first; i < memory.entries.size(); ++i)
    out.push_back({memory.entries[i].block, memory.entries[i].bytes});
  return out;
}

std::vector<Entry> sorted(std::vector<Entry> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

bool allZero(const OTArray<float>& line)
{
  return std::all_of(line.data, line.data + line.capacity, [](float x) { return x == 0.0f; });
}

}  // namespace

TEST(LegacyMemory, EachEngineEntersItsLinesAndNamedWordsAndLeavesOthersAlone)
{
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    LegacyBench bench;
    OTMemoryManager& memory = bench.memory();
    float other[8] = {};
    memory.addEntry(other, sizeof(other));
    OTEffect& fx = bench.create(*legacy::find(c.name), 0.8f);
    EXPECT_EQ(entriesAfter(memory, 1), c.entries(fx));

    // Noise through the lines, then the manager clears every registered block: the lines are
    // silent again.
    std::vector<float> l = signals::noise(8192, 0.5, 3u), r = signals::noise(8192, 0.5, 4u);
    bench.process(l, r);
    memory.zeroAll();
    for (const OTArray<float>* line : c.lines(fx)) EXPECT_TRUE(allZero(*line));

    // Rate changes up (the lines grow into new blocks) and down (they keep theirs): the entries
    // always describe the blocks the engine holds.
    for (float rate : {96000.0f, 22050.0f, 192000.0f}) {
      bench.setSampleRate(rate);
      EXPECT_EQ(sorted(entriesAfter(memory, 1)), sorted(c.entries(fx))) << rate;
      for (const OTArray<float>* line : c.lines(fx)) EXPECT_GE(line->capacity, line->size);
    }
    bench.destroy();
    ASSERT_EQ(memory.entries.size(), 1u);
    EXPECT_EQ(memory.entries[0].block, static_cast<void*>(other));
  }
}

// Cost of one read from the library's models, as the players of tables, zones and envelopes
// make them per control tick or per note.

#include <benchmark/benchmark.h>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "OTLib/models/OTFloatZoneHandler.h"
#include "OTLib/models/OTTable.h"

namespace {

// Each benchmark builds its model once, outside the timed loop. An iteration makes one read, then
// moves the position by a fixed stride that wraps. DoNotOptimize keeps the unused results from
// being dropped.
void BM_TableGetValueInterpolated(benchmark::State& state) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  OTTable table(info, 256);
  for (unsigned long i = 0; i < 256; ++i) table.setValue(i, static_cast<float>(i % 7) / 7.0f);
  float position = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.getValue(position));
    position += 0.37f;
    // Subtracting keeps the fraction, so the next round reads at other offsets: 256.04 goes on at
    // 0.04.
    if (position >= 256.0f) position -= 256.0f;
  }
}
BENCHMARK(BM_TableGetValueInterpolated);

void BM_ZoneIndexForKey(benchmark::State& state) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  OTFloatZoneHandler handler(&info, 0, false);
  for (int low = 0; low < 128; low += 8) {
    OTZone* zone = handler.createZone(0);
    // Zones start eight keys apart but end at low + 5, so keys such as 14 and 15 miss.
    zone->setHiLoKey(low, low + 5);
    handler.addZone(zone);
  }
  unsigned long key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(handler.getZoneIdxForKey(key));
    // 13 shares no factor with 128, so every key comes up before one repeats; 117 + 13 wraps to 2.
    key = (key + 13) & 127;
  }
}
BENCHMARK(BM_ZoneIndexForKey);

void BM_EnvelopeValueByPosition(benchmark::State& state) {
  OTSystemInfo info{1, nullptr, nullptr, nullptr};
  OTFlexEnvelope envelope(info);
  long position = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(envelope.getValueByPosition(position));
    position = (position + 37) % 3000;
  }
}
BENCHMARK(BM_EnvelopeValueByPosition);

}  // namespace

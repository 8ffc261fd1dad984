// The editor's first window opening decodes all 150 images at once: how long that takes.

#include <benchmark/benchmark.h>

#include "editor/ArtworkFolder.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/CResourceFolder.h"

namespace {

void BM_BitmapFactoryFirstOpen(benchmark::State& state) {
  VSTGUI::CResourceFolder::set(artworkFolder());
  for (auto _ : state) {
    OTBitmapFactory::addRef();
    benchmark::DoNotOptimize(OTBitmapFactory::bitmaps[62]);
    state.PauseTiming();
    OTBitmapFactory::release();
    state.ResumeTiming();
  }
  VSTGUI::CResourceFolder::set("");
}
BENCHMARK(BM_BitmapFactoryFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// A second window while one is open only counts.
void BM_BitmapFactorySecondOpen(benchmark::State& state) {
  VSTGUI::CResourceFolder::set(artworkFolder());
  OTBitmapFactory::addRef();
  for (auto _ : state) {
    OTBitmapFactory::addRef();
    OTBitmapFactory::release();
  }
  OTBitmapFactory::release();
  VSTGUI::CResourceFolder::set("");
}
BENCHMARK(BM_BitmapFactorySecondOpen);

}  // namespace

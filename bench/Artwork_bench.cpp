// The editor's first window opening decodes all 150 images at once: how long that takes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "editor/OTBitmapFactory.h"
#include "vstgui/CResourceFolder.h"

namespace {

// The build draws the images into "Resources" at the top of the build tree.
std::string artworkFolder() {
  if (const char* env = std::getenv("PLEXIMA_RESOURCES"); env && *env) return env;
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "Resources";
  std::string exe(buf, static_cast<size_t>(n));
  exe.resize(exe.rfind('/'));
  return exe.substr(0, exe.rfind('/')) + "/Resources";
}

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

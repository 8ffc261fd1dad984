/*
 * Builds the shared shape tables once and maps a signed span onto a start, an end and a scale. The
 * constructor goes through initTables before it sets its span, so a constructed window points at
 * filled tables. The flag PleaseInitalizeWindows is set last with release order and read with
 * acquire order, so a thread that sees 1 also sees the finished tables; threads that see 0 meet at
 * call_once.
 */
#include "OTLib/dsp/OTDSPWindow.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

float triwindow[kOTWindowTableSize];
float hannwindow[kOTWindowTableSize];
float sinewindow[kOTWindowTableSize];
float tri5percent[kOTWindowTableSize];
float tukeywindow[kOTWindowTableSize];
float blackmanharriswindow[kOTWindowTableSize];
float kaiserwindow[kOTWindowTableSize];
float const1window[kOTWindowTableSize];

std::atomic<unsigned char> PleaseInitalizeWindows{0};

namespace {

// Needs no run-time construction, so windows that are global objects can already fill the tables
// while the program loads.
std::once_flag windowFillOnce;

// Power series of I0(2t): sum of (t^k / k!)^2, in single precision. The root term t^k / k!
// is carried instead of the square, so no intermediate grows past about 4e19.
float besselSeries(float t) {
  const float t2 = t * t;
  float sum = 1.0f + t2;
  if (!(t2 > 1e-6f)) return sum;
  float root = t;
  // For t = 1 the sum runs 1 + 1 + 1/4 + 1/36 and so on, up to about 2.28.
  for (int k = 2; k < 1000; ++k) {
    root = root * t / static_cast<float>(k);
    const float term = root * root;
    sum += term;
    if (!(term > 1e-6f)) break;
  }
  return sum;
}

void fillTables() {
  for (int i = 0; i < 128; ++i) {
    const float v = static_cast<float>(static_cast<double>(i) * 0.0078125);
    triwindow[i] = v;
    // Mirrored ramp: entries 127 and 128 both hold 127/128, so the peak stays just under 1.
    triwindow[255 - i] = v;
  }
  for (int i = 0; i < 128; ++i) {
    const float v = i <= 24 ? static_cast<float>(i) * 0.041666668f : 1.0f;
    tri5percent[i] = v;
    tri5percent[255 - i] = v;
  }
  for (int i = 0; i < 256; ++i) const1window[i] = 1.0f;

  for (int i = 0; i < 256; ++i) {
    const float fi = static_cast<float>(i);
    hannwindow[i] = (1.0f - std::cos(fi * 0.024639944f)) * 0.5f;
  }
  for (int i = 0; i < 256; ++i) sinewindow[i] = std::sin(static_cast<float>(i) * 0.012319972f);

  for (int i = 0; i < 64; ++i) {
    // Every second Hann point makes a 64-point rise, mirrored at the far end around 128 points of
    // 1.
    tukeywindow[i] = hannwindow[2 * i];
    tukeywindow[255 - i] = hannwindow[2 * i];
  }
  for (int i = 64; i < 192; ++i) tukeywindow[i] = 1.0f;

  for (int i = 0; i < 256; ++i) {
    const float fi = static_cast<float>(i);
    blackmanharriswindow[i] = 0.3635819f - 0.4891775f * std::cos(fi * 0.024639944f) +
                              0.1365995f * std::cos(fi * 0.049279887f) -
                              0.0106411f * std::cos(fi * 0.073919825f);
  }

  const float norm = besselSeries(25.132742f);
  for (int i = 0; i < 256; ++i) {
    const float x = static_cast<float>(i) * 0.007843138f - 1.0f;
    const float inside = static_cast<float>(1.0 - static_cast<double>(x) * static_cast<double>(x));
    // x runs from -1 to about 1; at i = 0 the root is 0, the series gives 1 and the entry is 1 /
    // norm.
    const float t = std::sqrt(inside) * 25.132742f;
    kaiserwindow[i] = besselSeries(t) / norm;
  }

  // The guard repeats entry 255, so a reader that blends entries i and i + 1 stays inside the
  // table at i = 255.
  triwindow[256] = triwindow[255];
  hannwindow[256] = hannwindow[255];
  sinewindow[256] = sinewindow[255];
  tri5percent[256] = tri5percent[255];
  tukeywindow[256] = tukeywindow[255];
  blackmanharriswindow[256] = blackmanharriswindow[255];
  kaiserwindow[256] = kaiserwindow[255];
  const1window[256] = const1window[255];

  PleaseInitalizeWindows.store(1, std::memory_order_release);
}

}  // namespace

const float* OTDSPWindowTable(unsigned int type) {
  switch (type) {
    case kOTWindowTriangle: return triwindow;
    case kOTWindowHann: return hannwindow;
    case kOTWindowSine: return sinewindow;
    case kOTWindowTri5Percent: return tri5percent;
    case kOTWindowTukey: return tukeywindow;
    case kOTWindowBlackmanHarris: return blackmanharriswindow;
    case kOTWindowKaiser: return kaiserwindow;
    case kOTWindowConst1: return const1window;
    default: return nullptr;
  }
}

void OTDSPWindow::initTables() {
  // Two engines created at once on different threads must not fill concurrently with a read.
  if (PleaseInitalizeWindows.load(std::memory_order_acquire) == 0) std::call_once(windowFillOnce, fillTables);
}

OTDSPWindow::OTDSPWindow(unsigned int size) : table(triwindow), start(0), end(0), scale(0.0) {
  initTables();
  setSize(size);
}

void OTDSPWindow::setSize(unsigned int size) {
  const int32_t n = static_cast<int32_t>(size);
  if (n >= 0) {
    start = 0;
    end = n;
  } else {
    start = n;
    end = 0;
  }
  // The span of a negative n is |n|; formed in 64 bits so INT32_MIN does not overflow.
  const int64_t span = static_cast<int64_t>(end) - static_cast<int64_t>(start);
  // A size of 4294966272 reads as -1024: the span is -1024..0 and the scale 1/1024.
  scale = static_cast<double>(1.0f / static_cast<float>(span));
}

void OTDSPWindow::setWindowType(OTDSPWindowTypes type) {
  if (const float* t = OTDSPWindowTable(type)) table = t;
}

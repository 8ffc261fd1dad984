#pragma once
// A window shape laid over a span of positions: grains, fades and delay taps weight their
// samples by how far through the span a read position is. The eight shapes are process-wide
// tables of 256 points plus one guard point, filled once by the first window constructed;
// a window object only points at one of them and holds its span.

#include <atomic>
#include <cstdint>

// Window shapes, in table order.
enum OTDSPWindowTypes : unsigned int {
  kOTWindowTriangle = 0,
  kOTWindowHann = 1,
  kOTWindowSine = 2,
  kOTWindowTri5Percent = 3,
  kOTWindowTukey = 4,
  kOTWindowBlackmanHarris = 5,
  kOTWindowKaiser = 6,
  kOTWindowConst1 = 7,
};

constexpr int kOTWindowTableSize = 257;   // 256 shape points and a guard point
constexpr int kOTWindowTypeCount = 8;

extern float triwindow[kOTWindowTableSize];
extern float hannwindow[kOTWindowTableSize];
extern float sinewindow[kOTWindowTableSize];
extern float tri5percent[kOTWindowTableSize];
extern float tukeywindow[kOTWindowTableSize];
extern float blackmanharriswindow[kOTWindowTableSize];
extern float kaiserwindow[kOTWindowTableSize];
extern float const1window[kOTWindowTableSize];

// 1 once the tables are filled; no later construction fills them again.
extern std::atomic<unsigned char> PleaseInitalizeWindows;

// The table of a shape (0..7), null for any other value.
const float* OTDSPWindowTable(unsigned int type);

struct OTDSPWindow {
  const float* table;  // one of the shared shapes; triwindow after construction
  int32_t start;       // where the span begins
  int32_t end;         // where the span ends
  double scale;        // 1 / |end - start|

  // size: span length in the owner's unit; the first window of the process fills the tables.
  explicit OTDSPWindow(unsigned int size);

  // Span 0..n for n >= 0 (size taken as signed), n..0 for a negative n. A size of 0 leaves
  // an infinite scale: owners never read an empty span.
  void setSize(unsigned int size);

  // Shape 0..7; any other value keeps the current table.
  void setWindowType(OTDSPWindowTypes type);

  // Fills the shared tables if no window has done so yet (thread-safe, runs once).
  static void initTables();
};

/*
 * Builds one shared table of curve rows under a lock and hands out its row list. The rows are
 * filled completely before slopeTable points to them, so a failed build leaves it null and the
 * next call tries again. Pointers into the table stay valid only until deInitSlopeTable runs.
 */
#include "OTLib/base/OTSlopeTableInit.h"

#include <cmath>
#include <mutex>
#include <new>

float** slopeTable = nullptr;

namespace {

// Building and freeing happen at load, unload or the first use from any thread.
std::mutex& tableLock()
{
  // Created on the first call, so a static owner in another source file can already lock it during
  // load.
  static std::mutex lock;
  return lock;
}

void buildRows(float** rows)
{
  constexpr double kHalfPi = 1.5707963267948966;
  for (int r = 0; r < kSlopeTableRows; ++r) {
    for (int i = 0; i < kSlopeTableRowLength - 1; ++i) rows[r][i] = static_cast<float>(i) / 128.0f;
    // This entry repeats entry 127 of the ramp, and the loops below stop before it, so it is
    // 127/128 in each row.
    rows[r][kSlopeTableRowLength - 1] = 127.0f / 128.0f;
  }

  // Rows 0..63 pull the ramp down by a quarter sine whose depth grows with the row.
  float a = 0.707f;
  for (int r = 0; r < kSlopeTableRows / 2; ++r) {
    a += 0.011046875f;
    const float p = a * 0.7071f + 0.5f;
    for (int i = 0; i < kSlopeTableRowLength - 1; ++i) {
      const float x = static_cast<float>(i) * 0.0078125f;
      const double angle = x > p ? kHalfPi / (0.5 - a * 0.7071f) * (p - x) - kHalfPi : -kHalfPi / p * x;
      float v = rows[r][i] + a * static_cast<float>(std::sin(angle));
      // Holding the values in 0..1 keeps their complements in the upper rows there too.
      rows[r][i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
  }
  // Rows 64..127 are the complements of rows 63..0.
  for (int r = kSlopeTableRows / 2; r < kSlopeTableRows; ++r)
    for (int i = 0; i < kSlopeTableRowLength - 1; ++i) rows[r][i] = 1.0f - rows[kSlopeTableRows - 1 - r][i];
}

}  // namespace

bool initSlopeTable()
{
  std::lock_guard<std::mutex> guard(tableLock());
  if (slopeTable != nullptr) return true;
  float** rows = new (std::nothrow) float*[kSlopeTableRows]();
  if (rows == nullptr) return false;
  for (int r = 0; r < kSlopeTableRows; ++r) {
    rows[r] = new (std::nothrow) float[kSlopeTableRowLength];
    if (rows[r] == nullptr) {
      // Rows 0 to r - 1 exist at this point and must go before the list that points to them.
      for (int k = 0; k < r; ++k) delete[] rows[k];
      delete[] rows;
      return false;
    }
  }
  buildRows(rows);
  slopeTable = rows;
  return true;
}

void deInitSlopeTable()
{
  std::lock_guard<std::mutex> guard(tableLock());
  if (slopeTable == nullptr) return;
  for (int r = 0; r < kSlopeTableRows; ++r) delete[] slopeTable[r];
  delete[] slopeTable;
  slopeTable = nullptr;
}

float** getStandartSlopeTable()
{
  initSlopeTable();
  return slopeTable;
}

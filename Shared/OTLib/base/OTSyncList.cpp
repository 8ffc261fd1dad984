/*
 * Owns an array of named note lengths and picks from it by a value 0..1; allocate comes first, as
 * setEntry refuses indices beyond the count it set.
 */
#include "OTLib/base/OTSyncList.h"

#include <cstring>
#include <new>

OTSyncList::~OTSyncList() { delete[] entries; }

bool OTSyncList::allocate(int n)
{
  // The old entries go first, so pointers from entryFor do not survive this call.
  delete[] entries;
  entries = nullptr;
  count = 0;
  countF = 0.0f;
  invCount = 0.0f;
  if (n <= 0) return n == 0;
  entries = new (std::nothrow) OTSyncListEntry[n]();
  if (entries == nullptr) return false;
  count = n;
  countF = static_cast<float>(n);
  invCount = 1.0f / countF;
  return true;
}

bool OTSyncList::setEntry(int i, const char* name, double beats)
{
  if (i < 0 || i >= count) return false;
  OTSyncListEntry& e = entries[i];
  e.beats = beats;
  std::memset(e.name, 0, sizeof e.name);
  if (name != nullptr) std::strncpy(e.name, name, sizeof e.name - 1);
  return true;
}

int OTSyncList::indexFor(float v) const
{
  if (count <= 0) return 0;
  // Rounds to the nearest entry: with 5 entries, 0.6 gives 2.9 and so entry 2.
  float x = (countF - 1.0f) * v + 0.5f;
  if (!(x >= 1.0f)) return 0;  // also a value that is not a number
  if (x >= countF) return count - 1;
  return static_cast<int>(x);
}

const OTSyncListEntry* OTSyncList::entryFor(float v) const
{
  if (count <= 0 || entries == nullptr) return nullptr;
  return &entries[indexFor(v)];
}

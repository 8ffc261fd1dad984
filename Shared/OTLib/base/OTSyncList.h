#pragma once
// A list of note lengths that a tempo-synced setting chooses from with a value 0..1.
// Entry int((countF - 1) * v + 0.5) is chosen; its length in beats times the context's samples
// per beat gives the time in samples, its name is the value text.

#include <cstdint>

struct OTSyncListEntry {
  double beats;   // length in beats (quarter notes)
  char name[16];  // up to 15 characters
};

class OTSyncList {
 public:
  OTSyncList() = default;
  ~OTSyncList();
  OTSyncList(const OTSyncList&) = delete;
  OTSyncList& operator=(const OTSyncList&) = delete;

  // Makes room for n entries (zeroed) and sets the counts; false when memory runs out (the
  // list is then empty).
  bool allocate(int n);
  // Writes entry i; false for an index outside the list.
  bool setEntry(int i, const char* name, double beats);

  // Index of the entry a value 0..1 selects, clamped to the list (0 for an empty list).
  int indexFor(float v) const;
  // The entry a value 0..1 selects; null for an empty list.
  const OTSyncListEntry* entryFor(float v) const;

  OTSyncListEntry* entries = nullptr;  // owned
  int count = 0;
  float countF = 0.0f;                 // count as float
  float invCount = 0.0f;               // 1 / count
};

#pragma once
// A full sync list and the three lists made from it: the straight note values, the straight
// values with triplets, and the straight values with dotted ones. Engines choose one of the
// four by their sync mode.

#include "OTLib/base/OTSyncList.h"

class OTPowerSyncList {
 public:
  OTPowerSyncList() = default;
  ~OTPowerSyncList();
  OTPowerSyncList(const OTPowerSyncList&) = delete;
  OTPowerSyncList& operator=(const OTPowerSyncList&) = delete;

  // Remembers the full list (not owned) and builds the three derived lists from it. Entries
  // whose length is no table note value (0, whole bars ...) go into none of them. False when
  // memory runs out or the list is null.
  bool createByFullSyncList(OTSyncList* full);

  // The list of a sync mode 0..3 (full, straight, with triplets, with dotted); the full list for
  // any other mode.
  OTSyncList* getList(int mode) const;

  OTSyncList* fullList = nullptr;           // not owned
  OTSyncList* straightList = nullptr;       // owned
  OTSyncList* tripletList = nullptr;        // owned: straight and triplet values
  OTSyncList* dottedList = nullptr;         // owned: straight and dotted values
};

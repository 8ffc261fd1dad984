#pragma once
// The library's default tempo-sync lists. They are built once, at load or at the first use of
// an accessor (whichever comes first), and never change afterwards, so any thread may read
// them. The accessors return pointers into the one shared set.

#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSyncList.h"

class DefSyncListCreator {
 public:
  DefSyncListCreator();   // builds every list
  ~DefSyncListCreator();  // frees every list
  DefSyncListCreator(const DefSyncListCreator&) = delete;
  DefSyncListCreator& operator=(const DefSyncListCreator&) = delete;

  // The shared set, built on first use.
  static DefSyncListCreator& instance();

  OTSyncList full0;       // "Off", bars, dotted and straight values down to "1//32"
  OTPowerSyncList power0;
  OTSyncList full1;       // "bar", straight and triplet values 1/1T .. 1/128T
  OTPowerSyncList power1;
  OTSyncList full2;       // 1/2 .. 1/32T, straight and triplet
  OTPowerSyncList power2;
  OTSyncList halfTo128Straight;                     // L1
  OTSyncList halfTo128StraightWithTriplet;          // L2
  OTSyncList halfTo128StraightWithOff;              // L3
  OTSyncList halfTo128StraightWithTripletWithOff;   // L4
  OTSyncList twoBarsTo128StraightWithOff;           // L5
  OTSyncList twoBarsTo128StraightWithTripletWithOff;  // L6
  OTSyncList halfTo128StraightWithTPWithOff;        // L7
  OTSyncList halfTo128StraightWithTP;               // L8
  OTSyncList sixteenths;                            // L9
};

// The shared set by its library name (bound at load; the accessors below are safe at any time).
extern DefSyncListCreator& defList;

OTPowerSyncList* getDefaultPowerSyncList();
OTPowerSyncList* getDefaultPowerSyncListOneBeatNoP();
OTPowerSyncList* getDefaultPowerSyncListOneQuarterNoP();
OTSyncList* getSyncListSmallHalfTo128Straight();
OTSyncList* getSyncListSmallHalfTo128StraightWithTriplet();
OTSyncList* getSyncListSmallHalfTo128StraightWithOff();
OTSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff();
OTSyncList* getSyncListSmall2BeatsTo128StraightWithOff();
OTSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff();
OTSyncList* getSyncListHalfTo128StraightWithTPWithOff();
OTSyncList* getSyncListHalfTo128StraightWithTP();
OTSyncList* getDefList16tel();

#pragma once
// Chief header of the OTLib base library: everything most users of the library need.

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSlopeTableInit.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSyncList.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"

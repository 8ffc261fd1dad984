// Load-time initialisers of the base library's shared tables: the default sync lists and the
// slope table are built before any plug-in instance exists and freed when the library unloads.
// Their accessors also build them on first use, so nothing depends on the order in which
// compile units are initialised.

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSlopeTableInit.h"

DefSyncListCreator& defList = DefSyncListCreator::instance();

OTSlopeTableInit doTheSlopeInit;

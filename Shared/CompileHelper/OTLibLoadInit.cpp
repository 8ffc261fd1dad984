// Load-time initialisers of the base library's shared tables: the default sync lists and the
// slope table are built before any plug-in instance exists and freed when the library unloads.
// Their accessors also build them on first use, so nothing depends on the order in which
// compile units are initialised. The models' lists and clipboards are constant-initialised
// for the same reason; they are defined here in the order the library sets them up and are
// destroyed, in reverse, when it unloads.

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSlopeTableInit.h"

constinit std::vector<OTZoneHandler*> zoneHandlerInstanceList;
constinit std::vector<OTZoneHandlerInterface*> zoneHandlerContainerInstanceList;
constinit OTZoneHandler* copyHandler = nullptr;
constinit OTZoneHandlerInterface* copyZoneHandlerContainer = nullptr;
constinit OTCopyHelper s_OTZoneHandlerDimensionalCopyHelper;

std::vector<OTZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList()
{
    return &zoneHandlerContainerInstanceList;
}

OTCopyHelper* getStaticZoneHandlerContainerCopyHelper()
{
    return &s_OTZoneHandlerDimensionalCopyHelper;
}

OTZoneHandlerInterface* getCopyZoneHandlerContainer()
{
    return copyZoneHandlerContainer;
}

void setCopyZoneHandlerContainer(OTZoneHandlerInterface* container)
{
    copyZoneHandlerContainer = container;
}

DefSyncListCreator& defList = DefSyncListCreator::instance();

OTSlopeTableInit doTheSlopeInit;

constinit OTCopyHelper s_datamatrixDimensionalCopyHelper;
constinit OTCopyHelper s_datamatrixCopyHelper;

constinit OTCopyHelper s_tableDimensionalCopyHelper;
constinit OTCopyHelper s_tableCopyHelper;
constinit OTCopyHelper s_btnlineDimensionalCopyHelper;
constinit OTCopyHelper s_btnlinetableCopyHelper;
constinit OTCopyHelper s_listlineDimensionalCopyHelper;
constinit OTCopyHelper s_listlinetableCopyHelper;
constinit OTCopyHelper s_slicerDimensionalCopyHelper;

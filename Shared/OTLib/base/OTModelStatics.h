#pragma once
// Process-wide state of the library's editable models: the lists of live zone handlers and
// zone-handler containers, the handler last copied, and the models' clipboards. All are
// constant-initialised, so they can be used before any load-time initialiser has run.

#include <vector>

#include "OTLib/base/OTCopyHelper.h"

class OTZoneHandler;
class OTZoneHandlerInterface;

extern std::vector<OTZoneHandler*> zoneHandlerInstanceList;
extern std::vector<OTZoneHandlerInterface*> zoneHandlerContainerInstanceList;
extern OTZoneHandler* copyHandler;                        // the zone handler last copied
extern OTZoneHandlerInterface* copyZoneHandlerContainer;  // the container last copied

extern OTCopyHelper s_OTZoneHandlerDimensionalCopyHelper;  // zone-handler containers
extern OTCopyHelper s_datamatrixDimensionalCopyHelper;
extern OTCopyHelper s_datamatrixCopyHelper;
extern OTCopyHelper s_tableDimensionalCopyHelper;          // table stacks
extern OTCopyHelper s_tableCopyHelper;
extern OTCopyHelper s_btnlineDimensionalCopyHelper;
extern OTCopyHelper s_btnlinetableCopyHelper;
extern OTCopyHelper s_listlineDimensionalCopyHelper;
extern OTCopyHelper s_listlinetableCopyHelper;
extern OTCopyHelper s_slicerDimensionalCopyHelper;         // slice samplers

std::vector<OTZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList();
OTCopyHelper* getStaticZoneHandlerContainerCopyHelper();
OTZoneHandlerInterface* getCopyZoneHandlerContainer();
void setCopyZoneHandlerContainer(OTZoneHandlerInterface* container);

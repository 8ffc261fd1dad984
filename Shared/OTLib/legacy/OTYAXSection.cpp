/*
 * Exposes the frequency and damping grids as pointers for otyax::lookup.
 */
#include "OTLib/legacy/OTYAXSection.h"

#include "OTLib/dsp/OTFilterCurveTables.h"

const float* getFilterTable1() { return _ftable88table; }
const float* getFilterTable2() { return _ftable222table; }

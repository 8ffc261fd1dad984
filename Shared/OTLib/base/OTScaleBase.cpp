/*
 * Defines the shared scale, constant-initialised so that load order cannot matter.
 */
#include "OTLib/base/OTScaleBase.h"

constinit OTScaleBase s_durScale(5, 0, 2, 4, 5, 7, 9, 11, 0, 0, 0, 0);

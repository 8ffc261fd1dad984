/*
 * Replays a parameter edit through setParameter, the older value on undo and the newer on redo.
 */
#include "engine/OTCommandParameter.h"

#include "UniClient/OTUniClient.h"

void OTCommandParameter::undo(OTUniClient* plugin)
{
    if (plugin)
        plugin->setParameter(index, before);
}

void OTCommandParameter::redo(OTUniClient* plugin)
{
    if (plugin)
        plugin->setParameter(index, after);
}

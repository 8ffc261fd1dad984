/*
 * Replays effect page changes on the plug-in's current editor.
 */
#include "engine/OTCommandGUI.h"

#include "UniClient/OTUniClient.h"
#include "engine/OTEffectPageHost.h"

void OTCommandGUI::restore(OTUniClient* plugin, bool open, int slot)
{
    if (!plugin)
        return;
    auto* pages = dynamic_cast<OTEffectPageHost*>(plugin->getEditor());
    if (!pages)
        return;
    if (open && (slot < 0 || slot >= OTUniClient::kNumSlots))
        return;
    // Closing passes slot 0, so a stored -1 never becomes a huge unsigned number.
    pages->restoreEffectPage(open, static_cast<unsigned int>(open ? slot : 0));
}

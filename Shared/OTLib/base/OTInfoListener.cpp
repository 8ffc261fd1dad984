/*
 * Registers the listener on construction and unregisters it on destruction, so the manager must
 * outlive its listeners.
 */
#include "OTLib/base/OTInfoListener.h"

OTInfoListener::OTInfoListener(OTInformManager* manager) : informManager(manager)
{
    if (informManager)
        informManager->registerListener(this);
}

OTInfoListener::~OTInfoListener()
{
    if (informManager)
        informManager->unregisterListener(this);
}

/*
 * Keeps the client list by pointer identity: adding never checks for a duplicate, and removing a
 * client that is not listed does nothing.
 */
#include "OTLib/base/OTBPMChangeManager.h"

#include <algorithm>

void OTBPMChangeManager::addClient(OTEffect* client) { clients.push_back(client); }

void OTBPMChangeManager::removeClient(OTEffect* client)
{
  auto it = std::find(clients.begin(), clients.end(), client);
  if (it != clients.end()) clients.erase(it);
}

bool OTBPMChangeManager::isInside(OTEffect* client) const
{
  return std::find(clients.begin(), clients.end(), client) != clients.end();
}

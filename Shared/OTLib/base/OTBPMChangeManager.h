#pragma once
// The engines to tell about tempo and sample-rate changes, in the order they entered.
// Engines enter in their constructors and leave in their destructors; the owner of the list
// (the plug-in object) tells them after the timing context took a new tempo or sample rate.
// No lock: the list changes only where engines are built or deleted, never while processing.

#include <vector>

class OTEffect;

class OTBPMChangeManager {
 public:
  // Appends the engine (an engine entered twice is listed twice).
  void addClient(OTEffect* client);
  // Removes the first entry equal to the engine, keeping the order of the others.
  void removeClient(OTEffect* client);
  bool isInside(OTEffect* client) const;

  // Call onBPMChange / onSRATEChange on every entry, in list order. They are templates only so
  // that the base library needs no more than the declaration of OTEffect: the call is compiled
  // where the caller has the effect class at hand.
  template <typename Effect = OTEffect>
  void informClientsBPM()
  {
    for (OTEffect* client : clients) static_cast<Effect*>(client)->onBPMChange();
  }
  template <typename Effect = OTEffect>
  void informClientsSRate()
  {
    for (OTEffect* client : clients) static_cast<Effect*>(client)->onSRATEChange();
  }

  std::vector<OTEffect*> clients;
};

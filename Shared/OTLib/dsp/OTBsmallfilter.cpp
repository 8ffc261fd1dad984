/*
 * Fixes the filter's damping and output choice, and keeps its four state words registered with the
 * context's memory manager for the object's lifetime.
 */
#include "OTLib/dsp/OTBsmallfilter.h"

#include "OTLib/base/OTMemoryManager.h"
#include "OTLib/base/OTSystemInfo.h"

OTBsmallfilter::OTBsmallfilter(int selector, float c, OTSystemInfo& systemInfo)
    : q(static_cast<double>(1.0f - c)),
      output(selector == 0 ? &low : &high),
      info(&systemInfo),
      memoryManager(systemInfo.memoryManager) {
  if (memoryManager != nullptr) {
    memoryManager->addEntry(&spare, sizeof(double));
    memoryManager->addEntry(&low, sizeof(double));
    memoryManager->addEntry(&high, sizeof(double));
    memoryManager->addEntry(&band, sizeof(double));
  }
}

// The manager was given addresses inside this object, so they are withdrawn before its memory
// goes.
OTBsmallfilter::~OTBsmallfilter() {
  if (memoryManager != nullptr) {
    memoryManager->removeEntry(&spare);
    memoryManager->removeEntry(&low);
    memoryManager->removeEntry(&high);
    memoryManager->removeEntry(&band);
  }
}

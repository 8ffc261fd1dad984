#pragma once
// Every built legacy engine, as an owner builds it: class name, a maker on a timing context,
// what it registers and expects, its attributes with their options, and the per-block recorder
// call an owner must add (OTLoop). Later engines append themselves to the list.

#include <cstddef>
#include <string>
#include <vector>

class OTEffect;
class OTSystemInfo;

namespace legacy {

enum Flags : unsigned {
  kListener = 1u << 0,      // enters the context's tempo and sample-rate listener list
  kRegisters = 1u << 1,     // keeps entries in the context's memory manager after construction
  kWetCall = 1u << 2,       // blockprocessWet produces the wet signal
  kQuietUntilMix = 1u << 3, // leaves the buffers as they are until setdrywet gives a mix
  kBaseNames = 1u << 4,     // keeps the base's "no name set" parameter names
};

struct Attribute {
  int index;
  std::vector<int> options;
};

struct EngineEntry {
  const char* className;
  OTEffect* (*make)(OTSystemInfo& info);
  unsigned flags;
  unsigned numParams;
  std::size_t objectSize;  // sizeof the class, for byte comparisons of the whole object
  std::vector<Attribute> attributes;
  // Called by the owner for every block besides blockprocess (null when there is none).
  void (*record)(OTEffect& engine, float* left, float* right, int n) = nullptr;
};

// The catalogue, in the order the engines were built.
const std::vector<EngineEntry>& engines();
// Pointers to every entry, for parameterised suites.
std::vector<const EngineEntry*> allEntries();
// The entry of a class name; null when absent.
const EngineEntry* find(const std::string& className);
// Every combination of the entry's attribute options (one vector of values per combination, in
// the order of entry.attributes); a single empty combination when it has none.
std::vector<std::vector<int>> attributeCombinations(const EngineEntry& entry);
// Sets one combination on the engine.
void applyAttributes(const EngineEntry& entry, OTEffect& engine, const std::vector<int>& values);

}  // namespace legacy

#pragma once
// Sizing of the large tempo-delay lines: a line that must grow is allocated anew, so its fresh
// zero pages cost nothing until written (growing in place would copy and clear megabytes); a
// line that is long enough only changes its used size and keeps its content.

#include "OTLib/base/OTArray.h"

namespace otlegacy {

// False when the memory ran out; the line is then empty.
inline bool fitFresh(OTArray<float>& line, unsigned long n)
{
  if (line.capacity < n) return line.alloc(n);
  line.size = n;
  return true;
}

}  // namespace otlegacy

#pragma once
// What a drag from outside the window carries. No window host of this system delivers external
// drags, so a container never holds items.

#include "vstgui/CBaseObject.h"

namespace VSTGUI {

class CDragContainer : public CBaseObject {
public:
  enum Type { kFile = 0, kText, kUnknown = -1 };

  long getCount() const { return 0; }
  // No item: answers null with size 0 and type kUnknown.
  void* first(long& size, long& type) {
    size = 0;
    type = kUnknown;
    return nullptr;
  }
  void* next(long& size, long& type) { return first(size, type); }
};

}  // namespace VSTGUI

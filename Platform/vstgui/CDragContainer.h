#pragma once
// What a drag from outside the window carries. No window host of this system delivers external
// drags yet; tests build containers of file paths to exercise the drop handlers.

#include <string>
#include <utility>
#include <vector>

#include "vstgui/CBaseObject.h"

namespace VSTGUI {

class CDragContainer : public CBaseObject {
public:
  enum Type { kFile = 0, kText, kUnknown = -1 };

  CDragContainer() = default;
  // A container of file items, one per path.
  explicit CDragContainer(std::vector<std::string> paths) : files(std::move(paths)) {}

  long getCount() const { return static_cast<long>(files.size()); }
  // The first item: its path (a terminated string owned by the container), its length and type
  // kFile; with no item null, size 0 and type kUnknown.
  void* first(long& size, long& type) {
    iterator = 0;
    return next(size, type);
  }
  // The item after the last one handed out, as first.
  void* next(long& size, long& type) {
    if (iterator >= files.size()) {
      size = 0;
      type = kUnknown;
      return nullptr;
    }
    std::string& item = files[iterator++];
    size = static_cast<long>(item.size());
    type = kFile;
    return item.data();
  }

private:
  std::vector<std::string> files;
  size_t iterator = 0;
};

}  // namespace VSTGUI

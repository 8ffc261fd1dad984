#pragma once
// What a drag from outside the window carries: items of a type (file paths as kFile) that the
// window host fills from the system's drag data and the views read with getCount, first and next.

#include <string>
#include <vector>

#include "vstgui/CBaseObject.h"

namespace VSTGUI {

class CDragContainer : public CBaseObject {
public:
  enum Type { kFile = 0, kText, kUnknown = -1 };

  CDragContainer() = default;
  // A container of file items, one per path.
  explicit CDragContainer(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) addItem(path, kFile);
  }

  // Appends an item: a file path for kFile, the text for kText.
  void addItem(const std::string& data, long type = kFile) { items.push_back({data, type}); }
  long getCount() const { return static_cast<long>(items.size()); }
  // The first item, or null with size 0 and type kUnknown when there is none. The data is a
  // zero-terminated string that lives as long as the container; size excludes the terminator.
  void* first(long& size, long& type) {
    cursor = 0;
    return next(size, type);
  }
  // The item after the one last handed out, or null as above past the end.
  void* next(long& size, long& type) {
    if (cursor >= items.size()) {
      size = 0;
      type = kUnknown;
      return nullptr;
    }
    Item& item = items[cursor++];
    size = static_cast<long>(item.data.size());
    type = item.type;
    return item.data.data();
  }

private:
  struct Item {
    std::string data;
    long type;
  };
  std::vector<Item> items;
  size_t cursor = 0;
};

}  // namespace VSTGUI

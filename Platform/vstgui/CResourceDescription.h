#pragma once
// Names a resource file: by its file name, or by a number that stands for "bmpNNNNN.png".

#include <cstdio>
#include <string>

namespace VSTGUI {

class CResourceDescription {
public:
  enum Type { kIntegerType = 0, kStringType = 1 };

  CResourceDescription(long id) : type(kIntegerType), id(id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "bmp%05ld.png", id);
    name = buf;
  }
  CResourceDescription(const char* fileName) : type(kStringType), id(0), name(fileName ? fileName : "") {}

  Type type;
  long id;
  std::string name;
};

}  // namespace VSTGUI

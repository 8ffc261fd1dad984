#pragma once
// One file type a file panel offers: a description and an extension without the dot.

#include <string>

namespace VSTGUI {

class CFileExtension {
public:
  CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr, int macType = 0)
      : description(description ? description : ""), extension(extension ? extension : ""),
        mimeType(mimeType ? mimeType : ""), macType(macType) {}

  const char* getDescription() const { return description.c_str(); }
  const char* getExtension() const { return extension.c_str(); }
  const char* getMimeType() const { return mimeType.c_str(); }
  int getMacType() const { return macType; }
  bool operator==(const CFileExtension& o) const { return extension == o.extension; }

private:
  std::string description;
  std::string extension;
  std::string mimeType;
  int macType;
};

}  // namespace VSTGUI

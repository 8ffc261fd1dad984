#pragma once
// What shows a file panel: a replaceable back end of CNewFileSelector. Tests install a scripted
// one; people get a dialog program.

#include <string>
#include <vector>

#include "vstgui/CFileExtension.h"

namespace VSTGUI {

enum CFileSelectorStyle { kSelectFileStyle = 0, kSelectSaveFileStyle = 1, kSelectDirectoryStyle = 2 };

struct CFileSelectorRequest {
  CFileSelectorStyle style = kSelectFileStyle;
  std::string title;
  std::string initialDirectory;
  std::string defaultSaveName;
  std::vector<CFileExtension> extensions;  // empty: every file
  bool allowMultiple = false;
  // The X11 window the panel belongs to (0: none): the dialog is tied to it and stands over it.
  unsigned long window = 0;
};

class CFileSelectorBackend {
public:
  virtual ~CFileSelectorBackend() = default;
  // Shows the panel modally; true with at least one path in `chosen` when the user chose. A save
  // panel does not ask about an existing file: its caller knows the name it saves under.
  virtual bool runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) = 0;
};

}  // namespace VSTGUI

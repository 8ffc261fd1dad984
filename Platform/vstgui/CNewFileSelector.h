#pragma once
// The kit's file panel: open a file, save a file or choose a folder. The panel itself comes from
// the installed back end (the zenity dialog unless a test installed a scripted one).

#include <string>
#include <vector>

#include "vstgui/CBaseObject.h"
#include "vstgui/CFileSelectorBackend.h"

namespace VSTGUI {

class CFrame;

class CNewFileSelector : public CBaseObject {
public:
  enum Style { kSelectFile = kSelectFileStyle, kSelectSaveFile = kSelectSaveFileStyle, kSelectDirectory = kSelectDirectoryStyle };

  static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

  // Runs the panel modally and then tells the delegate (notify with kSelectEndMessage).
  bool run(CBaseObject* delegate);
  bool runModal();
  void cancel() {}

  void setTitle(const char* title);
  void setInitialDirectory(const char* path);
  void setDefaultSaveName(const char* name);
  void setDefaultExtension(const CFileExtension& extension);
  void setAllowMultiFileSelection(bool state);
  void addFileExtension(const CFileExtension& extension);

  long getNumSelectedFiles() const { return static_cast<long>(selected.size()); }
  // Null past the end.
  const char* getSelectedFile(unsigned long index) const;
  const CFileSelectorRequest& getRequest() const { return request; }

  // Installs the back end for the process (not owned); null restores the dialog program.
  static void setBackend(CFileSelectorBackend* backend);
  static CFileSelectorBackend* getBackend();
  // The X11 window every later panel of the process belongs to (0: none), as the notices' boxes
  // belong to it.
  static void setParentWindow(unsigned long window);

private:
  CNewFileSelector(CFrame* parent, Style style);

  // The window the dialog belongs to; the stand-in's dialogs open on their own.
  [[maybe_unused]] CFrame* frame;
  CFileSelectorRequest request;
  std::vector<std::string> selected;
};

}  // namespace VSTGUI

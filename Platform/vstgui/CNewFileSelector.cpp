/*
 * Collects the settings of a file panel into a request, hands it to the current back end and keeps
 * the paths it returns. The back end and parent window are process-wide atomics read at each run,
 * so a change affects selectors that already exist. Results stay until the next run clears them.
 */
#include "vstgui/CNewFileSelector.h"

#include <atomic>

#include "vstgui/CZenityFileSelector.h"
#include "vstgui/VSTGUIDefs.h"

namespace VSTGUI {

namespace {
std::atomic<CFileSelectorBackend*> installedBackend{nullptr};
std::atomic<unsigned long> parentWindow{0};

// Built on the first panel that needs it, so a process with its own back end installed never
// creates it.
CFileSelectorBackend& defaultBackend() {
  static CZenityFileSelector zenity;
  return zenity;
}
}  // namespace

CNewFileSelector::CNewFileSelector(CFrame* parent, Style style) : frame(parent) {
  request.style = static_cast<CFileSelectorStyle>(style);
}

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style) { return new CNewFileSelector(parent, style); }

bool CNewFileSelector::runModal() {
  selected.clear();
  std::vector<std::string> chosen;
  request.window = parentWindow.load();
  if (!getBackend()->runPanel(request, chosen)) return false;
  for (std::string& path : chosen)
    if (!path.empty()) selected.push_back(std::move(path));
  // Without multiple selection only the first non-empty path counts: "", "/a", "/b" leaves "/a".
  if (!request.allowMultiple && selected.size() > 1) selected.resize(1);
  return !selected.empty();
}

bool CNewFileSelector::run(CBaseObject* delegate) {
  const bool chose = runModal();
  // Sent after a cancelled panel too, and with a null sender, so the delegate needs its own
  // pointer to the selector to read the result.
  if (delegate) delegate->notify(nullptr, kSelectEndMessage);
  return chose;
}

void CNewFileSelector::setTitle(const char* title) { request.title = title ? title : ""; }
void CNewFileSelector::setInitialDirectory(const char* path) { request.initialDirectory = path ? path : ""; }
void CNewFileSelector::setDefaultSaveName(const char* name) { request.defaultSaveName = name ? name : ""; }

// The default is whichever extension stands first. An equal entry is moved rather than duplicated:
// wav, aif with default aif becomes aif, wav.
void CNewFileSelector::setDefaultExtension(const CFileExtension& extension) {
  for (auto it = request.extensions.begin(); it != request.extensions.end(); ++it)
    if (*it == extension) {
      request.extensions.erase(it);
      break;
    }
  request.extensions.insert(request.extensions.begin(), extension);
}

void CNewFileSelector::setAllowMultiFileSelection(bool state) { request.allowMultiple = state; }
void CNewFileSelector::addFileExtension(const CFileExtension& extension) { request.extensions.push_back(extension); }

// The pointer refers to the stored string and is valid only until the next run.
const char* CNewFileSelector::getSelectedFile(unsigned long index) const {
  return index < selected.size() ? selected[index].c_str() : nullptr;
}

void CNewFileSelector::setBackend(CFileSelectorBackend* backend) { installedBackend.store(backend); }

void CNewFileSelector::setParentWindow(unsigned long window) { parentWindow.store(window); }

CFileSelectorBackend* CNewFileSelector::getBackend() {
  CFileSelectorBackend* b = installedBackend.load();
  return b ? b : &defaultBackend();
}

}  // namespace VSTGUI

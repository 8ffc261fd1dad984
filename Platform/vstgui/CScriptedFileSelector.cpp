#include "vstgui/CScriptedFileSelector.h"

namespace VSTGUI {

void CScriptedFileSelector::pushAnswer(const std::string& path) { answers.push_back({false, path}); }

void CScriptedFileSelector::pushCancel() { answers.push_back({true, std::string()}); }

bool CScriptedFileSelector::runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) {
  requests.push_back(request);
  if (answers.empty()) return false;
  Answer a = answers.front();
  answers.pop_front();
  if (a.cancel) return false;
  chosen.push_back(a.path);
  return true;
}

const CFileSelectorRequest& CScriptedFileSelector::lastRequest() const {
  static const CFileSelectorRequest none;
  return requests.empty() ? none : requests.back();
}

}  // namespace VSTGUI

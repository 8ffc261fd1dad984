/*
 * Plays back queued answers in the order they were pushed, one per panel, while requests keeps a
 * copy of every call, cancelled ones included.
 */
#include "vstgui/CScriptedFileSelector.h"

namespace VSTGUI {

void CScriptedFileSelector::pushAnswer(const std::string& path) { answers.push_back({false, path}); }

void CScriptedFileSelector::pushCancel() { answers.push_back({true, std::string()}); }

void CScriptedFileSelector::pushAcceptOffered() { answers.push_back({false, std::string(), true}); }

bool CScriptedFileSelector::runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) {
  requests.push_back(request);
  if (answers.empty()) return false;
  Answer a = answers.front();
  answers.pop_front();
  if (a.cancel) return false;
  // The path is built from the request at hand: "/tmp" and "a.png" give "/tmp/a.png"; with no
  // folder the bare name is answered.
  if (a.offered) {
    a.path = request.initialDirectory;
    if (!a.path.empty() && a.path.back() != '/') a.path.push_back('/');
    a.path += request.defaultSaveName;
  }
  chosen.push_back(a.path);
  return true;
}

const CFileSelectorRequest& CScriptedFileSelector::lastRequest() const {
  static const CFileSelectorRequest none;
  return requests.empty() ? none : requests.back();
}

}  // namespace VSTGUI

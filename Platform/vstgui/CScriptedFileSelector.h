#pragma once
// A file-panel back end for tests: answers from a queue (a path, the panel's own offer or a
// cancel; an empty queue cancels) and records every request.

#include <deque>
#include <string>
#include <vector>

#include "vstgui/CFileSelectorBackend.h"

namespace VSTGUI {

class CScriptedFileSelector : public CFileSelectorBackend {
public:
  void pushAnswer(const std::string& path);
  void pushCancel();
  // Answers what the panel offers, as Return in a save panel does: the offered name in the
  // folder the panel starts in.
  void pushAcceptOffered();
  bool runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) override;

  const std::vector<CFileSelectorRequest>& getRequests() const { return requests; }
  // The last request; a default request before the first.
  const CFileSelectorRequest& lastRequest() const;
  size_t pendingAnswers() const { return answers.size(); }

private:
  struct Answer {
    bool cancel;
    std::string path;
    bool offered = false;
  };
  std::deque<Answer> answers;
  std::vector<CFileSelectorRequest> requests;
};

}  // namespace VSTGUI

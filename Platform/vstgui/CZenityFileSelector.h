#pragma once
// The interactive file-panel back end: runs the zenity dialog program with an argument vector
// (never a shell) and reads the chosen path from its output; its warnings stay off the terminal.
// Without zenity every panel cancels; the first that cannot start the program says so in a
// notice naming it and the system's reason.

#include <atomic>
#include <string>
#include <vector>

#include "vstgui/CFileSelectorBackend.h"

namespace VSTGUI {

class CZenityFileSelector : public CFileSelectorBackend {
public:
  explicit CZenityFileSelector(std::string program = "zenity") : program(std::move(program)) {}

  bool runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) override;
  // The argument vector for a request, program name first.
  std::vector<std::string> buildArguments(const CFileSelectorRequest& request) const;

private:
  void tellNotStarted(int reason);

  std::string program;
  std::atomic<bool> toldNotStarted{false};
};

}  // namespace VSTGUI

#include "vstgui/CZenityFileSelector.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "corefoundation/CFNotice.h"
#include "corefoundation/CFSpawn.h"

namespace VSTGUI {

namespace {
// zenity separates several chosen paths with this.
constexpr char kSeparator = '\n';
// Output beyond this is not a path list.
constexpr size_t kMaxOutput = 1 << 20;
}  // namespace

std::vector<std::string> CZenityFileSelector::buildArguments(const CFileSelectorRequest& request) const {
  std::vector<std::string> args{program, "--file-selection"};
  if (request.style == kSelectSaveFileStyle) {
    // No question of zenity's own about an existing file: the name it returns is not always the
    // one saved under (the caller may give it its extension), so the caller asks, once, about
    // the file it will really write.
    args.push_back("--save");
  } else if (request.style == kSelectDirectoryStyle) {
    args.push_back("--directory");
  }
  if (request.allowMultiple && request.style == kSelectFileStyle) {
    args.push_back("--multiple");
    args.push_back(std::string("--separator=") + kSeparator);
  }
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  // Tied to its window as the notices' boxes are: a window manager keeps it over the window, and
  // without one the window places it there.
  if (request.window != 0) args.push_back("--attach=" + std::to_string(request.window));
  std::string start = request.initialDirectory;
  if (!start.empty() && start.back() != '/') start.push_back('/');
  if (request.style == kSelectSaveFileStyle) start += request.defaultSaveName;
  if (!start.empty()) args.push_back("--filename=" + start);
  if (request.style != kSelectDirectoryStyle && !request.extensions.empty()) {
    for (const CFileExtension& e : request.extensions) {
      std::string filter = "--file-filter=";
      filter += *e.getDescription() ? e.getDescription() : e.getExtension();
      filter += " | *.";
      filter += e.getExtension();
      args.push_back(filter);
    }
  }
  return args;
}

void CZenityFileSelector::tellNotStarted(int reason) {
  // Every load and save of the process goes through this one chooser: the user hears why once,
  // not on each panel that stays shut.
  if (toldNotStarted.exchange(true)) return;
  const std::string text = "The file chooser program \"" + program + "\" could not be started (" +
                           std::strerror(reason) + "), so no file can be chosen to load or save.";
  CFNotice::tell(text);
}

bool CZenityFileSelector::runPanel(const CFileSelectorRequest& request, std::vector<std::string>& chosen) {
  // The chooser is one of the window's dialogs: while it is open the window goes on, and a stop or
  // the window's end closes it (the panel then counts as cancelled).
  std::string output;
  int status = 0;
  const int result = CFSpawn::runDialog(buildArguments(request), output, status, kMaxOutput);
  if (result == ECANCELED) return false;
  if (result != 0) {
    tellNotStarted(result);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find(kSeparator, start);
    if (end == std::string::npos) end = output.size();
    if (end > start) chosen.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return !chosen.empty();
}

}  // namespace VSTGUI

#include "vstgui/URLOpener.h"

#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>

#include "corefoundation/CFNotice.h"
#include "corefoundation/CFSpawn.h"

namespace {
std::mutex& launcherLock() {
  static std::mutex m;
  return m;
}
URLOpener::Launcher& launcher() {
  static URLOpener::Launcher l;
  return l;
}
// Set once the user was told that the opener cannot be started: every link of the process
// would fail the same way.
std::atomic<bool> toldNotStarted{false};
constexpr char kOpener[] = "xdg-open";

// What the user hears when the opener gave up on a target; the opener's own lines went to
// /dev/null.
std::string openFailure(const std::string& program, const std::string& target, int status) {
  std::string why;
  std::string how;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    // The desktop opener's documented exit statuses.
    why = code == 2 ? "it does not exist" : code == 3 ? "no program to open it" : "the program that opens it failed";
    how = program + " exited with status " + std::to_string(code);
  } else {
    why = "the program that opens it failed";
    how = program + " was ended by signal " + std::to_string(WTERMSIG(status));
  }
  return "could not open " + target + ": " + why + " (" + how + ").";
}
}  // namespace

bool URLOpener::isAcceptable(const std::string& target) {
  if (target.empty() || target[0] == '-') return false;
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string URLOpener::fileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

bool URLOpener::open(const std::string& target) {
  if (!isAcceptable(target)) return false;
  Launcher l;
  {
    std::lock_guard<std::mutex> lock(launcherLock());
    l = launcher();
  }
  if (l) return l(target);
  int reason = 0;
  if (spawnDetached(kOpener, target, &reason)) return true;
  if (!toldNotStarted.exchange(true)) {
    const std::string text = std::string("The opener program \"") + kOpener + "\" could not be started (" +
                             std::strerror(reason) + "), so \"" + target + "\" was not opened.";
    CFNotice::tell(text);
  }
  return false;
}

void URLOpener::setLauncher(Launcher l) {
  std::lock_guard<std::mutex> lock(launcherLock());
  launcher() = std::move(l);
}

bool URLOpener::spawnDetached(const std::string& program, const std::string& target, int* reason) {
  pid_t pid = 0;
  const int spawned = CFSpawn::start({program, target}, pid);
  if (spawned != 0) {
    if (reason) *reason = spawned;
    return false;
  }
  // The editor goes on at once; the opener may take seconds to give up.
  CFSpawn::reapInBackground(pid, [program, target](int status) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) CFNotice::tell(openFailure(program, target, status));
  });
  return true;
}

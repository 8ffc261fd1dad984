#include "vstgui/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "OTLib/base/OTMessageBox.h"

extern char** environ;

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
}  // namespace

bool URLOpener::isAcceptable(const std::string& target) {
  if (target.empty() || target[0] == '-') return false;
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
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
    MBREAKT(text.c_str());
  }
  return false;
}

void URLOpener::setLauncher(Launcher l) {
  std::lock_guard<std::mutex> lock(launcherLock());
  launcher() = std::move(l);
}

bool URLOpener::spawnDetached(const std::string& program, const std::string& target, int* reason) {
  std::string prog(program);
  std::string arg(target);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
  if (spawned != 0) {
    if (reason) *reason = spawned;
    return false;
  }
  // Nobody waits for the opener; this thread reaps it so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

#include "vstgui/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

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
  return l ? l(target) : spawnDetached("xdg-open", target);
}

void URLOpener::setLauncher(Launcher l) {
  std::lock_guard<std::mutex> lock(launcherLock());
  launcher() = std::move(l);
}

bool URLOpener::spawnDetached(const std::string& program, const std::string& target) {
  std::string prog(program);
  std::string arg(target);
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Nobody waits for the opener; this thread reaps it so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

#pragma once
// Hands web links, files and folders to the desktop's opener ("xdg-open"), started with the
// target as its one argument (no shell) and not waited for. Targets with control characters or
// a leading "-" are refused. When the opener cannot be started (not installed), the first link
// that fails says so in a notice naming it and the system's reason; when it gives up on a target
// (no browser, say), a notice names the target and its exit status. Its own output stays off the
// terminal. Tests replace the launcher to record targets.

#include <functional>
#include <string>

class URLOpener {
public:
  // Starts the program; true when it was started.
  using Launcher = std::function<bool(const std::string& target)>;

  // True when the target was accepted and handed on.
  static bool open(const std::string& target);
  // Whether a target may be handed to the opener.
  static bool isAcceptable(const std::string& target);
  // A file:// URI for an absolute path, every byte outside the unreserved characters and '/'
  // escaped: the form in which a name holding control characters can still be handed on.
  static std::string fileUri(const std::string& path);
  // Replaces the launcher (null restores xdg-open).
  static void setLauncher(Launcher launcher);
  // The default launcher: runs `program` with the target as its one argument, reaps it in the
  // background and tells of a failed exit. When it cannot be started, the system's reason goes
  // to `reason` when given.
  static bool spawnDetached(const std::string& program, const std::string& target, int* reason = nullptr);
};

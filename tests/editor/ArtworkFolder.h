#pragma once
// Where the build drew the editor's images: PLEXIMA_RESOURCES when set, else the folder
// "Resources" at the top of the build tree, one level above the test program's folder.

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

inline std::string artworkFolder() {
  if (const char* env = std::getenv("PLEXIMA_RESOURCES"); env && *env) return env;
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "Resources";
  std::string exe(buf, static_cast<size_t>(n));
  exe.resize(exe.rfind('/'));
  return exe.substr(0, exe.rfind('/')) + "/Resources";
}

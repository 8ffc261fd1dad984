/*
 * Builds resource paths under a folder worked out afresh on every call, so a changed override or
 * environment takes effect at once. pathFor() vets the name and then asks get(), which shares the
 * override text with set() under one mutex and returns it by copy.
 */
#include "vstgui/CResourceFolder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace VSTGUI {

namespace {
std::mutex& folderLock() {
  static std::mutex m;
  return m;
}
std::string& overrideFolder() {
  static std::string folder;
  return folder;
}

std::string programFolder() {
  char buf[PATH_MAX];
  // readlink() adds no terminating zero, so the string is built from the returned length:
  // "/opt/app/host" gives "/opt/app".
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

std::string CResourceFolder::get() {
  {
    std::lock_guard<std::mutex> lock(folderLock());
    if (!overrideFolder().empty()) return overrideFolder();
  }
  if (const char* env = std::getenv("PLEXIMA_RESOURCES"); env && *env) return withoutTrailingSlash(env);
  return programFolder() + "/Resources";
}

void CResourceFolder::set(const std::string& folder) {
  std::lock_guard<std::mutex> lock(folderLock());
  overrideFolder() = folder.empty() ? folder : withoutTrailingSlash(folder);
}

std::string CResourceFolder::pathFor(const std::string& name) {
  if (name.empty() || name[0] == '/') return std::string();
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Only a whole part equal to ".." is refused: "skins/../a.png" gives an empty text, "a..b.png"
    // passes.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return std::string();
    start = end + 1;
  }
  return get() + "/" + name;
}

}  // namespace VSTGUI

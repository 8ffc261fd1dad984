#pragma once
// Where the editor's image files live: the folder named by the environment variable
// PLEXIMA_RESOURCES, else the folder "Resources" beside the running program. Tests may set it.

#include <string>

namespace VSTGUI {

class CResourceFolder {
public:
  // The folder, without a trailing "/".
  static std::string get();
  // Overrides the folder for this process; an empty text goes back to the default.
  static void set(const std::string& folder);
  // Full path of a resource file, or an empty text for a name that could leave the folder
  // (empty, absolute, or with a ".." part).
  static std::string pathFor(const std::string& name);
};

}  // namespace VSTGUI

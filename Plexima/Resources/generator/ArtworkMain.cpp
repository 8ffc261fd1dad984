// plexima-artwork: draws every image file of the editor into a folder, the same bytes on every
// run, and optionally a contact sheet of them all for review.
//   plexima-artwork <resource folder> [contact sheet .png]

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "ArtCatalogue.h"
#include "ArtFonts.h"
#include "ControlArt.h"
#include "EditPageArt.h"
#include "FontStripArt.h"
#include "KnobArt.h"
#include "MainPageArt.h"
#include "PanelArt.h"

namespace {

// Creates the folder and its missing parents, one prefix at each slash: "a/b" makes "a", then
// "a/b". A leading slash gives an empty prefix, which is skipped.
bool makeFolder(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) partial += path[i];
  }
  struct stat st {};
  // EEXIST also comes back for a plain file, so this last check makes sure the path is a folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: plexima-artwork <resource folder> [contact sheet .png]\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!makeFolder(folder)) {
    std::fprintf(stderr, "plexima-artwork: cannot make the folder %s\n", folder.c_str());
    return 1;
  }
  if (!ArtFonts::load()) return 1;
  int status = 0;
  {
    ArtCatalogue catalogue;
    FontStripArt::addTo(catalogue);
    KnobArt::addTo(catalogue);
    ControlArt::addTo(catalogue);
    MainPageArt::addTo(catalogue);
    EditPageArt::addTo(catalogue);
    PanelArt::addTo(catalogue);
    std::set<std::string> names;
    for (const auto& e : catalogue.entries()) {
      // Entries sharing a name would overwrite each other's file, so every duplicate is reported
      // and then nothing is written.
      if (!names.insert(e.name).second) {
        std::fprintf(stderr, "plexima-artwork: %s is drawn twice\n", e.name.c_str());
        status = 1;
      }
    }
    if (status == 0 && !catalogue.writeAll(folder)) status = 1;
    // The sheet is drawn only after all files were written.
    if (status == 0 && argc == 3 && !catalogue.writeContactSheet(argv[2])) {
      std::fprintf(stderr, "plexima-artwork: cannot write the contact sheet %s\n", argv[2]);
      status = 1;
    }
  }
  // The block above has ended the catalogue and its painters before the font data they draw with
  // is freed.
  ArtFonts::unload();
  return status;
}

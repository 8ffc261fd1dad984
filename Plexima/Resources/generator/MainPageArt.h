#pragma once
// The main page: the window background with the slot strips, the header and the effect library,
// the slot cassettes and drag images, the Vedorave panel with its key markers and sonogram cells.

class ArtCanvas;
class ArtCatalogue;

class MainPageArt {
public:
  static void addTo(ArtCatalogue& catalogue);

  // Window geometry the background shares with the main window's controls.
  static int slotLeft(int slot) { return 259 + 120 * (slot % 4); }
  static bool slotIsLower(int slot) { return slot >= 4; }
  static int libraryLeft(int entry) { return 8 + 104 * (entry / 12); }
  static int libraryTop(int entry) { return 93 + 32 * (entry % 12); }
  // The slot's edit button inside the cassette (its top-left corner), and the EDIT pill painted
  // under it, which the button's lit picture covers exactly.
  static constexpr int kEditButtonLeft = 32;
  static constexpr int kEditButtonTop = 62;
  static constexpr double kEditPillLeft = 35;
  static constexpr double kEditPillTop = 62;
  static constexpr double kEditPillWidth = 29;
  static constexpr double kEditPillHeight = 14;

  static void background(const ArtCanvas& c);
  static void cassette(const ArtCanvas& c, int effect);
  static void vedoravePanel(const ArtCanvas& c);
  // The label plate of a library entry, dim (as the background shows it) or lit (while hovered).
  static void libraryPlate(const ArtCanvas& c, double x, double y, int effect, bool lit);
};

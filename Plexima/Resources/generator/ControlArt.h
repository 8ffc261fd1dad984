#pragma once
// Buttons, switches, LEDs and faders. The drawing of a button in each state is shared with the
// page backgrounds, which carry the resting look of buttons whose images hold only the pressed
// and hovered frames.

class ArtCanvas;
class ArtCatalogue;
struct ArtColour;

class ControlArt {
public:
  enum State { kNormal = 0, kPressed, kHovered, kLit };
  enum Icon { kNone = 0, kDice, kUndo, kRedo, kPower, kCross, kLock, kLeft, kRight, kMenu, kCurve, kEdit };

  static void addTo(ArtCatalogue& catalogue);

  // A rounded push button with an icon, in a state.
  static void button(const ArtCanvas& c, double x, double y, double w, double h, double radius, State state,
                     Icon icon, const ArtColour& iconColour);
  static void icon(const ArtCanvas& c, Icon icon, double cx, double cy, double size, const ArtColour& colour);
  // A light label plate of a closed menu, with its drop-down arrow.
  static void menuPlate(const ArtCanvas& c, double x, double y, double w, double h, bool hovered, bool arrow = true);
  // A small dark liquid-crystal window.
  static void lcd(const ArtCanvas& c, double x, double y, double w, double h);
  // The groove of a fader.
  static void faderTrack(const ArtCanvas& c, double x, double y, double w, double h, bool vertical);
};

#pragma once
// Knob filmstrips: the slot master knob with its category value rings, the effect page's big and
// small knobs with their range marks and needles, the slot selector knobs and the step knob.
// Every knob sweeps 270 degrees from seven to five o'clock and shows its value as an arc.

class ArtCanvas;
class ArtCatalogue;
struct ArtColour;

class KnobArt {
public:
  static void addTo(ArtCatalogue& catalogue);
  // A dark machined knob cap of radius r, lit from above.
  static void cap(const ArtCanvas& c, double cx, double cy, double r);
  // The master knob at value v (also used for the page mock-ups of the contact sheet).
  static void master(const ArtCanvas& c, double v);
  static void masterRing(const ArtCanvas& c, double v, const ArtColour& accent);
};

#pragma once
// The process-wide table of the editor's images: 152 slots, each naming one image file of the
// resource folder (slots 131 and 132 name none). The first editor window to open loads them all,
// the last one to close frees them; every window in between shares the same bitmap objects.
// A bitmap's id is 1000 + its slot.

#include <cstdint>

namespace VSTGUI {
class CBitmap;
}

class OTBitmapFactory {
public:
  static constexpr int kNumEntries = 152;
  static constexpr int kFirstId = 1000;

  // The loaded images, indexed by id - 1000; all null while no window holds the table.
  static VSTGUI::CBitmap* bitmaps[kNumEntries];
  // How many editor windows hold the table.
  static uint32_t references;

  // Takes one reference; the first one loads every image of the table (a few at once) before it
  // returns, and when any image could not be loaded one notice names the folder, how many are
  // missing and the first of them.
  static void addRef();
  // Gives one reference back; the last one frees every image and empties the table. Without a
  // reference outstanding it does nothing, so a close without an open cannot wrap the count.
  static void release();

  // The bitmap of an id, or null for an id outside 1000..1151 or a slot without a file.
  static VSTGUI::CBitmap* getBitmap(int id);
  // The file name of a slot (0..151), or null for the two empty slots and any other index.
  static const char* fileName(int index);
};

/*
 * Fills a static table of bitmaps from a parallel list of file names and hands out plain pointers
 * into it. A reference count drives its life: the step from 0 to 1 in addRef decodes the images on
 * several threads and reports what is missing, and the step from 1 to 0 in release drops them.
 * Position links everything, since a name's place in the list is its slot in the table and fixes
 * its id. Neither count nor table has a lock, so callers must not run addRef, release and
 * getBitmap at the same time.
 */
#include "editor/OTBitmapFactory.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CResourceFolder.h"

// Runs parallel to kFileNames: slot i holds the image of name i. A slot without a name stays null
// even while the table is loaded.
VSTGUI::CBitmap* OTBitmapFactory::bitmaps[OTBitmapFactory::kNumEntries] = {};
uint32_t OTBitmapFactory::references = 0;

namespace {

// Threads beside the caller that decode the images of a first opening.
constexpr unsigned int kMaxDecodeHelpers = 3;

// Slot order is part of the interface with every page: id = 1000 + slot.
const char* const kFileNames[OTBitmapFactory::kNumEntries] = {
    "About BG.png",
    "About BTN Manual.png",
    "About BTN Orvik Tone Hovered.png",
    "background.bmp",
    "Edit BG Box Amp Bottom.bmp",
    "Edit BG Box Amp Left.bmp",
    "Edit BG Box Amp Right.bmp",
    "Edit BG Box Amp Top.bmp",
    "Edit BG Box Delay Bottom.bmp",
    "Edit BG Box Delay Left.bmp",
    "Edit BG Box Delay Right.bmp",
    "Edit BG Box Delay Top.bmp",
    "Edit BG Box Dj Bottom.bmp",
    "Edit BG Box Dj Left.bmp",
    "Edit BG Box Dj Right.bmp",
    "Edit BG Box Dj Top.bmp",
    "Edit BG Box Filter Bottom.bmp",
    "Edit BG Box Filter Left.bmp",
    "Edit BG Box Filter Right.bmp",
    "Edit BG Box Filter Top.bmp",
    "Edit BG Box Looper Bottom.bmp",
    "Edit BG Box Looper Left.bmp",
    "Edit BG Box Looper Right.bmp",
    "Edit BG Box Looper Top.bmp",
    "Edit BG Box Mod Bottom.bmp",
    "Edit BG Box Mod Left.bmp",
    "Edit BG Box Mod Right.bmp",
    "Edit BG Box Mod Top.bmp",
    "Edit BG Box Reverb Bottom.bmp",
    "Edit BG Box Reverb Left.bmp",
    "Edit BG Box Reverb Right.bmp",
    "Edit BG Box Reverb Top.bmp",
    "Edit BG Box Synth Bottom.bmp",
    "Edit BG Box Synth Left.bmp",
    "Edit BG Box Synth Right.bmp",
    "Edit BG Box Synth Top.bmp",
    "Edit BG.bmp",
    "Edit BTN Close.png",
    "Edit BTN Led Red 7.png",
    "Edit BTN Lfo Edit.png",
    "Edit BTN MNU Curve.png",
    "Edit BTN MNU Lfo.png",
    "Edit BTN MNU Preset.png",
    "Edit BTN Redo.png",
    "Edit BTN Select Knob.png",
    "Edit BTN Selector.png",
    "Edit BTN Switch V2.png",
    "Edit BTN Switch V3.png",
    "Edit BTN Undo.png",
    "Edit DSP FX.png",
    "Edit DSP LFO.png",
    "Edit FDR Gain.png",
    "Edit KNB Big INDDOWN.png",
    "Edit KNB Big INDUP.png",
    "Edit KNB Big Needle.png",
    "Edit KNB Big SCL Middle.png",
    "Edit KNB Big.png",
    "Edit KNB DSP Curve.png",
    "Edit KNB INDDOWN.png",
    "Edit KNB INDUP.png",
    "Edit KNB Needle.png",
    "Edit KNB Selector.png",
    "Edit KNB.png",
    "Edit MNU BG 1.png",
    "Edit MNU BG 2.png",
    "Edit MNU BG 3.png",
    "Edit MNU BG 4.png",
    "Edit MNU FX.png",
    "Edit MNU KeySync.png",
    "Edit MNU Quantize.png",
    "EDITBG.bmp",
    "FNT Arial 7 Bold.png",
    "FNT Arial 9 Bold Italic Black.png",
    "FNT Arial 9 Bold Italic Red.png",
    "FNT Arial 9 Bold Italic.png",
    "FNT DSP Small Green.png",
    "FNT DSP Small Red.png",
    "FNT DSP.png",
    "FNT Euklid 9pt Black75.png",
    "FNT Euklid 9pt Cream.png",
    "GLIDEBG.bmp",
    "GlideCurve.png",
    "GlideCurveBtn.png",
    "left.png",
    "Main BTN Bypass.png",
    "Main BTN Header.png",
    "Main BTN MNU Preset.png",
    "Main BTN Preset Next.png",
    "Main BTN Preset Previous.png",
    "Main BTN Randomize.png",
    "Main BTN Redo.png",
    "Main BTN Undo.png",
    "Main Vedorave BG.bmp",
    "Main Vedorave BTN Clear.png",
    "Main Vedorave BTN Lock.png",
    "Main Vedorave BTN Rnd.png",
    "Main Vedorave FDR IND.png",
    "Main Vedorave FDR.png",
    "Main Vedorave KEY Amp.png",
    "Main Vedorave KEY Delay.png",
    "Main Vedorave KEY Dj.png",
    "Main Vedorave KEY Filter.png",
    "Main Vedorave KEY Looper.png",
    "Main Vedorave KEY Mod.png",
    "Main Vedorave KEY Reverb.png",
    "Main Vedorave KEY Synth.png",
    "Main Vedorave Sonogram Amp.png",
    "Main Vedorave Sonogram Delay.png",
    "Main Vedorave Sonogram Dj.png",
    "Main Vedorave Sonogram Filter.png",
    "Main Vedorave Sonogram Looper.png",
    "Main Vedorave Sonogram Mod.png",
    "Main Vedorave Sonogram Reverb.png",
    "Main Vedorave Sonogram Synth.png",
    "Main FDR DryWet.png",
    "Main FX BTN Edit Hovered.png",
    "Main FX Drag 03a.png",
    "Main FX Drag.png",
    "Main FX Hovered.png",
    "Main FX.bmp",
    "Main KNB Dimm.png",
    "Main KNB Master IND Amp.png",
    "Main KNB Master IND Delay.png",
    "Main KNB Master IND Dj.png",
    "Main KNB Master IND Filter.png",
    "Main KNB Master IND Looper.png",
    "Main KNB Master IND Mod.png",
    "Main KNB Master IND Reverb.png",
    "Main KNB Master IND Synth.png",
    "Main KNB Master VAL.png",
    "Main KNB Master.png",
    nullptr,
    nullptr,
    "Main Logo Orviktone Hovered.png",
    "MNU Bottom Left.png",
    "MNU Bottom Mid.png",
    "MNU Bottom Right.png",
    "MNU Curve Hovered.png",
    "MNU Curve Selected.png",
    "MNU Curve.png",
    "MNU Mid Left.png",
    "MNU Mid Right.png",
    "MNU Top Left.png",
    "MNU Top Mid.png",
    "MNU Top Right.png",
    "modswitch.bmp",
    "right.png",
    "Settings BG.png",
    "Settings BTN Check Grey.png",
    "Settings BTN Check.png",
    "Settings BTN Hovered.png",
    "Settings VAL Threshold.png",
};

// Without its images the window is all black: one notice names the folder and what it lacks, so
// that a wrong or empty folder is found at once.
void tellMissingImages() {
  int files = 0;
  int missing = 0;
  const char* first = nullptr;
  for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i) {
    // Nameless slots are skipped before counting, so they never show up as missing files.
    if (kFileNames[i] == nullptr) continue;
    ++files;
    // A bitmap object can exist although its file could not be read, so the pointer alone does not
    // prove an image; isLoaded has to agree.
    if (OTBitmapFactory::bitmaps[i] != nullptr && OTBitmapFactory::bitmaps[i]->isLoaded()) continue;
    // Only the first miss sets the name, which is therefore the one in the lowest slot, whatever
    // order the threads decoded in.
    if (++missing == 1) first = kFileNames[i];
  }
  if (missing == 0) return;
  const std::string folder = VSTGUI::CResourceFolder::get();
  struct stat info {};
  // info is looked at only if stat succeeded. A path that exists but is no directory gets the same
  // message as an absent one. In both messages first is set, because at least one image is missing
  // here.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    OTMSGBOX("The editor's images cannot be shown: their folder \"%s\" does not exist (all %d image files, the first "
             "\"%s\", are missing). Set PLEXIMA_RESOURCES to the folder that holds them.",
             folder.c_str(), files, first);
  else
    OTMSGBOX("The editor's images cannot all be shown: %d of %d image files are missing or unreadable in the folder "
             "\"%s\", the first \"%s\". Set PLEXIMA_RESOURCES to the folder that holds them.",
             missing, files, folder.c_str(), first);
}

}  // namespace

void OTBitmapFactory::addRef() {
  // The count goes up before the loading starts, and only the caller that found 0 goes on to load;
  // later windows return at once with the table already filled.
  const uint32_t before = references;
  references = before + 1;
  if (before != 0) return;
  // Decoding the images is most of a first opening's wait, and each image is independent: a few
  // threads take them one by one from a shared counter. Should a thread not start, the calling
  // thread decodes what is left.
  std::atomic<int> next{0};
  // fetch_add gives each index to exactly one thread, so no two threads write the same slot and
  // the table needs no lock. Each thread stops at its first index past the end: with three helpers
  // and the caller, the counter finishes at 152 + 4 = 156.
  auto decode = [&next] {
    for (int i = next.fetch_add(1); i < kNumEntries; i = next.fetch_add(1))
      if (kFileNames[i] != nullptr) bitmaps[i] = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(kFileNames[i]));
  };
  const unsigned int cores = std::thread::hardware_concurrency();
  // One core is left for the caller, which decodes too: 8 cores give min(7, 3) = 3 helpers, 2
  // cores give 1. hardware_concurrency may return 0 when it does not know, and the test for more
  // than one core keeps the unsigned subtraction from wrapping.
  const unsigned int helpers = std::min(cores > 1 ? cores - 1 : 0u, kMaxDecodeHelpers);
  std::vector<std::thread> threads;
  // Room is made before any thread runs, so emplace_back never has to grow the vector. An
  // exception from growing it would destroy threads that are still joinable, which ends the
  // program.
  threads.reserve(helpers);
  for (unsigned int t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(decode);
    } catch (const std::system_error&) {
      // Helpers already started carry on; only the attempts to start more end here.
      break;
    }
  }
  // The caller works through the same counter, so with no helper at all it decodes the whole table
  // itself.
  decode();
  // The helpers use next through a reference to this call's local variable, so they must be
  // finished before the function returns. Joining also makes their writes to the table visible to
  // this thread before the check for missing images reads them.
  for (std::thread& thread : threads) thread.join();
  tellMissingImages();
}

void OTBitmapFactory::release() {
  if (references == 0) return;
  --references;
  // With two windows open, the first close takes the count from 2 to 1 and stops here; the second
  // reaches 0 and empties the table.
  if (references != 0) return;
  // Taken by reference so that the null written below lands in the table and not in a copy.
  for (VSTGUI::CBitmap*& bitmap : bitmaps) {
    // The views gave their references back when the window root went; this drops the table's own.
    if (bitmap != nullptr) bitmap->forget();
    // After this getBitmap answers null instead of a stale pointer, and a later addRef starts from
    // an empty table.
    bitmap = nullptr;
  }
}

// Id 1000 is slot 0 and 1151 is slot 151; 1152 gives index 152 and is refused. The pointer comes
// without a reference of its own, so a caller that keeps it past the last release has to take one
// with remember().
VSTGUI::CBitmap* OTBitmapFactory::getBitmap(int id) {
  const int index = id - kFirstId;
  if (index < 0 || index >= kNumEntries) return nullptr;
  return bitmaps[index];
}

// Expects the slot, not the id: 3 gives "background.bmp", whose id is 1003. The names are
// constants, so this works whether or not the images are loaded.
const char* OTBitmapFactory::fileName(int index) {
  if (index < 0 || index >= kNumEntries) return nullptr;
  return kFileNames[index];
}

// The nine picture fonts set as words, the way the editor draws them: the glyph strips drawn
// with each font's advances and spacing, every letter's ink measured from the strip and placed
// by the draw log's glyph blits, and the picture written for review.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTUniClientEditor.h"
#include "editor/PageCheck.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CResourceFolder.h"

using VSTGUI::CBitmap;
using VSTGUI::CDrawLog;
using VSTGUI::CDrawLogEntry;

namespace {

const char* const kFontStrips[OTUniClientEditor::kNumPictureFonts] = {
    "FNT Euklid 9pt Black75.png",  "FNT Euklid 9pt Cream.png",        "FNT DSP.png",
    "FNT Arial 9 Bold Italic.png", "FNT DSP Small Red.png",           "FNT DSP Small Green.png",
    "FNT Arial 7 Bold.png",        "FNT Arial 9 Bold Italic Red.png", "FNT Arial 9 Bold Italic Black.png"};

// Words of the editor's menus and displays, together holding every letter, digit and the
// punctuation they use, thin glyphs among them.
const char* const kWords[] = {"Init",        "Filter Pattern", "Pitch Looper", "Slicearranger", "1/16",
                              "Quick -vVT",  "FreezeVerb",     "Jazz Box",      "MIDI (CC: 74)", "0.25 ms",
                              "Wow! 3.5 dB", "Kilo, Query",    "Zap; [Yes]",    "118 % lil",     "Gx {q}"};

struct Glyph {
  char c;
  long left, right;  // ink columns in the sample, right exclusive; empty for a blank
};

class PictureFontSamples : public ::testing::Test {
protected:
  void SetUp() override { VSTGUI::CResourceFolder::set(artworkFolder()); }
  void TearDown() override { VSTGUI::CResourceFolder::set(""); }

  // The ink columns of every glyph of the strip, left and right exclusive, from its alpha.
  static std::vector<std::pair<long, long>> inkColumns(CBitmap& strip, int height) {
    const int w = int(strip.getWidth()), h = int(strip.getHeight());
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
    strip.CopyRawData(rgba.data());
    std::vector<std::pair<long, long>> out(95, {0, 0});
    for (int g = 0; g < 95; ++g) {
      long lo = w, hi = -1;
      for (int y = g * height; y < (g + 1) * height; ++y)
        for (int x = 0; x < w; ++x)
          if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] != 0) {
            lo = std::min(lo, long(x));
            hi = std::max(hi, long(x));
          }
      if (hi >= 0) out[size_t(g)] = {lo, hi + 1};
    }
    return out;
  }
};

TEST_F(PictureFontSamples, NeighbouringLettersNeitherTouchNorStandApart) {
  OTUniClientEditor editor(nullptr);
  const int width = 640, height = 9 * 3 * 16 + 8;
  OTFrame frame(CRect(0, 0, width, height), nullptr, nullptr);
  CDrawLog log;
  frame.setDrawLog(&log);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.52);
  cairo_paint(cr);
  {
    VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, width, height));
    long top = 2;
    for (int f = 0; f < OTUniClientEditor::kNumPictureFonts; ++f) {
      OTPictureFont* font = editor.pictureFonts[f];
      CBitmap strip{VSTGUI::CResourceDescription(kFontStrips[f])};
      ASSERT_TRUE(strip.isLoaded()) << kFontStrips[f];
      font->setStrip(&strip);
      const auto ink = inkColumns(strip, font->getHeight());
      for (int i = 1; i < 95; ++i) {
        // The ink stays in the room the spacing leaves it: with a negative spacing the next
        // glyph's cell is drawn over the last pixels of this one.
        const long room = font->getAdvance(i) + std::min(0, font->getSpacing());
        EXPECT_LE(ink[size_t(i)].second, room) << kFontStrips[f] << " '" << char(32 + i) << "'";
      }
      long x = 4;
      for (const char* word : kWords) {
        log.clear();
        const long w = font->getStringWidth(word);
        if (x + w > width - 4) {
          x = 4;
          top += font->getHeight() + 1;
        }
        font->draw(&context, CRect(x, top, width, top + font->getHeight()), word, 0, false, 0);
        x += w + 14;
        std::vector<Glyph> glyphs;
        size_t k = 0;
        for (const CDrawLogEntry& e : log.getEntries()) {
          if (e.kind != CDrawLogEntry::kBitmap) continue;
          const char c = word[k++];
          const auto& cols = ink[size_t(OTPictureFont::glyphIndex(static_cast<unsigned char>(c)))];
          glyphs.push_back({c, e.rect.left + cols.first, e.rect.left + cols.second});
        }
        ASSERT_EQ(k, std::string(word).size());
        for (size_t g = 1; g < glyphs.size(); ++g) {
          const Glyph& a = glyphs[g - 1];
          const Glyph& b = glyphs[g];
          if (a.c == ' ' || b.c == ' ') continue;
          EXPECT_LE(a.right, b.left) << kFontStrips[f] << " \"" << word << "\": '" << a.c << "' and '" << b.c
                                     << "' overlap";
          // A wide cell's 'l' is a plain stem in its middle: a stem with a foot filling the cell
          // would read as an 'L'.
          const long most = a.c == 'l' || b.c == 'l' ? 3 : 2;
          EXPECT_LE(b.left - a.right, most) << kFontStrips[f] << " \"" << word << "\": '" << a.c << "' and '" << b.c
                                         << "' stand " << b.left - a.right << " pixels apart";
        }
        // The draw log's record of the whole text covers exactly the letters' ink.
        const auto texts = log.pictureTextDraws();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, word);
        EXPECT_EQ(texts[0].ink.left, glyphs.front().left) << word;
        EXPECT_EQ(texts[0].ink.right, std::find_if(glyphs.rbegin(), glyphs.rend(), [](const Glyph& g) {
                                        return g.c != ' ';
                                      })->right)
            << word;
      }
      font->setStrip(nullptr);
      top += font->getHeight() + 4;
    }
  }
  const std::string png = ::testing::TempDir() + "picture_font_samples.png";
  EXPECT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(PictureFontSamples, ThinGlyphsSitCentredInTheirRoom) {
  OTUniClientEditor editor(nullptr);
  for (int f = 0; f < OTUniClientEditor::kNumPictureFonts; ++f) {
    OTPictureFont* font = editor.pictureFonts[f];
    CBitmap strip{VSTGUI::CResourceDescription(kFontStrips[f])};
    const auto ink = inkColumns(strip, font->getHeight());
    for (const char c : std::string("il1!.,:;|'")) {
      const int i = c - 32;
      const long room = font->getAdvance(i) + std::min(0, font->getSpacing());
      const long lead = font->getSpacing() > 0 ? 0 : 1;
      const long before = ink[size_t(i)].first - lead, after = room - ink[size_t(i)].second;
      EXPECT_LE(std::abs(before - after), 1) << kFontStrips[f] << " '" << c << "' " << before << " | " << after;
    }
  }
}

// The sans fonts' 'l' is a plain stem however wide its cell: a foot to one side would read as an
// 'L' ("DeLay"), a flag at the top as a '1'. Only the display font's monospaced 'l' keeps its
// serifs.
TEST_F(PictureFontSamples, TheSansFontsLowercaseLIsAPlainStem) {
  OTUniClientEditor editor(nullptr);
  for (int f = 0; f < OTUniClientEditor::kNumPictureFonts; ++f) {
    if (std::string(kFontStrips[f]) == "FNT DSP.png") continue;
    const int height = editor.pictureFonts[f]->getHeight();
    CBitmap strip{VSTGUI::CResourceDescription(kFontStrips[f])};
    const int w = int(strip.getWidth()), h = int(strip.getHeight());
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
    strip.CopyRawData(rgba.data());
    // Columns of clear ink (alpha above a half) in each row of the glyph.
    std::vector<int> widths;
    for (int y = ('l' - 32) * height; y < ('l' - 32 + 1) * height; ++y) {
      int lo = w, hi = -1;
      for (int x = 0; x < w; ++x)
        if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] > 128) lo = std::min(lo, x), hi = std::max(hi, x);
      if (hi >= 0) widths.push_back(hi - lo + 1);
    }
    ASSERT_GE(widths.size(), 4u) << kFontStrips[f];
    std::vector<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    const int stem = sorted[sorted.size() / 2];
    for (size_t row = 0; row < widths.size(); ++row)
      EXPECT_LE(widths[row], stem + 1) << kFontStrips[f] << ": row " << row << " of the 'l' is " << widths[row]
                                       << " wide, its stem " << stem;
  }
}

}  // namespace

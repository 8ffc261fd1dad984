/*
 * Renders small scenes without a real window and compares single pixels, logged draws and decoded
 * image data with values worked out by hand. The fixture writes tiny images into a temporary
 * resource folder, wraps a drawing function in a view, and repaints it through a frame on the
 * headless host, whose pixels and draw log the tests then read. Further tests need no fixture:
 * they check image loading, the resource folder lookup, the BMP decoder and the memory layout of
 * an offscreen context. Expected colours follow from source offsets, alpha weights and rectangles
 * whose right and bottom edges are excluded.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "GuiKitTestSupport.h"
#include "appkit/HeadlessWindowHost.h"
#include "vstgui/BmpReader.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;
using guikit_test::TempResources;

namespace {

// A view that draws whatever the test gives it.
class SceneView : public CView {
public:
  // Takes any callable and keeps it for later draws. Whatever the callable captures by reference
  // must therefore outlive the repaint.
  template <typename F>
  SceneView(const CRect& r, F f) : CView(r), paint(f) {}
  void draw(CDrawContext* context) override { paint(context); }
  std::function<void(CDrawContext*)> paint;
};

// Gives decimal "red,green,blue" and leaves alpha out, so a failed comparison prints readable
// numbers.
std::string hex(const CColor& c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d,%d,%d", c.red, c.green, c.blue);
  return buf;
}

// Tests call render() at most once, since a second call would overwrite the pointer to the first
// frame. TearDown deletes that frame while the host, a member, still exists; without a render the
// pointer is null and the delete does nothing.
class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Opaque BMP: 20 x 20 of (200, 0, 0). Half-transparent PNG: 20 x 20 of blue at alpha 128.
    res.writeBytes("base.bmp", guikit_test::solidBmp24(20, 20, 200, 0, 0));
    res.writePng("glass.png", 20, 20, [](int, int) { return 0x0000FF80u; });
    // Filmstrip of three 10 x 10 frames: red, green, blue from the top.
    res.writePng("strip.png", 10, 30, [](int, int y) { return y < 10 ? 0xFF0000FFu : y < 20 ? 0x00FF00FFu : 0x0000FFFFu; });
    // 10 x 10 gradient: pixel (x, y) has red 20x and green 20y.
    res.writePng("grad.png", 10, 10, [](int x, int y) {
      // Pixels are packed with red in the top byte, then green, blue and alpha. Pixel (5, 5)
      // becomes 100,100,0, so a colour read back tells which source pixel was drawn.
      return (static_cast<uint32_t>(20 * x) << 24) | (static_cast<uint32_t>(20 * y) << 16) | 0xFFu;
    });
  }

  // Renders one scene through a frame on the headless host.
  void render(std::function<void(CDrawContext*)> scene) {
    // The cast picks the CFrameHost part of the host before the pointer is passed as an untyped
    // parent. An implicit conversion to void* could give a different address if that base is not
    // the first one.
    frame = new CFrame(CRect(0, 0, 739, 511), static_cast<CFrameHost*>(&host), nullptr);
    frame->addView(new SceneView(CRect(0, 0, 739, 511), scene));
    // Runs the scene before returning, so tests can read pixels and variables filled by the scene
    // right after render().
    host.repaintAll();
  }
  void TearDown() override { delete frame; }

  TempResources res;
  HeadlessWindowHost host;
  CFrame* frame = nullptr;
};

TEST_F(RenderTest, HalfTransparentPngOverOpaqueBmpBlends) {
  CBitmap base(CResourceDescription("base.bmp"));
  CBitmap glass(CResourceDescription("glass.png"));
  ASSERT_TRUE(base.isLoaded());
  ASSERT_TRUE(glass.isLoaded());
  render([&](CDrawContext* c) {
    base.draw(c, CRect(10, 10, 30, 30));
    glass.draw(c, CRect(20, 20, 40, 40));
    // Blue is weighted twice: 255 x 128/255 x 128/255 is about 64, over a black window.
    glass.drawAlphaBlend(c, CRect(50, 10, 70, 30), CPoint(0, 0), 128);
  });
  // Red 200 under blue at alpha 128: 200 x (255 - 128) / 255 = 99.6 -> 100; blue 128.
  EXPECT_EQ(hex(host.pixel(25, 25)), "100,0,128");
  EXPECT_EQ(hex(host.pixel(15, 15)), "200,0,0");   // the BMP alone
  EXPECT_EQ(hex(host.pixel(35, 35)), "0,0,128");   // glass over the black window
  EXPECT_EQ(hex(host.pixel(55, 15)), "0,0,64");    // glass weighted by 128 / 255 once more
  EXPECT_EQ(hex(host.pixel(45, 45)), "0,0,0");
}

TEST_F(RenderTest, FilmstripDrawnWithSourceOffsetShowsThatFrame) {
  CBitmap strip(CResourceDescription("strip.png"));
  render([&](CDrawContext* c) {
    // The offset is the source pixel shown at the rectangle's top left corner. Starting at row 10
    // selects rows 10 to 19, the green frame; 20 below selects the blue one.
    strip.draw(c, CRect(100, 100, 110, 110), CPoint(0, 10));
    strip.drawTransparent(c, CRect(120, 100, 130, 110), CPoint(0, 20));
  });
  for (int y = 100; y < 110; ++y) {
    EXPECT_EQ(hex(host.pixel(100, y)), "0,255,0");
    EXPECT_EQ(hex(host.pixel(109, y)), "0,255,0");
    EXPECT_EQ(hex(host.pixel(125, y)), "0,0,255");
  }
  // Column 110 and row 110 are the first pixels outside the rectangle, so neighbouring frames of
  // the strip must not leak there.
  EXPECT_EQ(hex(host.pixel(110, 105)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(105, 110)), "0,0,0");
}

TEST_F(RenderTest, SourceRegionPartlyOutsideTheImageDrawsNothingThere) {
  CBitmap grad(CResourceDescription("grad.png"));
  render([&](CDrawContext* c) {
    c->setFillColor(MakeCColor(7, 7, 7));
    // A background other than black makes an untouched pixel distinguishable from one painted
    // black.
    c->fillRect(CRect(200, 200, 230, 230));
    // From (5, 5) just 5 x 5 image pixels remain, so they land on 200 to 204 in both directions
    // and the rest of the 20 x 20 target keeps its background.
    grad.draw(c, CRect(200, 200, 220, 220), CPoint(5, 5));          // half outside right and below
    // With an offset of -3, image column 0 lands on x = 303 and column 1 on x = 304.
    grad.draw(c, CRect(300, 300, 310, 310), CPoint(-3, 0));         // starts left of the image
    grad.draw(c, CRect(400, 300, 410, 310), CPoint(50, 50));        // entirely outside
  });
  EXPECT_EQ(hex(host.pixel(200, 200)), "100,100,0");  // image pixel (5, 5)
  EXPECT_EQ(hex(host.pixel(204, 204)), "180,180,0");  // image pixel (9, 9)
  EXPECT_EQ(hex(host.pixel(205, 200)), "7,7,7");      // beyond the right edge: untouched
  EXPECT_EQ(hex(host.pixel(200, 205)), "7,7,7");
  EXPECT_EQ(hex(host.pixel(219, 219)), "7,7,7");
  EXPECT_EQ(hex(host.pixel(302, 300)), "0,0,0");      // left of the image
  EXPECT_EQ(hex(host.pixel(303, 300)), "0,0,0");      // image pixel (0, 0) is black
  EXPECT_EQ(hex(host.pixel(304, 301)), "20,20,0");    // image pixel (1, 1)
  for (int x = 400; x < 410; ++x) EXPECT_EQ(hex(host.pixel(x, 305)), "0,0,0");
}

TEST_F(RenderTest, OnePixelFrameCoversExactlyItsBorder) {
  render([&](CDrawContext* c) {
    c->setFrameColor(kWhiteCColor);
    c->setLineWidth(1);
    c->drawRect(CRect(10, 50, 20, 56));
  });
  int white = 0;
  for (int y = 45; y < 62; ++y)
    for (int x = 5; x < 25; ++x) {
      // Right and bottom are exclusive, so the rectangle from (10, 50) to (20, 56) has its last
      // column at 19 and its last row at 55.
      const bool border = x >= 10 && x <= 19 && y >= 50 && y <= 55 && (x == 10 || x == 19 || y == 50 || y == 55);
      EXPECT_EQ(hex(host.pixel(x, y)), border ? "255,255,255" : "0,0,0") << x << "," << y;
      white += border;
    }
  // Two rows of 10 pixels plus two sides of 4, as the corners already belong to the rows: 28 in
  // all.
  EXPECT_EQ(white, 2 * 10 + 2 * 4);
}

TEST_F(RenderTest, FillsLinesAndClipStayOnTheirPixels) {
  render([&](CDrawContext* c) {
    c->setFillColor(MakeCColor(0, 255, 0));
    c->fillRect(CRect(600, 10, 603, 12));
    c->setFrameColor(MakeCColor(255, 0, 0));
    // Unlike a fill, a line includes its end point, so x = 605 is lit and 606 is not.
    c->drawLine(CPoint(600, 20), CPoint(605, 20));
    // Set after the shapes above so that it limits just the next fill, cutting its columns 590 to
    // 619 down to 600 and 601.
    c->setClipRect(CRect(600, 30, 602, 40));
    c->setFillColor(kWhiteCColor);
    c->fillRect(CRect(590, 30, 620, 40));
  });
  EXPECT_EQ(hex(host.pixel(602, 11)), "0,255,0");
  EXPECT_EQ(hex(host.pixel(603, 11)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(600, 12)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(600, 20)), "255,0,0");
  EXPECT_EQ(hex(host.pixel(605, 20)), "255,0,0");
  EXPECT_EQ(hex(host.pixel(606, 20)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(600, 19)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(601, 35)), "255,255,255");
  EXPECT_EQ(hex(host.pixel(602, 35)), "0,0,0");
  EXPECT_EQ(hex(host.pixel(599, 35)), "0,0,0");
}

TEST_F(RenderTest, TextIsMeasuredDrawnAndLogged) {
  CFontDesc arial("Arial", 12);
  EXPECT_STREQ(arial.getPlatformFamily(), "DejaVu Sans");
  EXPECT_STREQ(CFontDesc::mapFamily("No Such Font"), "DejaVu Sans");
  EXPECT_STREQ(CFontDesc::mapFamily("Courier New"), "DejaVu Sans Mono");
  CCoord plain = 0, spaced = 0, umlaut = 0, broken = 0;
  render([&](CDrawContext* c) {
    c->setFont(&arial);
    c->setFontColor(kWhiteCColor);
    plain = c->getStringWidthUTF8("Hello");
    c->setFontSpacing(2.0f);
    spaced = c->getStringWidthUTF8("Hello");
    // Back to no extra spacing before the draw; otherwise the text would run past the width in
    // "plain" and fail the dark area check below.
    c->setFontSpacing(0.0f);
    umlaut = c->getStringWidthUTF8("\xC3\xA4");
    // Neither byte can occur in valid UTF-8.
    broken = c->getStringWidthUTF8("\xFF\xFE");
    c->drawStringUTF8("Hello", CRect(300, 400, 400, 420), kLeftText);
  });
  EXPECT_GT(plain, 20);
  EXPECT_LT(plain, 40);
  EXPECT_EQ(spaced, plain + 8);  // four gaps of two pixels
  EXPECT_GT(umlaut, 0);
  EXPECT_GT(broken, 0);  // invalid bytes are measured as '?', never an error
  // Counts clearly lit pixels instead of comparing exact shapes, since smoothed glyph edges have
  // intermediate values.
  int lit = 0;
  for (int y = 400; y < 420; ++y)
    for (int x = 300; x < 300 + plain + 2; ++x) lit += host.pixel(x, y).red > 128;
  EXPECT_GT(lit, 20);
  // From two pixels past the measured width on, the rectangle must be black, which ties the
  // measured width to what is really drawn.
  for (int x = 300 + plain + 2; x < 400; ++x)
    for (int y = 400; y < 420; ++y) ASSERT_EQ(host.pixel(x, y).red, 0) << x << "," << y;
  const auto texts = host.getDrawLog().textDraws("Hello");
  ASSERT_EQ(texts.size(), 1u);
  // The log holds the rectangle passed to the call, not the extent of the glyphs.
  EXPECT_EQ(texts[0].rect, CRect(300, 400, 400, 420));
}

TEST_F(RenderTest, BitmapDrawsAreLoggedWithRectOffsetModeAndAlpha) {
  CBitmap strip(CResourceDescription("strip.png"));
  CBitmap missing(CResourceDescription("missing.png"));
  render([&](CDrawContext* c) {
    strip.draw(c, CRect(1, 2, 11, 12), CPoint(0, 10));
    strip.drawTransparent(c, CRect(1, 2, 11, 12), CPoint(0, 20));
    strip.drawAlphaBlend(c, CRect(1, 2, 11, 12), CPoint(0, 0), 77);
    missing.draw(c, CRect(0, 0, 5, 5));
  });
  // Filtering by name leaves out the draw of the missing bitmap. The three entries come in the
  // order of the calls.
  const auto draws = host.getDrawLog().bitmapDraws("strip.png");
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].offset, CPoint(0, 10));
  EXPECT_EQ(draws[0].mode, CDrawLogEntry::kPlain);
  EXPECT_EQ(draws[1].mode, CDrawLogEntry::kTransparent);
  EXPECT_EQ(draws[2].mode, CDrawLogEntry::kAlphaBlend);
  EXPECT_EQ(draws[2].alpha, 77);
  EXPECT_EQ(draws[2].rect, CRect(1, 2, 11, 12));
  // Red at 77 / 255 over the blue frame: 77 red, 255 x 178 / 255 blue.
  EXPECT_EQ(hex(host.pixel(2, 2)), "77,0,178");
}

TEST_F(RenderTest, PngRenderingIsWrittenAndReadBack) {
  CBitmap strip(CResourceDescription("strip.png"));
  render([&](CDrawContext* c) { strip.draw(c, CRect(0, 0, 10, 30)); });
  // The picture goes into the resource folder, so it can be loaded back by its plain name.
  ASSERT_TRUE(host.writePNG(res.path("shot.png")));
  CBitmap shot(CResourceDescription("shot.png"));
  ASSERT_EQ(shot.getWidth(), 739);
  ASSERT_EQ(shot.getHeight(), 511);
  std::vector<unsigned char> raw(739 * 511 * 4);
  ASSERT_TRUE(shot.CopyRawData(raw.data()));
  // Rows are 739 pixels of four bytes each, in the order red, green, blue, alpha. Row 15 lies in
  // the strip's second frame.
  const size_t at = (15 * 739 + 5) * 4;  // pixel (5, 15): the green frame
  EXPECT_EQ(raw[at], 0);
  EXPECT_EQ(raw[at + 1], 255);
  EXPECT_EQ(raw[at + 2], 0);
  EXPECT_EQ(raw[at + 3], 255);
}

TEST(BitmapLoading, MissingOrForeignFilesDrawNothingAndEachFileDecodesOnce) {
  TempResources res;
  // This file breaks off inside the PNG signature, and the next one after the first bytes of a BMP
  // header, so both exist but cannot be decoded.
  res.writeBytes("junk.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  res.writeBytes("short.bmp", {'B', 'M', 0, 0});
  res.writePng("red.png", 1, 1, [](int, int) { return 0xFF0000FFu; });
  // Covers an absent file, broken files, names that lead out of the resource folder and an empty
  // name. Each must give an unloaded bitmap of width 0.
  for (const char* name : {"absent.png", "junk.png", "short.bmp", "../escape.png", "/etc/passwd", ""}) {
    CBitmap b{CResourceDescription(name)};
    EXPECT_FALSE(b.isLoaded()) << name;
    EXPECT_EQ(b.getWidth(), 0) << name;
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(b.CopyRawData(out));
  }
  // The counter is static and may already have counted other images, so the test compares the
  // difference. One copy of the pixels and five draws together may add just one decode.
  const long before = CBitmap::getDecodeCount();
  CBitmap red{CResourceDescription("red.png")};
  unsigned char out[4] = {0, 0, 0, 0};
  ASSERT_TRUE(red.CopyRawData(out));
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 255);
  COffscreenContext ctx(nullptr, 4, 4);
  for (int i = 0; i < 5; ++i) red.draw(&ctx, CRect(0, 0, 1, 1));
  EXPECT_EQ(CBitmap::getDecodeCount(), before + 1);
}

TEST(BitmapLoading, ResourceFolderComesFromTheEnvironmentUnlessSet) {
  // An empty folder name removes the explicit setting, which would otherwise win over the
  // environment variable.
  CResourceFolder::set("");
  setenv("PLEXIMA_RESOURCES", "/tmp/somewhere/", 1);
  // The trailing slash is dropped, so joining a name adds exactly one.
  EXPECT_EQ(CResourceFolder::get(), "/tmp/somewhere");
  EXPECT_EQ(CResourceFolder::pathFor("a/b.png"), "/tmp/somewhere/a/b.png");
  // A name containing ".." gives an empty path, even where it would resolve to a place inside the
  // folder.
  EXPECT_EQ(CResourceFolder::pathFor("a/../b.png"), "");
  CResourceFolder::set("/tmp/other");
  EXPECT_EQ(CResourceFolder::get(), "/tmp/other");
  CResourceFolder::set("");
  unsetenv("PLEXIMA_RESOURCES");
  // With neither the setting nor the variable, a built-in location containing "/Resources" is
  // used.
  EXPECT_NE(CResourceFolder::get().find("/Resources"), std::string::npos);
}

TEST(BmpReader, DecodesBottomUpAndTopDownRowsAndRefusesBadFiles) {
  // 2 x 2, 24 bits, bottom-up: the file's first row is the image's bottom row.
  std::vector<unsigned char> bmp = guikit_test::solidBmp24(2, 2, 0, 0, 0);
  const unsigned char bottom[] = {1, 2, 3, 4, 5, 6};  // BGR BGR
  const unsigned char top[] = {7, 8, 9, 10, 11, 12};
  // The pixels start after 54 header bytes. A row of two pixels takes 6 bytes and is padded to 8,
  // which puts the second row at 62.
  std::copy(bottom, bottom + 6, bmp.begin() + 54);
  std::copy(top, top + 6, bmp.begin() + 62);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(BmpReader::decode(bmp.data(), bmp.size(), w, h, px));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // Pixels come out as alpha, red, green, blue from the top byte down, so the file bytes 7, 8, 9
  // (blue first) become 0xFF090807.
  EXPECT_EQ(px[0], 0xFF090807u);
  EXPECT_EQ(px[1], 0xFF0C0B0Au);
  EXPECT_EQ(px[2], 0xFF030201u);
  EXPECT_EQ(px[3], 0xFF060504u);
  // The same rows stored top-down (negative height).
  std::vector<unsigned char> topDown = bmp;
  // Byte 22 holds the height; with -2 the first row in the file becomes the top row, so px[0] now
  // comes from bytes 1, 2, 3.
  guikit_test::put32(topDown, 22, static_cast<uint32_t>(-2));
  ASSERT_TRUE(BmpReader::decode(topDown.data(), topDown.size(), w, h, px));
  EXPECT_EQ(px[0], 0xFF030201u);

  // Each case damages one header field of a good file. Moving the pixel start to 60, for example,
  // would need 60 + 16 = 76 bytes where the file has 70.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {{"8-bit", 28, 8}, {"RLE", 30, 1}, {"zero width", 18, 0}, {"huge width", 18, 100000},
               {"pixels past the end", 10, 60}, {"header past the end", 14, 4000}};
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = bmp;
    // The bit depth is a two-byte field, and a 32-bit write would run into the compression field
    // at 30.
    if (c.at == 28)
      bad[28] = static_cast<unsigned char>(c.value);
    else
      guikit_test::put32(bad, c.at, c.value);
    EXPECT_FALSE(BmpReader::decode(bad.data(), bad.size(), w, h, px)) << c.what;
  }
  // The missing byte is mere padding of the last row, yet the file is still refused.
  EXPECT_FALSE(BmpReader::decode(bmp.data(), bmp.size() - 1, w, h, px)) << "truncated";
}

TEST(Offscreen, PixelMemoryHoldsAlphaRedGreenBlueAndIsCopied) {
  COffscreenContext off(nullptr, 4, 2, MakeCColor(10, 20, 30, 255));
  uint32_t* mem = off.getPixelMemory();
  ASSERT_NE(mem, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(mem);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 10);
  EXPECT_EQ(bytes[2], 20);
  EXPECT_EQ(bytes[3], 30);
  // Index 5 is row 1 times width 4 plus column 1. Alpha sits in the lowest byte, which a
  // little-endian machine stores first, matching the byte order checked above.
  mem[5] = 255u | (200u << 8) | (100u << 16) | (50u << 24);  // pixel (1, 1)
  HeadlessWindowHost host(8, 8);
  CFrame* frame = new CFrame(CRect(0, 0, 8, 8), static_cast<CFrameHost*>(&host), nullptr);
  // Despite its name, copyFrom draws the offscreen picture into the given context. Its pixel (1,
  // 1) appears at (3, 3), and column 6 is already outside.
  frame->addView(new SceneView(CRect(0, 0, 8, 8), [&](CDrawContext* c) { off.copyFrom(c, CRect(2, 2, 6, 4)); }));
  host.repaintAll();
  EXPECT_EQ(hex(host.pixel(2, 2)), "10,20,30");
  EXPECT_EQ(hex(host.pixel(3, 3)), "200,100,50");
  EXPECT_EQ(hex(host.pixel(6, 3)), "0,0,0");
  // The frame was given a pointer to the host, so it is deleted before the host leaves scope.
  delete frame;
}

}  // namespace

/*
 * Checks the table of bitmaps that the editor's windows share by reference count. The first
 * addRef() loads the images, later ones only raise the count, and the release() that brings it to
 * zero empties the table. Count, table, resource folder and decode counter are static and outlast
 * a single test, so the fixture sets the folder before a test and drops leftover references after
 * it. Ids are table indices plus 1000.
 */
#include "editor/OTBitmapFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/ArtworkFolder.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CResourceFolder.h"

using VSTGUI::CBitmap;

namespace {

class BitmapFactory : public ::testing::Test {
protected:
  void SetUp() override { VSTGUI::CResourceFolder::set(artworkFolder()); }
  // GoogleTest runs this even after a failed ASSERT has left the test body, so a test may end with
  // references still held. Dropping them all makes the next test's first addRef() load afresh.
  void TearDown() override {
    while (OTBitmapFactory::references > 0) OTBitmapFactory::release();
    VSTGUI::CResourceFolder::set("");
  }
  static bool isEmptySlot(int index) { return index == 131 || index == 132; }
};

TEST_F(BitmapFactory, TwoWindowsShareOneLoadAndTheLastCloseEmptiesTheTable) {
  // The counter may already stand above zero from earlier tests, so only differences are compared.
  // Indices 0 to 151 less the empty slots 131 and 132 make the 150 expected decodes.
  const long decodedBefore = CBitmap::getDecodeCount();
  OTBitmapFactory::addRef();
  EXPECT_EQ(CBitmap::getDecodeCount() - decodedBefore, 150);
  // Kept to prove identity later: a reload could give equal images in different objects.
  CBitmap* first[OTBitmapFactory::kNumEntries];
  for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i) first[i] = OTBitmapFactory::bitmaps[i];

  OTBitmapFactory::addRef();  // a second instance's window: only counts
  EXPECT_EQ(CBitmap::getDecodeCount() - decodedBefore, 150);
  EXPECT_EQ(OTBitmapFactory::references, 2u);

  OTBitmapFactory::release();  // one window closes: every image stays, the same objects
  for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i) {
    EXPECT_EQ(OTBitmapFactory::bitmaps[i], first[i]) << i;
    if (isEmptySlot(i)) {
      EXPECT_EQ(OTBitmapFactory::bitmaps[i], nullptr) << i;
    } else {
      ASSERT_NE(OTBitmapFactory::bitmaps[i], nullptr) << i;
      EXPECT_TRUE(OTBitmapFactory::bitmaps[i]->isLoaded()) << OTBitmapFactory::fileName(i);
    }
  }

  OTBitmapFactory::release();  // the last one: the table empties
  EXPECT_EQ(OTBitmapFactory::references, 0u);
  for (CBitmap* bitmap : OTBitmapFactory::bitmaps) EXPECT_EQ(bitmap, nullptr);
}

TEST_F(BitmapFactory, ReopeningLoadsEveryImageAgainUnderTheSameIds) {
  OTBitmapFactory::addRef();
  OTBitmapFactory::release();
  // Taken after the first close, so the 150 counts the second load alone.
  const long decodedBefore = CBitmap::getDecodeCount();
  OTBitmapFactory::addRef();
  EXPECT_EQ(CBitmap::getDecodeCount() - decodedBefore, 150);
  for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i) {
    if (isEmptySlot(i)) continue;
    ASSERT_NE(OTBitmapFactory::getBitmap(1000 + i), nullptr);
    EXPECT_EQ(OTBitmapFactory::getBitmap(1000 + i)->getName(), OTBitmapFactory::fileName(i));
  }
}

TEST_F(BitmapFactory, IdsResolveToTheirFiles) {
  OTBitmapFactory::addRef();
  const struct {
    int id;
    const char* file;
  } cases[] = {{1000, "About BG.png"},       {1003, "background.bmp"},          {1036, "Edit BG.bmp"},
               {1062, "Edit KNB.png"},       {1119, "Main FX.bmp"},             {1130, "Main KNB Master.png"},
               {1133, "Main Logo Orviktone Hovered.png"}, {1151, "Settings VAL Threshold.png"}};
  for (const auto& c : cases) {
    ASSERT_NE(OTBitmapFactory::getBitmap(c.id), nullptr) << c.id;
    EXPECT_EQ(OTBitmapFactory::getBitmap(c.id)->getName(), c.file);
  }
}

TEST_F(BitmapFactory, IdsOutsideTheTableAndTheEmptySlotsGiveNull) {
  // Loaded first, so that a null can't come from an empty table. 999 and 1152 lie just outside the
  // range 1000 to 1151.
  OTBitmapFactory::addRef();
  for (int id : {-1, 0, 999, 1131, 1132, 1152, 5000}) EXPECT_EQ(OTBitmapFactory::getBitmap(id), nullptr) << id;
  EXPECT_EQ(OTBitmapFactory::fileName(131), nullptr);
  EXPECT_EQ(OTBitmapFactory::fileName(152), nullptr);
  EXPECT_EQ(OTBitmapFactory::fileName(-1), nullptr);
}

TEST_F(BitmapFactory, ReleaseWithoutAReferenceDoesNotWrapTheCount) {
  OTBitmapFactory::release();
  EXPECT_EQ(OTBitmapFactory::references, 0u);
  // Had the count wrapped, this open would believe the table loaded and leave it empty.
  OTBitmapFactory::addRef();
  EXPECT_NE(OTBitmapFactory::getBitmap(1062), nullptr);
}

TEST_F(BitmapFactory, AMissingFileStillGivesABitmapThatDrawsNothing) {
  // Replaces the folder from SetUp() before addRef(), which is when the files are read.
  VSTGUI::CResourceFolder::set("/nonexistent-plexima-folder");
  OTBitmapFactory::addRef();
  ASSERT_NE(OTBitmapFactory::getBitmap(1062), nullptr);
  EXPECT_FALSE(OTBitmapFactory::getBitmap(1062)->isLoaded());
}

}  // namespace

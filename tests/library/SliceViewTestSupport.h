/*
 * SetUp writes a generated WAV into a folder named after the running test, loads it into a slice
 * sampler, then builds the frame, its canvas and three bitmaps from PNG files it has just written.
 * Tests derive from the fixture and can save what the canvas holds with savePng. TearDown releases
 * the canvas before the frame and the sampler before the system info it was built on, then empties
 * the global list of slicer clones so that one test's clones don't reach the next.
 */
#pragma once
// A slice sampler holding one generated mono file in layer 0, a frame with a canvas to draw the
// slice sampler views into, and small pictures for their handles and markers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTSliceSampler.h"
#include "OTLib/base/OTInitInterface.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTFrame.h"
#include "gui/GuiTestSupport.h"
#include "support/DrawingCachesEnvironment.h"
#include "library/SampleTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"

namespace sliceviewtest {

// A sine of the given frames with a loud burst over its second quarter.
inline std::vector<short> burstSine(int frames)
{
    // With 100000 frames the burst covers frames 25000 to 49999 and peaks near 29490, while the
    // rest peaks near 9830. Both fit in a short, so the cast loses nothing but the fraction.
    std::vector<short> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double level = i >= frames / 4 && i < frames / 2 ? 0.9 : 0.3;
        out[static_cast<size_t>(i)] = static_cast<short>(std::lrint(level * 32767.0 * std::sin(i * 0.05)));
    }
    return out;
}

class SliceViewFixture : public ::testing::Test {
protected:
    static constexpr int kFrames = 100000;

    void SetUp() override
    {
        folder = ::testing::TempDir() + "OTSliceViews_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an interrupted run of the same test would otherwise mix with the new ones.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/config");
        config = std::make_unique<gui_test::ConfigFolder>(folder + "/config");
        info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, nullptr);
        info->setCRate(64);
        sampler = std::make_unique<OTSliceSampler>(*info, 0, false);
        path = folder + "/loop.wav";
        ASSERT_TRUE(sampletest::writeWav16(path, 1, burstSine(kFrames), 44100));
        ASSERT_TRUE(sampler->loadFile(path.c_str(), true, 0, false, nullptr, 0));
        frame = new OTFrame(CRect(0, 0, 424, 130), nullptr, nullptr);
        canvas = std::make_unique<gui_test::Canvas>(frame, 424, 130);
        resources.writePng("handle.png", 5, 23, [](int, int) { return 0xFFFFFFFFu; });
        resources.writePng("marker.png", 2, 23, [](int, int) { return 0xFF0000FFu; });
        // The sheet is 17 columns of 21 pixels by three bands of 93 rows. Colours are packed as
        // red, green, blue, alpha, so 0 is fully transparent.
        resources.writePng("sheet.png", 357, 279, [](int x, int y) {
            // Normal rows white (blue in the last boundary's column at x 336), playing rows green,
            // highlighted rows red; 2-pixel bars at x 10..11 of each column.
            const int col = x % 21;
            if (col != 10 && col != 11)
                return 0u;
            if (y < 93)
                return x >= 336 ? 0x0000FFFFu : 0xFFFFFFFFu;
            return y < 186 ? 0x00FF00FFu : 0xFF0000FFu;
        });
        handle = new CBitmap(VSTGUI::CResourceDescription("handle.png"));
        marker = new CBitmap(VSTGUI::CResourceDescription("marker.png"));
        sheet = new CBitmap(VSTGUI::CResourceDescription("sheet.png"));
    }
    void TearDown() override
    {
        handle->forget();
        marker->forget();
        sheet->forget();
        canvas.reset();
        frame->forget();
        sampler.reset();
        info.reset();
        config.reset();
        // Clearing the list alone would drop the pointers without freeing the clones.
        for (OTInitInterface* clone : s_slicerDimensionalCopyHelper.clones)
            delete clone;
        s_slicerDimensionalCopyHelper.clones.clear();
        std::filesystem::remove_all(folder);
    }
    void savePng(const std::string& name)
    {
        // The picture goes beside the test's folder and not into it, so it outlives the removal in
        // TearDown.
        EXPECT_EQ(cairo_surface_write_to_png(canvas->surface, (::testing::TempDir() + name).c_str()),
                  CAIRO_STATUS_SUCCESS);
    }

    std::string folder;
    std::string path;
    std::unique_ptr<gui_test::ConfigFolder> config;
    std::unique_ptr<OTSystemInfo> info;
    std::unique_ptr<OTSliceSampler> sampler;
    OTFrame* frame = nullptr;
    std::unique_ptr<gui_test::Canvas> canvas;
    guikit_test::TempResources resources;
    CBitmap* handle = nullptr;
    CBitmap* marker = nullptr;
    CBitmap* sheet = nullptr;
    gui_test::RecordingListener listener;
};

}  // namespace sliceviewtest

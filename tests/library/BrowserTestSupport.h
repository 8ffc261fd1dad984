#pragma once
// Test support of the preset browser views: a preset tree written with the plug-in's own chunk
// writers and read back into a storage, a headless frame with the fake run-loop clock, images
// drawn with cairo for stripes, selection pieces, rating stars and brackets, mouse input through
// the frame's entry points and renders written to renders/<ClassName>.png.

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTStreamChunk.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/plugin/OTPresetDescription.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "PresetDbTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace browsertest {

struct PresetSpec {
    std::string path;  // below the preset root, e.g. "Pads/Warm.otpg"
    std::string author;
    std::vector<std::string> tags;  // four
    unsigned rating;
};

// The file's words behind its description: a marker word per preset so that a moved chunk can
// be told apart.
inline void writePreset(const std::string& root, const PresetSpec& p, int body)
{
    namespace fs = std::filesystem;
    const fs::path file = fs::path(root) / p.path;
    fs::create_directories(file.parent_path());
    OTPresetDescription d;
    d.author = p.author;
    d.tag1 = p.tags[0];
    d.tag2 = p.tags[1];
    d.tag3 = p.tags[2];
    d.tag4 = p.tags[3];
    d.rating = p.rating;
    d.folder = file.parent_path().filename().string();
    OTStreamChunk stream;
    ASSERT_TRUE(stream.WriteToFile(file.string().c_str(), true));
    d.addToChunk(stream);
    stream.addInt(body);
    stream.addInt(body + 1);
}

// The storage's description of a file name (without extension); null when absent.
inline OTPresetDescription* byName(OTPresetStorage& s, const std::string& fileName)
{
    for (std::uint32_t k = 0; k < s.descriptionCount; ++k)
        if (s.descriptions[k].fileName == fileName)
            return &s.descriptions[k];
    return nullptr;
}

// The standard library of the browser tests: three banks, four tags with overlapping presets,
// three authors and ratings 0 to 4.
inline std::vector<PresetSpec> standardPresets()
{
    return {
        {"Pads/Warm.otpg", "Ann", {"PAD", "WARM", "SOFT", "DARK"}, 3},
        {"Pads/Glass.otpg", "Bob", {"PAD", "BRIGHT", "", ""}, 1},
        {"Pads/Deep.otpg", "Ann", {"PAD", "DARK", "DARK", "SOFT"}, 4},
        {"Leads/Saw.otpg", "Cyd", {"LEAD", "BRIGHT", "", ""}, 2},
        {"Leads/Square.otpg", "Bob", {"LEAD", "SOFT", "", ""}, 0},
        {"Bass/Sub.otpg", "Ann", {"BASS", "DARK", "", ""}, 2},
    };
}

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useApplicationIdentity();
        root = folder.path + "/presets/";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(setkeyvalue("presetpath0", root.c_str()));
    }

    void TearDown() override
    {
        delete canvas;
        // The views go while the frame is still whole: a text field tells the frame's editor
        // that it gives up the keyboard when it is destroyed.
        if (frame) {
            frame->removeAll(true);
            frame->forget();
        }
        for (CBitmap* b : bitmaps)
            b->forget();
    }

    // Writes the presets and reads them into the storage.
    void library(const std::vector<PresetSpec>& presets)
    {
        int body = 100;
        for (const PresetSpec& p : presets)
            writePreset(root, p, body += 10);
        storage.readDirect();
    }

    void makeFrame(int w, int h)
    {
        frame = new OTFrame(CRect(0, 0, w, h), nullptr, nullptr);
        frame->setDefaultFont(VSTGUI::kSystemFont);
        frame->setDefaultFontSize(10);
        canvas = new gui_test::Canvas(frame, w, h);
    }

    // A bitmap of w x h from colour(x, y) (0xRRGGBBAA), owned by the fixture.
    template <typename F>
    CBitmap* image(const std::string& name, int w, int h, F colour)
    {
        resources.writePng(name, w, h, colour);
        bitmaps.push_back(new CBitmap(VSTGUI::CResourceDescription(name.c_str())));
        return bitmaps.back();
    }
    CBitmap* solid(const std::string& name, int w, int h, uint32_t rgba)
    {
        return image(name, w, h, [rgba](int, int) { return rgba; });
    }
    // Rating r is a row of r yellow squares, rows h pixels apart.
    CBitmap* ratingStrip(int h)
    {
        return image("rating.png", 60, 5 * h, [h](int x, int y) {
            const int r = y / h, yy = y % h;
            return x / 12 < r && x % 12 >= 2 && x % 12 < 10 && yy >= 3 && yy < h - 3 ? 0xFFD020FFu : 0u;
        });
    }

    void press(CPoint p, long buttons = VSTGUI::kLButton)
    {
        frame->setCurrentMouseState(true, p, buttons);
        frame->onMouseDown(p, buttons);
    }
    void move(CPoint p, long buttons = VSTGUI::kLButton)
    {
        frame->setCurrentMouseState(true, p, buttons);
        frame->onMouseMoved(p, buttons);
    }
    void release(CPoint p)
    {
        frame->setCurrentMouseState(true, p, 0);
        frame->onMouseUp(p, 0);
    }
    void click(CPoint p, long buttons = VSTGUI::kLButton)
    {
        press(p, buttons);
        release(p);
    }

    // Draws the whole frame on black and writes renders/<name>.png.
    void render(const std::string& name)
    {
        cairo_set_source_rgb(canvas->cr, 0, 0, 0);
        cairo_paint(canvas->cr);
        frame->draw(canvas->context);
        std::filesystem::create_directories("renders");
        cairo_surface_write_to_png(canvas->surface, ("renders/" + name + ".png").c_str());
    }

    TemporaryFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", (folder.path + "/config").c_str()};
    RecordedNotices notices;
    gui_test::ManualClock clock;
    guikit_test::TempResources resources;
    std::string root;
    OTPresetStorage storage;
    OTFrame* frame = nullptr;
    gui_test::Canvas* canvas = nullptr;
    std::vector<CBitmap*> bitmaps;
};

}  // namespace browsertest

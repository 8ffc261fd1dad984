// The audio sample view's mouse entry points with the buttons a real press carries: the left
// button bit rides along with every modifier, so only the command and option bits may choose a
// loop edit, and a press on the horizontal scroll bar drags it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/views/OTAudioView.h"
#include "gui/GuiTestSupport.h"

using gui_test::ConfigFolder;
using gui_test::RecordingListener;

namespace {

class MousePlugin : public OTPluginBase {
public:
    MousePlugin() : OTPluginBase(nullptr, 1, 1, false) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

class AudioViewMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ::testing::TempDir() + "AudioViewMouse_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        config = std::make_unique<ConfigFolder>(folder);
        frame = new OTFrame(CRect(0, 0, 420, 140), nullptr, nullptr);
        frame->setPlugin(&plugin);
        // Blocks of 101 frames, +100 then -100: rising crossings at 202, 404, 606, 808.
        std::vector<short> frames(1000);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = (i / 101) % 2 == 0 ? 100 : -100;
        sample.load(frames.data(), nullptr, 1000, 44100.0f);
        OTFileChooser::setPanel([this](const OTFilePanelRequest&, std::string&) {
            ++panels;
            return false;
        });
    }
    void TearDown() override
    {
        OTFileChooser::setPanel({});
        frame->forget();
        config.reset();
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    std::unique_ptr<ConfigFolder> config;
    MousePlugin plugin;
    OTFrame* frame = nullptr;
    OTSampleData sample;
    int panels = 0;
};

}  // namespace

TEST_F(AudioViewMouse, OnlyTheCommandOrOptionBitChoosesALoopEdit)
{
    constexpr long kLeft = VSTGUI::kLButton;
    constexpr long kCommand = 32;
    constexpr long kOption = 64;
    struct Press {
        long buttons;
        int start, end, panels;
    };
    // 400 pixels over 1000 frames: x 200 is frame 500, whose next rising crossing is 606.
    const Press presses[] = {
        {kLeft, 0, 1000, 1},              // a plain click opens the panel and leaves the loop
        {kLeft | kOption, 0, 606, 0},     // the end moves to the crossing
        {kLeft | kCommand, 606, 1000, 0},  // the start moves to the crossing
    };
    for (const Press& p : presses) {
        sample.loopStart = 0;
        sample.loopEnd = 1000;
        panels = 0;
        OTAudioView view(CRect(0, 0, 400, 100), nullptr, 7, frame, true);
        view.setData(&sample);
        view.loopEdit = true;
        CPoint where(200, 50);
        view.onMouseDown(where, p.buttons);
        EXPECT_EQ(sample.loopStart, p.start) << p.buttons;
        EXPECT_EQ(sample.loopEnd, p.end) << p.buttons;
        EXPECT_EQ(panels, p.panels) << p.buttons;
    }
}

TEST_F(AudioViewMouse, APressOnTheHorizontalBarDragsItAFiveThousandthPerPixel)
{
    RecordingListener listener;
    OTAudioView view(CRect(0, 0, 420, 140), &listener, 7, frame, false);
    view.setData(&sample);
    const CRect bar = view.getScrollbarX()->getViewSize();
    ASSERT_EQ(bar, CRect(3, 130, 400, 140));

    CPoint press(100, 135);
    EXPECT_EQ(view.onMouseDown(press, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);
    CPoint moved(140, 135);
    view.onMouseMoved(moved, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(view.scrollX, 40 * 0.005f);
    EXPECT_TRUE(view.getRecalcPeaks());
    CPoint back(120, 135);
    view.onMouseMoved(back, VSTGUI::kLButton);
    EXPECT_FLOAT_EQ(view.scrollX, 20 * 0.005f);
    view.onMouseUp(back, VSTGUI::kLButton);

    // Released, the bar no longer follows the pointer.
    CPoint after(200, 135);
    view.onMouseMoved(after, 0);
    EXPECT_FLOAT_EQ(view.scrollX, 20 * 0.005f);
    EXPECT_EQ(panels, 0);
}

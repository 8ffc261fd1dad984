// The panel bridge's return buffer: a chosen path is copied back whole with its terminator when
// it fits the record's buffer, and otherwise is no choice, leaving every byte of the buffer and
// what lies after it as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OTLib/gui/NewMacFileSelector.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/VstFileSelect.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"

namespace {

TEST(FileSelectorBridge, APathIsCopiedBackOnlyWhenItFitsTheReturnBufferWithItsTerminator)
{
    VSTGUI::CScriptedFileSelector panel;
    VSTGUI::CNewFileSelector::setBackend(&panel);

    constexpr VstInt32 kBuffer = 16;
    struct Case {
        size_t length;  // of the chosen path, in bytes
        int answer;
    };
    const Case cases[] = {
        {kBuffer - 2, 1},
        {kBuffer - 1, 1},  // the terminator takes the last byte
        {kBuffer, 0},
        {kBuffer + 1, 0},
    };
    for (const Case& c : cases) {
        // The record's buffer lies at the start of a larger block whose bytes all start as '#'.
        std::vector<char> block(2 * kBuffer, '#');
        VstFileSelect request;
        std::memset(&request, 0, sizeof(request));
        request.command = VstFileSelect::kFileLoad;
        request.returnPath = block.data();
        request.sizeReturnPath = kBuffer;
        const std::string chosen = "/" + std::string(c.length - 1, 'p');
        panel.pushAnswer(chosen);

        NewMacFileSelector bridge(nullptr);
        EXPECT_EQ(bridge.run(&request, nullptr, nullptr), c.answer) << c.length;
        const std::string expected = c.answer ? chosen + '\0' + std::string(2 * kBuffer - c.length - 1, '#')
                                              : std::string(2 * kBuffer, '#');
        EXPECT_EQ(std::string(block.begin(), block.end()), expected) << c.length;
    }
    VSTGUI::CNewFileSelector::setBackend(nullptr);
}

// The type records a chooser hands the panel: the label cut to 127 characters and the extension
// to 7, the sizes of the record's fields less their terminators.
TEST(FileSelectorBridge, ATypesLabelAndExtensionReachThePanelCutToTheirFields)
{
    VSTGUI::CScriptedFileSelector panel;
    VSTGUI::CNewFileSelector::setBackend(&panel);
    OTFileChooser chooser(nullptr);
    chooser.addFileType(std::string(200, 'L'), "abcdefghij");
    chooser.addFileType("Short", "otm");
    panel.pushAnswer("/chosen/a.otm");
    std::string path;
    ASSERT_TRUE(chooser.load(path, "notset"));
    const auto& offered = panel.lastRequest().extensions;
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(std::string(offered[0].getDescription()), std::string(127, 'L'));
    EXPECT_EQ(std::string(offered[0].getExtension()), "abcdefg");
    EXPECT_EQ(std::string(offered[1].getDescription()), "Short");
    EXPECT_EQ(std::string(offered[1].getExtension()), "otm");
    VSTGUI::CNewFileSelector::setBackend(nullptr);
}

}  // namespace

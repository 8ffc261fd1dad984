// Message boxes: titles, formatting, dropped nested boxes, scripted answers and the
// default sink on stderr.

#include <gtest/gtest.h>

#include <string>

#include "OTLib/base/OTMessageBox.h"
#include "base/ChunkTestSupport.h"

namespace {

TEST(MessageBoxTest, FormatsAndTitlesWithTheApplicationName)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTMSGBOX("saving preset to %s failed", "/p/x.otp");
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].title, "Plexima");
    EXPECT_EQ(notices.requests[0].text, "saving preset to /p/x.otp failed");
    EXPECT_FALSE(notices.requests[0].withCancel);

    const std::string longText(9000, 'x');
    OTMSGBOX("%s", longText.c_str());
    ASSERT_EQ(notices.requests.size(), 2u);
    EXPECT_EQ(notices.requests[1].text.size(), 8191u);
}

TEST(MessageBoxTest, BoxAskedForWhileOneIsShownIsDropped)
{
    useApplicationIdentity();
    std::vector<std::string> shown;
    CFNotice::setSink([&](const CFNoticeRequest& request) {
        shown.push_back(request.text);
        if (shown.size() == 1)
            OTMSGBOX("nested");
        return CFNoticeAnswer::OK;
    });
    OTMSGBOX("outer");
    OTMSGBOX("after");
    CFNotice::setSink(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"outer", "after"}));
}

TEST(MessageBoxTest, AlertsReturnTheScriptedAnswer)
{
    useApplicationIdentity();
    {
        RecordedNotices cancel(CFNoticeAnswer::Cancel);
        EXPECT_FALSE(MBREAKABORT("really?"));
        EXPECT_FALSE(OTMSGBOXOKAY("delete %d presets?", 3));
        ASSERT_EQ(cancel.requests.size(), 2u);
        EXPECT_TRUE(cancel.requests[0].withCancel);
        EXPECT_EQ(cancel.requests[1].text, "delete 3 presets?");
    }
    RecordedNotices okay(CFNoticeAnswer::OK);
    EXPECT_TRUE(OTMSGBOXOKAY("fine"));
    EXPECT_TRUE(MBREAKABORT(nullptr));
    EXPECT_EQ(okay.requests.size(), 1u);
}

TEST(MessageBoxTest, DefaultSinkWritesToStderrAndAnswersOk)
{
    useApplicationIdentity();
    CFNotice::setSink(nullptr);
    ::testing::internal::CaptureStderr();
    MBREAKT("a note");
    const bool answer = MBREAKABORT("an alert");
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answer);
    EXPECT_NE(written.find("Plexima"), std::string::npos);
    EXPECT_NE(written.find("a note"), std::string::npos);
    EXPECT_NE(written.find("an alert"), std::string::npos);
}

} // namespace

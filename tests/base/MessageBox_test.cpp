// Message boxes: titles, formatting, dropped nested boxes, scripted answers and the
// default sink on stderr.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "OTLib/base/OTMessageBox.h"
#include "base/ChunkTestSupport.h"
#include "corefoundation/CFRunLoop.h"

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

TEST(NoticePostTest, EachPosterRaisesOneNoticeShownOnlyWhenDrained)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();

    OTNoticePost first, second;
    EXPECT_TRUE(first.post("unknown parameter called in OTBreverb"));
    EXPECT_FALSE(first.post("a second notice of the same poster"));
    EXPECT_TRUE(first.hasPosted());
    EXPECT_FALSE(second.post(nullptr));
    EXPECT_FALSE(second.hasPosted());
    EXPECT_TRUE(second.post(std::string(400, 'y').c_str()));
    EXPECT_TRUE(notices.requests.empty()); // nothing is shown on the posting thread

    EXPECT_EQ(OTDrainNoticePosts(), 2);
    ASSERT_EQ(notices.requests.size(), 2u);
    EXPECT_EQ(notices.requests[0].title, "Plexima");
    EXPECT_EQ(notices.requests[0].text, "unknown parameter called in OTBreverb");
    EXPECT_EQ(notices.requests[1].text, std::string(OTNoticePost::kTextCapacity, 'y'));
    EXPECT_EQ(OTDrainNoticePosts(), 0);
}

TEST(NoticePostTest, FullQueueRefusesInsteadOfWaitingAndRecovers)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    std::vector<OTNoticePost> posters(200);
    int accepted = 0;
    for (OTNoticePost& poster : posters)
        accepted += poster.post("x") ? 1 : 0;
    EXPECT_GE(accepted, 32);
    EXPECT_LT(accepted, 200);
    EXPECT_EQ(OTDrainNoticePosts(), accepted);
    OTNoticePost late;
    EXPECT_TRUE(late.post("after the drain"));
    EXPECT_EQ(OTDrainNoticePosts(), 1);
}

TEST(NoticePostTest, PostsFromManyThreadsAreEachShownOnce)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();
    std::vector<OTNoticePost> posters(40);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&posters, t] {
            for (int i = t * 10; i < t * 10 + 10; ++i)
                posters[i].post(std::to_string(i).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(OTDrainNoticePosts(), 40);
    std::vector<bool> seen(40, false);
    for (const CFNoticeRequest& request : notices.requests)
        seen[std::stoi(request.text)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);
}

TEST(NoticePostTest, DrainerShowsPostsFromItsRunLoop)
{
    useApplicationIdentity();
    FakeRunLoopClock clock;
    CFRunLoopSetClock(&clock);
    RecordedNotices notices;
    OTDrainNoticePosts();
    notices.requests.clear();
    const int timersBefore = CFRunLoopTimerCount(CFRunLoopGetCurrent());
    {
        OTNoticePostDrainer drainer;
        EXPECT_EQ(CFRunLoopTimerCount(CFRunLoopGetCurrent()), timersBefore + 1);
        OTNoticePost poster;
        std::thread audio([&poster] { poster.post("posted by the audio thread"); });
        audio.join();
        EXPECT_TRUE(notices.requests.empty());
        clock.advance(OTNoticePostDrainer::kInterval);
        CFRunLoopFireDueTimers(CFRunLoopGetCurrent());
        ASSERT_EQ(notices.requests.size(), 1u);
        EXPECT_EQ(notices.requests[0].text, "posted by the audio thread");
    }
    EXPECT_EQ(CFRunLoopTimerCount(CFRunLoopGetCurrent()), timersBefore);
    CFRunLoopSetClock(nullptr);
}

} // namespace

#pragma once
// Message boxes of the library: system notices titled with the application name, the way
// every part of the program reports to the user. The audio thread never calls these; it posts
// through OTNoticePost.

#include <atomic>

// Formats a printf-style text (at most 8191 characters) and shows it with MBREAKT. A call
// made while an earlier one has not returned, from any thread, is dropped.
void OTMSGBOX(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the text as a note-level notice with the single button "OK".
void MBREAKT(const char* text);

// Shows the text as an alert with "OK" (default) and "Cancel"; true when "OK" was chosen,
// and true when there is nothing to show.
bool MBREAKABORT(const char* text);

// Formats a printf-style text (at most 8191 characters) and returns MBREAKABORT's answer.
bool OTMSGBOXOKAY(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Notices raised on the audio thread ----
// The audio thread may not show a box, so it posts the text instead; the thread that owns the
// user interface shows the posted texts later, through MBREAKT, when it drains them (the
// drainer's run-loop timer, or a test calling OTDrainNoticePosts).

// The right of one object (an engine instance) to raise one notice from the audio thread. The
// text is copied into a queue built at load time, so posting never waits, locks or allocates.
class OTNoticePost
{
public:
    // Longest text a notice keeps, in characters; longer texts are cut.
    static constexpr int kTextCapacity = 255;

    // Queues the text; at most once in the object's life. False when this object has posted
    // already, the text is null, or the queue is full (the notice is then lost, never waited for).
    bool post(const char* text);
    // True once post succeeded.
    bool hasPosted() const { return posted_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> posted_{false};
};

// Shows every queued notice with MBREAKT, oldest first, and answers how many were shown. Call it
// only on the thread that owns the user interface.
int OTDrainNoticePosts();
// True while posted notices wait to be shown. Reads two counters only, so the audio thread may
// ask.
bool OTNoticePostsWaiting();

// Drains the queued notices from a repeating timer on the run loop of the thread that creates it,
// for as long as it lives. Create and destroy it on that thread.
class OTNoticePostDrainer
{
public:
    // Interval between two drains, in seconds.
    static constexpr double kInterval = 0.1;

    OTNoticePostDrainer();
    ~OTNoticePostDrainer();
    OTNoticePostDrainer(const OTNoticePostDrainer&) = delete;
    OTNoticePostDrainer& operator=(const OTNoticePostDrainer&) = delete;

private:
    struct __CFRunLoopTimer* timer_ = nullptr;
};

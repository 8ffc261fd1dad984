/*
 * Shows notices and alerts under the application name, and carries texts from the audio thread to
 * the user-interface thread. OTMSGBOX formats into a stack buffer and shows its box at once.
 * OTNoticePost::post instead pushes the text into one process-wide ring, which OTDrainNoticePosts
 * empties through MBREAKT, called by the drainer's timer on the run loop of the thread that
 * created it.
 */
#include "OTLib/base/OTMessageBox.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTLib.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFRunLoop.h"

namespace {

constexpr int kMessageCapacity = 8192; // 8191 characters and the terminator

// Set while an OTMSGBOX call is showing its box, so that no box opens inside another.
std::atomic<bool> s_messageBoxInProgress{false};

} // namespace

void OTMSGBOX(const char* format, ...)
{
    if (!format)
        return;
    // exchange returns the earlier value, so of two simultaneous callers one sees false and goes
    // on, while the other's text is dropped.
    if (s_messageBoxInProgress.exchange(true))
        return;
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    MBREAKT(text);
    s_messageBoxInProgress.store(false);
}

void MBREAKT(const char* text)
{
    if (!text)
        return;
    CFNotice::displayNotice(OTLIB::getApplicationName(), text);
}

bool MBREAKABORT(const char* text)
{
    if (!text)
        return true;
    return CFNotice::displayAlert(OTLIB::getApplicationName(), text) == CFNoticeAnswer::OK;
}

bool OTMSGBOXOKAY(const char* format, ...)
{
    if (!format)
        return true;
    // The in-progress flag is not consulted here, so a question is not dropped while an OTMSGBOX
    // notice is open.
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return MBREAKABORT(text);
}

namespace {

// A bounded multi-producer, multi-consumer queue of fixed cells: each cell carries a sequence
// number that says whose turn it is, so a producer claims a cell with one compare-and-swap and
// never waits for a consumer (a full queue refuses the text instead).
class NoticeQueue
{
public:
    // The masks below rely on the power of two, which also keeps the cell order intact when the
    // 32-bit positions wrap.
    static constexpr uint32_t kCells = 64; // a power of two

    NoticeQueue()
    {
        // Sequence i marks cell i as free for the push at position i. A push leaves position + 1,
        // ready to pop, and a pop leaves position + 64, free for the next lap: cell 3 goes 3, 4,
        // 67.
        for (uint32_t i = 0; i < kCells; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(const char* text)
    {
        uint32_t position = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & (kCells - 1)];
            const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
            // The signed difference stays right across a counter wrap. Zero means the cell is free
            // for this position, and positive means another producer has already taken it.
            // Negative means the last lap's text is still there: at position 64 with cell 0
            // unread, 1 - 64 = -63.
            const int32_t lead = static_cast<int32_t>(sequence - position);
            if (lead == 0) {
                // A failed exchange loads the current tail into position, so the loop simply
                // retries with it.
                if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    std::strncpy(cell.text, text, OTNoticePost::kTextCapacity);
                    cell.text[OTNoticePost::kTextCapacity] = 0;
                    // The release store publishes the text: a pop that reads this sequence with
                    // acquire also sees the finished copy.
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false; // full
            } else {
                position = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    bool empty() const
    {
        // The tail moves before the text is written, so the queue can count as non-empty while pop
        // still finds nothing ready.
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

    bool pop(char* text)
    {
        uint32_t position = head_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & (kCells - 1)];
            const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
            const int32_t lead = static_cast<int32_t>(sequence - (position + 1));
            if (lead == 0) {
                if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    std::memcpy(text, cell.text, sizeof(cell.text));
                    cell.sequence.store(position + kCells, std::memory_order_release);
                    return true;
                }
            } else if (lead < 0) {
                return false; // empty
            } else {
                position = head_.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Cell
    {
        std::atomic<uint32_t> sequence{0};
        char text[OTNoticePost::kTextCapacity + 1] = {};
    };
    Cell cells_[kCells];
    // Separate 64-byte alignment keeps producers moving the tail from contending with consumers
    // moving the head over one cache line.
    alignas(64) std::atomic<uint32_t> tail_{0};
    alignas(64) std::atomic<uint32_t> head_{0};
};

NoticeQueue& noticeQueue()
{
    static NoticeQueue queue;
    return queue;
}

// Built at load time, so the first post from the audio thread finds the queue in place.
[[maybe_unused]] const NoticeQueue& s_noticeQueueAtLoad = noticeQueue();

void drainFromTimer(CFRunLoopTimerRef, void*)
{
    OTDrainNoticePosts();
}

} // namespace

bool OTNoticePost::post(const char* text)
{
    // The plain load turns away repeated posts cheaply; the exchange below settles a race between
    // two first posts.
    if (!text || posted_.load(std::memory_order_relaxed))
        return false;
    if (posted_.exchange(true, std::memory_order_acq_rel))
        return false;
    return noticeQueue().push(text);
}

int OTDrainNoticePosts()
{
    int shown = 0;
    char text[OTNoticePost::kTextCapacity + 1];
    while (noticeQueue().pop(text)) {
        MBREAKT(text);
        ++shown;
    }
    return shown;
}

bool OTNoticePostsWaiting()
{
    return !noticeQueue().empty();
}

OTNoticePostDrainer::OTNoticePostDrainer()
{
    CFRunLoopTimerContext context = {0, nullptr, nullptr, nullptr, nullptr};
    timer_ = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + kInterval, kInterval, 0, 0,
                                  drainFromTimer, &context);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer_, kCFRunLoopCommonModes);
}

OTNoticePostDrainer::~OTNoticePostDrainer()
{
    if (!timer_)
        return;
    // Invalidating takes the timer off its run loop and stops further calls; the release then
    // gives up the reference obtained from the create call.
    CFRunLoopTimerInvalidate(timer_);
    CFRelease(timer_);
}

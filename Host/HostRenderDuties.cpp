#include "HostRenderDuties.h"

#include <algorithm>

#include "UniClient/OTUniClient.h"

namespace host {

namespace {

constexpr uint64_t kMarksPerSecond = 40;  // the duty timer's 25 ms

}  // namespace

RenderDuties::RenderDuties() : previousClock(CFRunLoopGetClock())
{
    CFRunLoopSetClock(&clock);
    start = clock.now();
}

RenderDuties::~RenderDuties()
{
    CFRunLoopSetClock(previousClock);
}

void RenderDuties::bind(OTUniClient* owner, int sampleRate)
{
    plugin = owner;
    rate = static_cast<uint64_t>(std::max(sampleRate, 1));
    loop = CFRunLoopGetCurrent();
}

bool RenderDuties::turnDue(size_t position)
{
    // Mark k lies at k / 40 s, reached once position / rate >= k / 40.
    const uint64_t scaled = static_cast<uint64_t>(position) * kMarksPerSecond;
    if (scaled < nextMark * rate)
        return false;
    nextMark = scaled / rate + 1;
    if (!plugin || !plugin->hasDeferredDuties())
        return false;
    turnPosition = position;
    return true;
}

bool RenderDuties::lastTurnDue(size_t position)
{
    if (!plugin || !plugin->hasDeferredDuties())
        return false;
    turnPosition = position;
    return true;
}

void RenderDuties::takeTurn()
{
    // The timer's period is 25 ms in single precision, a hair longer than the marks' 25 ms; after
    // a minute of audio its ticks would fall behind the marks, so the clock never stops short of
    // the tick that is due.
    const CFAbsoluteTime rendered = start + static_cast<double>(turnPosition) / static_cast<double>(rate);
    clock.advanceTo(std::max(rendered, CFRunLoopGetNextTimerFireDate(loop, kCFRunLoopCommonModes)));
    CFRunLoopFireDueTimers(loop);
}

}  // namespace host

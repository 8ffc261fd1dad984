// Colour arithmetic and the colour table, tiled bitmaps, the GUI timer on the run loop, and the
// kit additions the widget library relies on.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTColorFunctions.h"
#include "OTLib/gui/OTColours.h"
#include "OTLib/gui/OTGuiTimer.h"
#include "vstgui/CBitmap.h"
#include "vstgui/URLOpener.h"

using gui_test::Canvas;
using gui_test::ManualClock;
using VSTGUI::MakeCColor;

namespace {

TEST(ColourFunctions, TheCasesOfTheTable)
{
    // The round trip covers both ends of the int range and values with the top bit set, so neither
    // direction may lose the sign or the highest byte.
    for (int v : {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX, 0x00FF00FF})
        EXPECT_EQ(colToInt(intToCol(v)), v);
    // Each channel keeps its low 8 bits: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(intToCol(300, -1, 0, 255), MakeCColor(44, 255, 0, 255));
    // The lowest byte is red and the highest is alpha.
    EXPECT_EQ(intToCol(0x04030201), MakeCColor(1, 2, 3, 4));
    EXPECT_EQ(charToCol(1, 2, 3, 4), MakeCColor(1, 2, 3, 4));

    CColor black = MakeCColor(0, 0, 0, 0), white = MakeCColor(255, 255, 255, 255);
    // 255 * 0.5 = 127.5 is cut to 127, and alpha is mixed like the other channels.
    EXPECT_EQ(mixColors(black, white, 0.5f), MakeCColor(127, 127, 127, 127));
    EXPECT_EQ(mixColors(black, white, 0.0f), black);
    EXPECT_EQ(mixColors(black, white, 1.0f), white);
    // 255 plus -127.5 cut to -127 gives 128, so swapping the colours does not give the 127 from
    // above.
    EXPECT_EQ(mixColors(white, black, 0.5f), MakeCColor(128, 128, 128, 128));  // the signed difference truncates up

    CColor out;
    // The weight belongs to the first colour here, the reverse of mixColors: 1 gives the first
    // colour and 0 the second.
    calcCol(1.0f, MakeCColor(10, 20, 30, 40), MakeCColor(110, 120, 130, 140), out);
    EXPECT_EQ(out, MakeCColor(10, 20, 30, 40));
    calcCol(0.0f, MakeCColor(10, 20, 30, 40), MakeCColor(110, 120, 130, 140), out);
    EXPECT_EQ(out, MakeCColor(110, 120, 130, 140));
    // A quarter of the first plus three quarters of the second, fractions cut: red 191.25 to 191,
    // green 25, blue 63.75 to 63.
    calcCol(0.25f, OTFloatArray3{0.0f, 100.0f, 255.0f}, OTFloatArray3{255.0f, 0.0f, 0.0f}, out);
    EXPECT_EQ(out, MakeCColor(191, 25, 63, 254));

    CColor c = MakeCColor(100, 200, 50, 9);
    EXPECT_EQ(multCol(c, 1.5f), MakeCColor(150, 44, 75, 9));  // 300 cut to 8 bits
    EXPECT_EQ(c, MakeCColor(100, 200, 50, 9));
    // 100 * 1e30 is far outside the int range, where a direct float to integer conversion is
    // undefined in C++.
    multCol(c, 1e30f);  // absurd factors stay defined
    CColor d = MakeCColor(250, 0, 128, 7);
    colorAdd(d, 10);
    // 250 + 10 = 260 wraps to 4, and alpha stays at 7.
    EXPECT_EQ(d, MakeCColor(4, 10, 138, 7));
}

TEST(ColourTable, EntriesAsStoredAndReplaceable)
{
    // Red, green, blue and alpha, a byte each.
    const uint32_t stored[kOTColourCount] = {0x96969632, 0xC8C8C800, 0x10101010, 0x32323232, 0xC8C8C800, 0xF0F5FA00,
                                             0x64646400, 0xC8D2FA00, 0x828CAA00, 0x646E8C00, 0x3C3C3C00, 0xBEBEBE00,
                                             0x00C80000, 0xFAFA0A00, 0xC8D2FA00, 0x00000000};
    for (int i = 0; i < kOTColourCount; ++i) {
        const CColor c = *OTLIB::getOTColor(static_cast<OTColours>(i));
        // The casts come before the shifts because a byte of 128 or more, moved up 24 bits as an
        // int, would run into the sign bit.
        EXPECT_EQ((uint32_t(c.red) << 24) | (uint32_t(c.green) << 16) | (uint32_t(c.blue) << 8) | c.alpha, stored[i])
            << "entry " << i;
    }
    // Compares addresses: the fallback is the table's own entry.
    EXPECT_EQ(OTLIB::getOTColor(static_cast<OTColours>(99)), &OTCol[0]);  // out of the table: entry 0
    // The table is global, so the entry is put back below to keep later tests independent of this
    // one.
    const CColor saved = OTCol[kOTColour15];
    OTLIB::setOTColor(kOTColour15, 1, 2, 3);
    EXPECT_EQ(OTCol[kOTColour15], MakeCColor(1, 2, 3, 0));
    OTLIB::setOTColor(kOTColour15, saved);
    OTLIB::setOTColor(static_cast<OTColours>(-1), MakeCColor(9, 9, 9, 9));  // ignored
}

TEST(TiledBitmaps, ContinuesAndLeftMiddleRight)
{
    guikit_test::TempResources res;
    res.writePng("ten.png", 10, 4, [](int, int) { return 0xFF0000FFu; });
    res.writePng("three.png", 3, 4, [](int, int) { return 0x00FF00FFu; });
    auto* ten = new CBitmap(VSTGUI::CResourceDescription("ten.png"));
    auto* three = new CBitmap(VSTGUI::CResourceDescription("three.png"));
    OTFrame frame(CRect(0, 0, 100, 20), nullptr, nullptr);
    VSTGUI::CDrawLog log;
    frame.setDrawLog(&log);
    Canvas canvas(&frame, 100, 20);
    // Tiles 10 wide over 25 leave 5 for the last one, which is cut and not squeezed.
    drawContinues(canvas.context, ten, CRect(0, 0, 25, 4));
    auto d = log.bitmapDraws("ten.png");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].rect, CRect(0, 0, 10, 4));
    EXPECT_EQ(d[1].rect, CRect(10, 0, 20, 4));
    EXPECT_EQ(d[2].rect, CRect(20, 0, 25, 4));
    log.clear();
    // The ends take 0 to 3 and 27 to 30. The 24 between them holds tiles at 3, 13 and 23, the last
    // cut to 4 wide.
    drawLeftMiddleRight(canvas.context, three, ten, three, CRect(0, 10, 30, 14));
    d = log.bitmapDraws("ten.png");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].rect, CRect(3, 10, 13, 14));
    EXPECT_EQ(d[2].rect, CRect(23, 10, 27, 14));
    // Both ends use the same picture, so the last draw logged for it is the right end.
    EXPECT_EQ(log.bitmapDraws("three.png").back().rect, CRect(27, 10, 30, 14));
    log.clear();
    drawLeftMiddleRight(canvas.context, ten, ten, ten, CRect(0, 0, 20, 4));  // ends meet: no middle
    EXPECT_EQ(log.bitmapDraws("ten.png").size(), 2u);
    ten->forget();
    three->forget();
}

class Counter : public OTTimerReceiver {
public:
    bool onTimer() override
    {
        // Counted before the throw, so a failing tick still shows in the count.
        ++ticks;
        if (throws)
            throw std::runtime_error("receiver failure");
        return true;
    }
    int ticks = 0;
    bool throws = false;
};

TEST(GuiTimer, StartStopAndIntervals)
{
    // Time moves only by advanceMs and ticks come only from the explicit firing below, so the
    // counts do not depend on real time.
    ManualClock clock;
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    Counter counter;
    // Counts are compared with this start value, as the thread's run loop may already hold other
    // timers.
    const int before = CFRunLoopTimerCount(loop);
    {
        OTGuiTimer timer(&counter, 25);
        EXPECT_FALSE(timer.isRunning());
        EXPECT_FALSE(timer.stop());
        EXPECT_TRUE(timer.start());
        EXPECT_TRUE(timer.start());  // keeps the running one
        EXPECT_EQ(CFRunLoopTimerCount(loop), before + 1);
        for (int i = 0; i < 4; ++i) {
            clock.advanceMs(25);
            CFRunLoopFireDueTimers(loop);
        }
        EXPECT_EQ(counter.ticks, 4);

        counter.throws = true;  // a failing receiver does not stop the ticks
        clock.advanceMs(25);
        CFRunLoopFireDueTimers(loop);
        // The second tick is the telling one: it comes only if the timer outlived the first
        // exception.
        clock.advanceMs(25);
        CFRunLoopFireDueTimers(loop);
        EXPECT_EQ(counter.ticks, 6);
        counter.throws = false;

        // False because the period is already 25.
        EXPECT_FALSE(timer.setFireTime(25));
        EXPECT_TRUE(timer.setFireTime(100));  // restarts: the next tick one full period later
        // 50 ms would be enough for a tick at the old period of 25, so an unchanged count shows
        // that the new one is in force.
        clock.advanceMs(50);
        CFRunLoopFireDueTimers(loop);
        EXPECT_EQ(counter.ticks, 6);
        clock.advanceMs(50);
        CFRunLoopFireDueTimers(loop);
        EXPECT_EQ(counter.ticks, 7);

        EXPECT_TRUE(timer.stop());
        EXPECT_FALSE(timer.isRunning());
        EXPECT_TRUE(timer.setFireTime(40));  // stopped: true, and it stays stopped
        EXPECT_FALSE(timer.isRunning());

        timer.setReceiverAndTime(nullptr, 10);  // a null receiver ticks without effect
        EXPECT_TRUE(timer.start());
        clock.advanceMs(10);
        CFRunLoopFireDueTimers(loop);
        EXPECT_EQ(counter.ticks, 7);
    }
    // The timer was still running when its block ended, so only its destructor can have taken it
    // off the loop.
    EXPECT_EQ(CFRunLoopTimerCount(loop), before);  // destruction removed it
}

TEST(KitAdditions, RawPixelsAndInertServices)
{
    guikit_test::TempResources res;
    res.writePng("red.png", 2, 1, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0x00000000u; });
    auto* red = new CBitmap(VSTGUI::CResourceDescription("red.png"));
    // Two pixels of four bytes each, filled with 9 so that a byte left unwritten cannot pass for a
    // 0 or a 255.
    unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(red->CopyRawData(bytes));
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[7], 0);
    red->forget();
    CBitmap empty;
    EXPECT_FALSE(empty.CopyRawData(bytes));

    OTFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    // Empties the damage gathered so far, so the check below sees only what the calls in between
    // cause.
    frame.takeDamage();
    frame.openManual("Manual");
    unsigned char data[4] = {1, 2, 3, 4};
    frame.accessSecurityScopedResource(data, 4, true);
    EXPECT_EQ(data[0], 1);
    EXPECT_TRUE(frame.takeDamage().empty());
    EXPECT_EQ(frame.getSystemInfo(), nullptr);

    // A web link goes to the system's opener whole, as given.
    std::vector<std::string> opened;
    // Stands in for the system's opener, so no browser starts. It holds a reference to the local
    // vector and is therefore taken out again before the test ends.
    URLOpener::setLauncher([&opened](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    frame.openWeblink("https://example.org/manual?page=2");
    URLOpener::setLauncher({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/manual?page=2"});
}

}  // namespace

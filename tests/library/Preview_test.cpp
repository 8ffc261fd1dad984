// The preview player: the fit to whole 2-second units, straight playback in host blocks,
// time-stretched playback that keeps the pitch and crossfades each grain into the frames the next
// one plays, the remembered synced setting, and the audio-thread rule (no allocation while
// rendering).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OTLib/audiofile/OTPreview.h"
#include "OTLib/base/OTRegistry.h"
#include "library/SampleTestSupport.h"
#include "support/AllocationGuard.h"

using namespace sampletest;

namespace {

class PreviewTest : public audiotest::TempFolderTest {
protected:
    void SetUp() override
    {
        audiotest::TempFolderTest::SetUp();
        useApplicationIdentity();
        config = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", folder.c_str());
    }
    void TearDown() override
    {
        config.reset();
        audiotest::TempFolderTest::TearDown();
    }
    std::unique_ptr<ScopedEnvironment> config;
};

TEST_F(PreviewTest, FitsWholeUnitsOfTwoSeconds)
{
    OTPreview p;
    struct Case {
        int frames;
        int fitted;
        float speed;
        float from = 0.75f;
    } cases[] = {{88200, 88200, 0.75f}, {300000, 176400, 0.25f * 300000.0f / 176400.0f + 0.5f},
                 {20000, 44100, 0.25f * 20000.0f / 44100.0f + 0.5f}, {400000, 264600, 0.25f * 400000 / 264600.0f + 0.5f},
                 // Below half speed the divisor is (0.5 - 0.25) x 4 = 1: 300000 / 88200 = 3.4 units, 3 taken.
                 {300000, 264600, 0.25f * 300000.0f / 264600.0f + 0.5f, 0.25f},
                 // (0.5 - 0.4) x 4 = 0.4: 750000 / 88200 = 8.5 units, 9 taken.
                 {300000, 793800, 0.25f * 300000.0f / 793800.0f + 0.5f, 0.4f},
                 // 324135 / 1.5 / 88200 = 2.45 units: the fraction stays below the rounding
                 // point, so 2 units, not 3.
                 {324135, 176400, 0.25f * 324135.0f / 176400.0f + 0.5f}};
    for (const Case& c : cases) {
        p.frames = c.frames;
        p.speed = c.from;
        EXPECT_EQ(p.calcspeed(), c.fitted) << c.frames;
        EXPECT_NEAR(p.speed, c.speed, 1e-6f) << c.frames;
        EXPECT_NEAR(p.stretch, 2.0f * p.speed + 0.0002f, 1e-5f) << c.frames;
    }
    p.frames = 88200;
    p.speed = 0.75f;
    p.calcspeed();
    EXPECT_FLOAT_EQ(p.stretch, 1.5002f);
    p.frames = 300000;
    p.speed = 0.75f;
    p.calcspeed();
    EXPECT_NEAR(p.speed, 0.925f, 0.001f);
    p.setspeed(0.5f);
    EXPECT_FLOAT_EQ(p.stretch, 1.0002f);
    p.frames = 0;
}

TEST_F(PreviewTest, StraightPlaybackEndsExactlyAtTheLastFrame)
{
    std::vector<short> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[size_t(i)] = short(100 * i - 5000);
    std::string file = path("ramp.wav");
    ASSERT_TRUE(writeWav16(file, 1, ramp));

    OTPreview p;
    p.synced = false;
    ASSERT_TRUE(p.play(file.data()));
    EXPECT_TRUE(p.playing);
    EXPECT_EQ(p.frames, 100);
    float l[64], r[64];
    {
        alloc_guard::Scope guard;
        alloc_guard::reset();
        p.process(l, r, 64);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(l[i], float(ramp[size_t(i)]) / 32768.0f) << i;
            ASSERT_EQ(r[i], l[i]) << i;
        }
        std::fill(l, l + 64, 9.0f);
        p.process(l, r, 64);
        EXPECT_EQ(alloc_guard::count(), 0u);
    }
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(l[i], float(ramp[size_t(64 + i)]) / 32768.0f) << i;
    for (int i = 36; i < 64; ++i)
        EXPECT_EQ(l[i], 9.0f) << i;
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.frames, 0);
    p.process(l, r, 64);  // idle: nothing is touched
    EXPECT_EQ(l[40], 9.0f);

    // A second play replaces the file and starts from the top.
    ASSERT_TRUE(writeWav16(path("two.wav"), 2, {7, -7, 8, -8}));
    std::string second = path("two.wav");
    ASSERT_TRUE(p.play(file.data()));
    p.process(l, r, 10);
    ASSERT_TRUE(p.play(second.data()));
    EXPECT_EQ(p.readPosition, 0.0f);
    p.process(l, r, 2);
    EXPECT_EQ(l[0], 7.0f / 32768.0f);
    EXPECT_EQ(r[1], -8.0f / 32768.0f);
    p.stop();
    EXPECT_EQ(p.bufferLeft, nullptr);
    EXPECT_FALSE(p.playing);

    std::string missing = path("missing.wav");
    EXPECT_FALSE(p.play(missing.data()));
    audiotest::writeBytes(path("junk.wav"), audiotest::Bytes(100, 3));
    std::string junk = path("junk.wav");
    EXPECT_FALSE(p.play(junk.data()));
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.frames, 0);
}

// Lag of the strongest normalised autocorrelation between minLag and maxLag.
int strongestLag(const std::vector<float>& x, int minLag, int maxLag)
{
    int best = minLag;
    double bestValue = -2.0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0.0, a = 0.0, b = 0.0;
        for (size_t i = 0; i + size_t(lag) < x.size(); ++i) {
            sum += double(x[i]) * x[i + size_t(lag)];
            a += double(x[i]) * x[i];
            b += double(x[i + size_t(lag)]) * x[i + size_t(lag)];
        }
        const double value = sum / std::sqrt(a * b + 1e-30);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

TEST_F(PreviewTest, SyncedPlaybackKeepsThePitchAndFollowsTheTempo)
{
    // 1.5 s of 441 Hz (period 100 frames) fits half a unit: one second, 1.7502 times faster.
    const int frames = 66150;
    std::string file = path("sine.wav");
    ASSERT_TRUE(writeWav16(file, 1, sine16(frames, 441.0, 16000.0)));
    ASSERT_TRUE(setkeyvalue("synced preview", 1));
    OTPreview p;
    ASSERT_TRUE(p.synced);
    ASSERT_TRUE(p.play(file.data()));
    EXPECT_FLOAT_EQ(p.speed, 0.875f);
    EXPECT_FLOAT_EQ(p.stretch, 1.7502f);

    std::vector<float> out;
    float l[64], r[64];
    alloc_guard::reset();
    for (int block = 0; p.playing && block < 2000; ++block) {
        std::fill(l, l + 64, 1.0f);  // synced playback adds to what is there
        std::fill(r, r + 64, 1.0f);
        {
            alloc_guard::Scope guard;
            p.process(l, r, 64);
        }
        for (int i = 0; i < 64; ++i) {
            if (p.playing || l[i] != 1.0f)
                out.push_back(l[i] - 1.0f);
            ASSERT_FALSE(std::isnan(l[i]));
        }
    }
    EXPECT_EQ(alloc_guard::count(), 0u);
    EXPECT_FALSE(p.playing);
    const double expected = frames / 1.7502;
    EXPECT_NEAR(double(out.size()), expected, 2662.0);
    EXPECT_EQ(strongestLag(out, 80, 125), 100);
    double peak = 0.0;
    for (float v : out)
        peak = std::max(peak, double(std::fabs(v)));
    EXPECT_NEAR(peak, 16000.0 / 32768.0, 0.05);
}

TEST_F(PreviewTest, EachGrainCrossfadesIntoWhereTheNextOnePlays)
{
    // A ramp whose value is its frame position (one step of 16 bits per frame): the output tells
    // which frames were heard. 32768 frames fit half a unit: grains of 2662 frames advance by
    // about 3651.
    const int frames = 32768;
    std::vector<short> ramp(frames);
    for (int i = 0; i < frames; ++i)
        ramp[size_t(i)] = short(i - 16384);
    std::string file = path("ramp.wav");
    ASSERT_TRUE(writeWav16(file, 1, ramp));
    OTPreview p;
    p.synced = true;
    ASSERT_TRUE(p.play(file.data()));
    ASSERT_GT(p.stretch, 1.3f);

    std::vector<double> heard;  // positions
    float l[64], r[64];
    for (int block = 0; p.playing && block < 1000; ++block) {
        std::fill(l, l + 64, 10.0f);  // added to; frames after the end keep it
        std::fill(r, r + 64, 10.0f);
        p.process(l, r, 64);
        for (int i = 0; i < 64; ++i)
            if (l[i] != 10.0f)
                heard.push_back((double(l[i]) - 10.0) * 32768.0 + 16384.0);
    }
    ASSERT_FALSE(p.playing);
    ASSERT_GT(heard.size(), 20000u);

    // The first playback starts with no frames left in its grain: one frame, then the first
    // grain begins a grain's advance further on.
    EXPECT_EQ(heard[0], 0.0);
    EXPECT_NEAR(heard[1], 2662.0 * p.stretch, 1.0);
    // Half a unit (44100 frames) for 32768: the advance factor is 0.5 x 32768 / 44100 + 1.0002,
    // and each grain of 2662 frames starts R = 2662 x that further on.
    const float stretch = 0.5f * (32768.0f / 44100.0f) + 1.0002f;
    ASSERT_FLOAT_EQ(p.stretch, stretch);
    const float advance = 2662.0f * stretch;
    // Frame i of the first grain reads frame i - 1 + R; the last 2000 frames before the next
    // grain fade toward where it plays: with rem frames left, w = (2000 - rem) / 2000 and the
    // partner frame is R + (R - rem).
    struct Fade {
        int at;
        int rem;
    } fades[] = {{663, 2000}, {664, 1999}, {1662, 1001}, {2662, 1}};
    for (const Fade& f : fades) {
        const double a = std::trunc(double(float(f.at - 1) + advance));
        const double b = std::trunc(double((advance - float(f.rem)) + advance));
        const double w = f.rem < 2000 ? (2000.0 - f.rem) / 2000.0 : 0.0;
        EXPECT_NEAR(heard[size_t(f.at)], (1.0 - w) * a + w * b, 0.05) << f.at;
    }
    // The second grain starts two advances in.
    EXPECT_NEAR(heard[2663], std::trunc(double(advance + advance)), 0.05);
    // Within a grain the frames follow one another; through each crossfade the output glides
    // into the next grain's frames without a jump, up to the last grain, whose partner lies past
    // the end of the file.
    const size_t lastGrain = heard.size() - 2662;
    int crossfades = 0;
    for (size_t i = 2; i < lastGrain; ++i) {
        const double step = heard[i] - heard[i - 1];
        ASSERT_GT(step, 0.5) << i;
        ASSERT_LT(step, 2.0) << i;
        crossfades += step > 1.01;
    }
    EXPECT_GT(crossfades, 7 * 1500);
    // The last grain fades toward its partner wrapped to the start of the file.
    EXPECT_GT(heard[lastGrain + 100], 20000.0);
    EXPECT_LT(heard.back(), 1000.0);
}

TEST_F(PreviewTest, TheSyncedChoiceIsRemembered)
{
    {
        OTPreview p;
        EXPECT_FALSE(p.synced);
        p.synced = true;
    }
    EXPECT_EQ(getkeyvalue("synced preview"), 1);
    {
        OTPreview p;
        EXPECT_TRUE(p.synced);
        p.synced = false;
    }
    EXPECT_EQ(getkeyvalue("synced preview"), 0);
    ASSERT_TRUE(setkeyvalue("synced preview", 2));
    OTPreview p;
    EXPECT_FALSE(p.synced);
}

// Both channels are treated alike: the right passes through the same grains and the same
// crossfades as the left.
TEST_F(PreviewTest, StretchedStereoKeepsTheRightChannelTheLeftOnesMirror)
{
    // Left a rising ramp, right the same ramp upside down: every frame heard on the left, grain
    // or crossfade, is heard mirrored on the right.
    const int frames = 32768;
    std::vector<short> stereo(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        stereo[2 * size_t(i)] = short(i / 2 - 8192);
        stereo[2 * size_t(i) + 1] = short(8192 - i / 2);
    }
    const std::string file = path("mirror.wav");
    ASSERT_TRUE(writeWav16(file, 2, stereo));
    OTPreview p;
    p.synced = true;
    ASSERT_TRUE(p.play(const_cast<char*>(file.c_str())));
    ASSERT_GT(p.stretch, 1.3f);

    size_t heard = 0, crossfaded = 0;
    float l[64], r[64];
    for (int block = 0; p.playing && block < 1000; ++block) {
        std::fill(l, l + 64, 0.0f);
        std::fill(r, r + 64, 0.0f);
        p.process(l, r, 64);
        for (int i = 0; i < 64; ++i) {
            if (l[i] == 0.0f && r[i] == 0.0f)
                continue;
            ++heard;
            // A crossfaded frame lies between two frames of the ramp's grid.
            const double step = double(l[i]) * 32768.0;
            crossfaded += std::fabs(step - std::round(step)) > 0.01;
            ASSERT_NEAR(r[i], -l[i], 1e-6f) << "frame " << heard;
        }
    }
    EXPECT_FALSE(p.playing);
    EXPECT_GT(heard, 20000u);
    EXPECT_GT(crossfaded, 1000u);
}

}  // namespace

// Breakpoint envelope: the curve along each kind of segment, the edit rules, relative slopes,
// quantise and rescale, reverse, normalize and the random levels and slopes, the envelope block
// and its ".ote" file (also read by an independent python3 struct reader), and refused blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioTestFiles.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "base/ChunkTestSupport.h"
#include "library/ModelTestSupport.h"

namespace {

std::vector<std::int64_t> positions(const OTFlexEnvelope& env)
{
    std::vector<std::int64_t> out;
    for (int i = 0; i < env.count; ++i)
        out.push_back(env.points[i].position);
    return out;
}

// The curve law from a segment's end levels alone: A b^t + K with A + K = from, A b + K = to.
double expectedLevel(double from, double to, double b, double t)
{
    const double a = (to - from) / (b - 1.0);
    return a * std::pow(b, t) + (from - a);
}

TEST(FlexEnvelopeTest, DefaultShapeFollowsTheCurveLaw)
{
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    EXPECT_EQ(env.flags, 0x1C4u);
    EXPECT_EQ(env.count, 4);
    EXPECT_NEAR(env.getValueByPosition(0), 0.0f, 1e-6f);
    EXPECT_NEAR(env.getValueByPosition(400), 0.0307f, 1e-4f);
    EXPECT_NEAR(env.getValueByPosition(1200), 0.897f, 1e-3f);
    EXPECT_NEAR(env.getValueByPosition(2300), 0.609f, 1e-3f);
    EXPECT_EQ(env.getValueByPosition(3000), 0.0f);
    EXPECT_EQ(env.getValueByPosition(5000), 0.0f);

    // Rising with a slope above 1, falling with a slope below 1, falling with one above 1.
    struct Segment
    {
        long from, to;
        double levelFrom, levelTo, slope;
    };
    const Segment segments[] = {{0, 800, 0.0, 1.0, 1000.0}, {800, 1600, 1.0, 0.8, 0.9}, {1600, 3000, 0.8, 0.0, 10.2}};
    for (const Segment& s : segments)
        for (double t : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9})
        {
            const long p = s.from + static_cast<long>(std::lround(t * static_cast<double>(s.to - s.from)));
            const double exactT = static_cast<double>(p - s.from) / static_cast<double>(s.to - s.from);
            EXPECT_NEAR(env.getValueByPosition(p), expectedLevel(s.levelFrom, s.levelTo, s.slope, exactT), 2e-5)
                << "segment " << s.from << " t " << t;
        }
    // A slope above 1 holds the earlier level longer.
    EXPECT_LT(env.getValueByPosition(400), 0.5f);
    EXPECT_GT(env.getValueByPosition(2300), 0.4f);
}

TEST(FlexEnvelopeTest, RecomputeClampsSlopesAndSeparatesEqualLevels)
{
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    env.setBreakPoint(2, 1600, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(env.points[2].slope, 1.00001f);
    env.setBreakPoint(2, 1600, 1.0f, 1.00005f);  // already past the clamp: kept
    EXPECT_EQ(env.points[2].slope, 1.00005f);
    env.setBreakPoint(2, 1600, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(env.points[2].value, 1.0f - 0.000001f);  // both 1.0: the later one lower
    env.setBreakPoint(1, 800, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(env.points[1].slope, 0.00001f);
    EXPECT_FLOAT_EQ(env.points[1].value, 0.000001f);
    env.setBreakPoint(1, 800, 0.5f, 0.000015f);  // above the floor: kept
    EXPECT_EQ(env.points[1].slope, 0.000015f);
    env.setBreakPoint(1, 800, 0.5f, 0.000009f);
    EXPECT_FLOAT_EQ(env.points[1].slope, 0.00001f);

    env.setSlopeRelativ(1, 0.75f);
    EXPECT_FLOAT_EQ(env.points[1].slope, 4.0f);
    EXPECT_NEAR(env.getSlopeRelativ(1), 0.75f, 1e-6f);
    env.setSlopeRelativ(1, 0.25f);
    EXPECT_NEAR(env.getSlopeRelativ(1), 0.25f, 1e-6f);
    env.setValueRelativ(3, 0.7f);  // the last point rests at 0
    EXPECT_EQ(env.points[3].value, 0.0f);
    env.flags |= OTFlexEnvelope::kLastAtHalf;
    env.setValueRelativ(3, 0.7f);
    EXPECT_EQ(env.points[3].value, 0.5f);
}

TEST(FlexEnvelopeTest, InsertRemoveAndMoveRules)
{
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    env.insertpoint(800, 0.5f);  // at an existing position
    env.insertpoint(3000, 0.5f);
    EXPECT_EQ(env.count, 4);
    env.insertpoint(400, 0.3f);
    EXPECT_EQ(positions(env), (std::vector<std::int64_t>{0, 400, 800, 1600, 3000}));
    EXPECT_FLOAT_EQ(env.points[1].slope, 0.00001f);
    EXPECT_EQ(env.sustainPoint, 2);
    EXPECT_EQ(env.releasePoint, 3);

    // Removing the release point is refused; below the last two points the index moves on.
    env.removepoint(3);
    EXPECT_EQ(env.count, 5);
    EXPECT_EQ(env.releasePoint, 3);
    env.releasePoint = 1;
    env.removepoint(1);
    EXPECT_EQ(env.count, 5);
    EXPECT_EQ(env.releasePoint, 2);
    env.releasePoint = 2;
    env.sustainPoint = 1;
    env.points[3].value = 0.6f;
    env.removepoint(4);  // the last point: its predecessor falls to 0
    EXPECT_EQ(env.count, 4);
    EXPECT_EQ(env.points[3].value, 0.0f);

    OTFlexEnvelope fresh(ctx.sys);
    fresh.removepoint(3);  // point 2 is the release point
    EXPECT_EQ(fresh.count, 4);
    fresh.removepoint(1);  // the sustain point below 2
    EXPECT_EQ(fresh.count, 4);
    fresh.releasePoint = -1;
    fresh.removepoint(3);
    EXPECT_EQ(fresh.count, 3);
    fresh.removepoint(1);
    EXPECT_EQ(fresh.count, 3);

    for (int i = 0; i < 70; ++i)
        fresh.insertpoint(1 + i * 20, 0.5f);
    EXPECT_EQ(fresh.count, 63);

    struct Move
    {
        long to;
        bool taken;
    };
    for (const Move& m : {Move{1, false}, Move{2, true}, Move{1599, false}, Move{1598, true}})
    {
        OTFlexEnvelope e(ctx.sys);
        e.setPosition(1, m.to);
        EXPECT_EQ(e.points[1].position, m.taken ? m.to : 800) << m.to;
    }
    OTFlexEnvelope following(ctx.sys);
    following.flags |= OTFlexEnvelope::kMoveFollowing;
    following.setPosition(1, 900);
    EXPECT_EQ(positions(following), (std::vector<std::int64_t>{0, 900, 1700, 3100}));
    following.setPosition(0, 50);
    EXPECT_EQ(following.points[0].position, 0);
}

TEST(FlexEnvelopeTest, QuantiseAndRescale)
{
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    env.quantize();  // no beat length: nothing snaps
    EXPECT_EQ(positions(env), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
    float beat = 100.0f;  // grid 400
    env.beatLength = &beat;
    env.points[1].position = 799;
    env.points[2].position = 801;
    env.quantize();
    EXPECT_EQ(positions(env), (std::vector<std::int64_t>{0, 400, 800, 2800}));
    env.points[2].position = 300;  // lands before its predecessor
    env.quantize();
    EXPECT_EQ(env.points[2].position, 400);
    EXPECT_EQ(env.checkposition(1, 700.0f), 400.0f);
    EXPECT_EQ(env.checkposition(1, 500.0f), 0.0f);
    EXPECT_EQ(env.checkposition(1, 100.0f), -400.0f);
    beat = 0.0f;
    EXPECT_EQ(env.checkposition(1, 700.0f), 0.0f);

    OTFlexEnvelope scaled(ctx.sys);
    scaled.resyncTo(0.5f);
    EXPECT_EQ(positions(scaled), (std::vector<std::int64_t>{0, 400, 800, 1500}));
    EXPECT_EQ(scaled.speed, 0.5f);
    scaled.scaleposition(2.0f);
    EXPECT_EQ(positions(scaled), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
    EXPECT_EQ(scaled.ready, 1);

    scaled.scalevalue(2.0f);
    EXPECT_EQ(scaled.points[1].value, 1.0f);
    EXPECT_FLOAT_EQ(scaled.points[2].value, 0.81f);
    scaled.points[2].value = 1.7f;
    scaled.scalevalue(3.0f);
    EXPECT_EQ(scaled.points[2].value, 1.0f - 0.000001f);  // clamped, then separated from point 1

    scaled.mirror();  // the last point keeps its level
    EXPECT_FLOAT_EQ(scaled.points[0].value, 0.99f);
    EXPECT_FLOAT_EQ(scaled.points[3].value, 0.01f);
    scaled.scalevalue(0.5f);  // a step of 0.5 lowers every level by 0.01
    EXPECT_FLOAT_EQ(scaled.points[0].value, 0.98f);
}

std::vector<float> levels(const OTFlexEnvelope& env)
{
    std::vector<float> out;
    for (int i = 0; i < env.count; ++i)
        out.push_back(env.points[i].value);
    return out;
}

// The derived fields of every point, which the operations that recompute nothing leave alone.
std::vector<float> derived(const OTFlexEnvelope& env)
{
    std::vector<float> out;
    for (int i = 0; i < env.count; ++i)
        for (float f : {env.points[i].offset, env.points[i].ratio, env.points[i].amplitude})
            out.push_back(f);
    return out;
}

TEST(FlexEnvelopeTest, WholeEnvelopeLevelAndSlopeOperations)
{
    ModelContext ctx;
    // Reverse: the levels before the last point come out back to front, positions and slopes
    // stay; the last point keeps its level, which the recompute lifts by 0.000001 off an equal
    // level before it.
    struct Reverse
    {
        float insertLevel;  // a fifth point at 2000 with this level, or none when negative
        std::vector<float> after;
    };
    const Reverse reverses[] = {{-1.0f, {0.8f, 1.0f, 0.0f, 0.000001f}}, {0.4f, {0.4f, 0.8f, 1.0f, 0.0f, 0.000001f}}};
    for (const Reverse& c : reverses)
    {
        OTFlexEnvelope env(ctx.sys);
        if (c.insertLevel >= 0.0f)
            env.insertpoint(2000, c.insertLevel);
        const std::vector<std::int64_t> places = positions(env);
        std::vector<float> slopes;
        for (int i = 0; i < env.count; ++i)
            slopes.push_back(env.points[i].slope);
        env.backward();
        EXPECT_EQ(levels(env), c.after) << c.insertLevel;
        EXPECT_EQ(positions(env), places);
        for (int i = 0; i < env.count; ++i)
            EXPECT_EQ(env.points[i].slope, slopes[i]) << i;
        EXPECT_EQ(env.ready, 1);
    }

    // normalize limits every level to 0..1 (not a number to 0) and recomputes nothing.
    OTFlexEnvelope wild(ctx.sys);
    const std::vector<float> before = derived(wild);
    wild.points[0].value = 1.5f;
    wild.points[1].value = std::nanf("");
    wild.points[2].value = -0.2f;
    wild.points[3].value = 0.3f;
    wild.normalize();
    EXPECT_EQ(levels(wild), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.3f}));
    EXPECT_EQ(derived(wild), before);

    // randomize: the C library's numbers times 2^-31 on every point but the last, nothing
    // recomputed; randomizeSlope: the slope of a drawn relative value on segments 1 to count - 2,
    // each recomputed, the last segment kept.
    OTFlexEnvelope shaken(ctx.sys);
    const std::vector<float> shape = derived(shaken);
    std::srand(321);
    std::vector<float> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.push_back(static_cast<float>(std::rand() / 2147483648.0));
    std::srand(321);
    shaken.randomize();
    const std::vector<float> random = levels(shaken);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(random[i], drawn[i]) << i;
    EXPECT_EQ(random[3], 0.0f);
    EXPECT_EQ(derived(shaken), shape);

    OTFlexEnvelope bent(ctx.sys);
    std::srand(77);
    std::vector<double> relative;
    for (int i = 0; i < 2; ++i)
        relative.push_back(std::rand() / 2147483648.0);
    std::srand(77);
    bent.randomizeSlope();
    for (int i = 1; i <= 2; ++i)
    {
        const double r = relative[i - 1];
        const double x = (0.5 - r) * 1.999999999999999 + 1.0;
        const double want = std::max(r < 0.5 ? std::pow(2.0 * r, 12.0) : 1.0 / (x * x), 0.00001);
        EXPECT_NEAR(bent.points[i].slope / want, 1.0, 1e-5) << i << " r " << r;
        EXPECT_FLOAT_EQ(bent.points[i].ratio,
                        static_cast<float>(std::pow(static_cast<double>(bent.points[i].slope),
                                                    1.0 / (bent.points[i].position - bent.points[i - 1].position))))
            << i;
    }
    EXPECT_EQ(bent.points[3].slope, 10.2f);
    EXPECT_EQ(levels(bent), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.0f}));
}

TEST(FlexEnvelopeTest, QuantisePositionSnapsOnePointAgainstAGivenPosition)
{
    // Grid 400 (beat 100, speed 1): the grid line is found from the stored position, the upper
    // line taken only when it lies at or below the given position; never before the previous
    // point; nothing recomputed.
    struct Case
    {
        int index;
        std::int64_t stored, previous;  // the point's stored position and its predecessor's
        long given;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 500, 0},              // point 0 never moves
        {1, 800, 0, 800, 800},          // on the line
        {1, 800, 0, 1300, 1200},        // the line above lies below the given position
        {1, 800, 0, 1200, 1200},        // ... or on it
        {1, 799, 0, 700, 400},          // the stored 799 lies in the cell 400..800
        {1, 799, 0, 1000, 800},         // ... whose upper line lies below 1000
        {2, 1600, 800, 1700, 1600},
        {3, 3000, 1600, 2900, 2800},
        {2, 1000, 900, 1000, 900},      // 800 lies before point 1 at 900
    };
    ModelContext ctx;
    for (const Case& c : cases)
    {
        OTFlexEnvelope env(ctx.sys);
        float beat = 100.0f;
        env.beatLength = &beat;
        if (c.index > 1)
            env.points[c.index - 1].position = c.previous;
        env.points[c.index].position = c.stored;
        const std::vector<float> before = derived(env);
        env.quantizeposition(c.index, c.given);
        EXPECT_EQ(env.points[c.index].position, c.expected) << c.index << " " << c.stored << " " << c.given;
        EXPECT_EQ(derived(env), before);
    }
}

Words defaultEnvelopeBlock()
{
    return {0x1C4, fw(100.0f), fw(1.0f), 1, 2, 4, fw(0.0f), fw(0.0f), 0, fw(1.0f), fw(1000.0f), 800,
            fw(0.8f), fw(0.9f), 1600, fw(0.0f), fw(10.2f), 3000};
}

TEST(FlexEnvelopeTest, BlockGoldenWordsAndRefusedBlocks)
{
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    float beat = 100.0f;
    env.beatLength = &beat;
    const Words words = writtenWords([&](OTChunk& c) { env.savetochunk(c); });
    EXPECT_EQ(words, defaultEnvelopeBlock());

    OTFlexEnvelope unbound(ctx.sys);
    EXPECT_EQ(writtenWords([&](OTChunk& c) { unbound.savetochunk(c); })[1], fw(0.0f));

    OTFlexEnvelope back(ctx.sys);
    back.insertpoint(100, 0.2f);
    WordChunk in(words);
    ASSERT_TRUE(back.loadfromchunk(in.chunk));
    back.beatLength = &beat;
    EXPECT_EQ(writtenWords([&](OTChunk& c) { back.savetochunk(c); }), words);

    struct Case
    {
        const char* what;
        Words words;
    };
    const Case refused[] = {
        {"two points", {0x1C4, 0, fw(1.0f), 1, 2, 2, 0, 0, 0, 0, 0, 0}},
        {"negative count", {0x1C4, 0, fw(1.0f), 1, 2, static_cast<std::uint32_t>(-4)}},
        {"truncated", {0x1C4, 0, fw(1.0f), 1, 2, 4, 0, 0, 0}},
        {"header only", {0x1C4, 0, fw(1.0f)}},
    };
    for (const Case& c : refused)
    {
        OTFlexEnvelope kept(ctx.sys);
        WordChunk bad(c.words);
        EXPECT_FALSE(kept.loadfromchunk(bad.chunk)) << c.what;
        EXPECT_EQ(kept.count, 4) << c.what;
        EXPECT_EQ(kept.points[1].position, 800) << c.what;
    }

    // 70 points: all read (the position passes the block), 63 kept; indices outside become -1.
    Words many = {0x1C4, 0, fw(1.0f), 65, 2, 70};
    for (int i = 0; i < 70; ++i)
    {
        many.push_back(fw(0.5f));
        many.push_back(fw(2.0f));
        many.push_back(iw(i * 10));
    }
    many.push_back(0xABCD);
    OTFlexEnvelope big(ctx.sys);
    WordChunk manyChunk(many);
    ASSERT_TRUE(big.loadfromchunk(manyChunk.chunk));
    EXPECT_EQ(manyChunk.chunk.position, many.size() - 1);
    EXPECT_EQ(big.count, 63);
    EXPECT_EQ(big.sustainPoint, -1);
    EXPECT_EQ(big.releasePoint, 2);
}

// The ".ote" file as read by python3's struct module from the layout alone, in one line; python3
// that cannot be started, fails or prints nothing is a test failure.
std::string readWithPython(const std::string& path)
{
    static const char* script =
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "size, version = struct.unpack_from('<ii', data, 0)\n"
        "tempo, rate = struct.unpack_from('<ff', data, 8)\n"
        "kind, flags = struct.unpack_from('<ii', data, 16)\n"
        "beat, speed = struct.unpack_from('<ff', data, 24)\n"
        "sustain, release, n = struct.unpack_from('<iii', data, 32)\n"
        "out = ['%d %d %g %g %d %d %g %g %d %d %d %d' % (size, version, tempo, rate, kind, flags, beat, speed,\n"
        "       sustain, release, n, len(data))]\n"
        "for k in range(n):\n"
        "    level, slope, pos = struct.unpack_from('<ffi', data, 44 + 12 * k)\n"
        "    out.append('%g %g %d' % (level, slope, pos))\n"
        "sys.stdout.write('|'.join(out))\n";
    const auto lines = audiotest::toolOutputLines({"python3", "-c", script, path}, path + ".txt");
    return lines.empty() ? std::string() : lines[0];
}

TEST(FlexEnvelopeTest, EnvelopeFileGoldenWordsAndPythonReader)
{
    useApplicationIdentity();
    TemporaryFolder folder;
    ModelContext ctx;
    OTFlexEnvelope env(ctx.sys);
    float beat = 100.0f;
    env.beatLength = &beat;
    const std::string path = folder.path + "/default.ote";
    ASSERT_TRUE(env.saveToFile(path.c_str()));

    Words expected = {23, 16, fw(0.0f), fw(0.0f), 26101977};
    for (std::uint32_t w : defaultEnvelopeBlock())
        expected.push_back(w);
    const std::vector<unsigned char> bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), 23u * 4);
    Words fileWords(23);
    std::memcpy(fileWords.data(), bytes.data(), bytes.size());
    EXPECT_EQ(fileWords, expected);

    EXPECT_EQ(readWithPython(path), "23 16 0 0 26101977 452 100 1 1 2 4 92|0 0 0|1 1000 800|0.8 0.9 1600|0 10.2 3000");

    OTFlexEnvelope loaded(ctx.sys);
    loaded.insertpoint(100, 0.1f);
    ASSERT_TRUE(loaded.loadFromFile(path.c_str()));
    EXPECT_EQ(positions(loaded), (std::vector<std::int64_t>{0, 800, 1600, 3000}));

    EXPECT_FALSE(env.saveToFile((folder.path + "/missing/x.ote").c_str()));
    // A write cut short after 16 of the 92 bytes fails the save and leaves the earlier file whole.
    const std::string cutPath = folder.path + "/cut.ote";
    const LimitedSave cut = saveOverUnderLimit(cutPath, [&] { return env.saveToFile(cutPath.c_str()); });
    ASSERT_TRUE(cut.limited);
    EXPECT_FALSE(cut.result);
    EXPECT_TRUE(cut.fileKept);
    EXPECT_TRUE(cut.folderKept);
    EXPECT_FALSE(loaded.loadFromFile((folder.path + "/none.ote").c_str()));
}

TEST(FlexEnvelopeTest, AFreshEnvelopesSpareRecordsHoldTheDefaultPoint)
{
    ModelContext ctx;
    OTFlexEnvelope envelope(ctx.sys);
    envelope.points[10].slope = 3.0f;
    envelope.reset();
    // Every record past the four points of the default shape: position 0, level 0.5, slope 0.6.
    for (int i = 4; i < 64; ++i)
    {
        EXPECT_EQ(envelope.points[i].position, 0) << i;
        EXPECT_EQ(envelope.points[i].value, 0.5f) << i;
        EXPECT_EQ(envelope.points[i].slope, 0.6f) << i;
    }
}

}  // namespace

// The standard MIDI file writer: golden bytes worked out by hand from the file format, every
// written file read back by midicsv and recognised by file(1), and the refusals.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AudioTestFiles.h"
#include "OTLib/midi/OTMidiFile.h"
#include "support/TempFolder.h"

namespace {

using audiotest::Bytes;

// Status carries the message kind in its high nibble and the channel in its low one, counted from
// zero: 0x92 is a note-on for the channel the tests call 3, filed in tracks[2].
VstMidiEvent midi(int status, int data1, int data2)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = 77;  // not a time: the recorder keeps only the data bytes
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
}

class MidiFileTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each starts in its own folder; the checks
    // that a refused file does not exist rely on that.
    void SetUp() override
    {
        folder = testsupport::makeTempFolder("plexima-midi");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Returns a string by value, so callers keep it in a local while they pass its c_str() on.
    std::string path(const char* name) const { return (folder / name).string(); }

    // midicsv's lines of the file.
    std::vector<std::string> csv(const std::string& file) const
    {
        // The second path lies beside the MIDI file inside folder, so TearDown clears it with the
        // rest.
        return audiotest::toolOutputLines({"midicsv", file}, file + ".csv");
    }

    // file(1)'s verdict on the file.
    std::string fileType(const std::string& file) const
    {
        const auto lines = audiotest::toolOutputLines({"file", "-b", file}, file + ".type");
        // With no output this gives an empty string, so a caller's search fails as an ordinary
        // expectation instead of indexing an empty vector.
        return lines.empty() ? std::string() : lines[0];
    }

    std::filesystem::path folder;
};

// Delta 0, then a three-byte tempo: 0x07A120 is 500000 microseconds per quarter note, which is 120
// beats a minute.
const Bytes kTempoEvent120 = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
// Four quarters to the bar: the denominator is stored as a power of two, so 2 means 4. 24 clocks
// per click and 8 thirty-second notes per quarter follow.
const Bytes kFourFour = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
const Bytes kTrackEnd = {0x00, 0xFF, 0x2F, 0x00};

// Wraps event bytes as a whole track chunk. The length counts the body without the 8-byte chunk
// header: 7 + 8 + 4 = 19 bytes of meta events plus the events given. Both meta events stand at the
// start of whichever track is built, so in a two-track file they are expected twice.
Bytes track(const Bytes& events)
{
    Bytes body = kTempoEvent120;
    body.insert(body.end(), kFourFour.begin(), kFourFour.end());
    body.insert(body.end(), events.begin(), events.end());
    body.insert(body.end(), kTrackEnd.begin(), kTrackEnd.end());
    Bytes t = {'M', 'T', 'r', 'k'};
    audiotest::putBE(t, body.size(), 4);
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

TEST_F(MidiFileTest, EmptyRecordingIsOneTrackOfMetaEvents)
{
    OTMidiFile file(120, 4.0, 480);
    EXPECT_EQ(file.getNumTracks(), 0u);
    const std::string p = path("empty.mid");
    ASSERT_TRUE(file.writeFile(p.c_str()));
    EXPECT_EQ(file.fileName, p);
    // The division 480 is 0x01E0, and the track length 0x13 is the 19 bytes of meta events.
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                            'M', 'T', 'r', 'k', 0, 0, 0, 0x13,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                            0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(audiotest::readBytes(p), expected);
    EXPECT_EQ(expected.size(), 41u);

    const std::string type = fileType(p);
    EXPECT_NE(type.find("Standard MIDI data (format 0) using 1 track"), std::string::npos) << type;
    const auto lines = csv(p);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0, 0, Header, 0, 1, 480");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1, 0, Tempo, 500000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1, 0, Time_signature, 4, 2, 24, 8"), lines.end());
}

TEST_F(MidiFileTest, RecordingQuantisesFilesPerChannelAndClosesHeldNotes)
{
    OTMidiFile file(120, 4.0, 96);
    const VstMidiEvent events[] = {
        midi(0x90, 60, 100), midi(0xB2, 7, 100), midi(0x80, 60, 0), midi(0x92, 50, 70),
        midi(0x90, 64, 90),  midi(0x90, 67, 80), midi(0x92, 50, 0), midi(0xB0, 1, 5)};
    const double beats[] = {0.0, 0.5, 1.0004, 2.0, 3.5, 4.0, 5.0, 4.2};
    // addEvent also returns true for the two events it drops for being past the length; a false
    // return here comes from the null event.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(file.addEvent(&events[k], beats[k]));
    EXPECT_FALSE(file.addEvent(nullptr, 1.0));
    // At or past the length only note-offs stay: the note-on at 4.0 and the controller at 4.2
    // are dropped, the velocity-0 note-on at 5.0 is taken.
    EXPECT_EQ(file.tracks[0].events.size(), 3u);
    EXPECT_EQ(file.tracks[2].events.size(), 3u);
    file.finishNoteOn(6.0);  // key 64 is held on channel 1; key 50 on channel 3 was closed
    ASSERT_EQ(file.tracks[0].events.size(), 4u);
    // 6 beats at 96 ticks each: the closing note-off may lie past the 4-beat length.
    EXPECT_EQ(file.tracks[0].events[3].deltaFrames, 576);
    EXPECT_EQ(file.tracks[0].events[1].deltaFrames, 96);  // 1.0004 beats quantise to 1
    EXPECT_EQ(file.getNumTracks(), 2u);

    const std::string p = path("take.mid");
    ASSERT_TRUE(file.writeFile(p.c_str()));
    Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    // Channel 1: deltas 0, 96, 240, 240 (0x81 0x70).
    const Bytes first = track({0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x81, 0x70, 0x90, 0x40, 0x5A,
                               0x81, 0x70, 0x80, 0x40, 0x00});
    // Channel 3 counts from its own tick 0: deltas 48, 144 (0x81 0x10), 288 (0x82 0x20).
    const Bytes third = track({0x30, 0xB2, 0x07, 0x64, 0x81, 0x10, 0x92, 0x32, 0x46, 0x82, 0x20, 0x92, 0x32, 0x00});
    // Byte 7 is the low byte of the chunk length: 19 meta bytes plus 18 event bytes here, plus 14
    // in the other track.
    EXPECT_EQ(first[7], 37);
    EXPECT_EQ(third[7], 33);
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(audiotest::readBytes(p), expected);

    const std::string type = fileType(p);
    EXPECT_NE(type.find("Standard MIDI data (format 1) using 2 tracks"), std::string::npos) << type;
    const auto lines = csv(p);
    // midicsv prints absolute ticks, so these check the sums of the deltas: 96 + 240 = 336 and 336
    // + 240 = 576. Tracks count from 1 but channels from 0, so channel 3 shows as track 2, channel
    // 2.
    const std::vector<std::string> wanted = {
        "0, 0, Header, 1, 2, 96",       "1, 0, Note_on_c, 0, 60, 100", "1, 96, Note_off_c, 0, 60, 0",
        "1, 336, Note_on_c, 0, 64, 90", "1, 576, Note_off_c, 0, 64, 0", "2, 48, Control_c, 2, 7, 100",
        "2, 192, Note_on_c, 2, 50, 70", "2, 480, Note_on_c, 2, 50, 0",  "2, 480, End_track"};
    for (const std::string& line : wanted)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(MidiFileTest, VariableLengthQuantitiesAndTimes)
{
    struct Case {
        int value;
        Bytes bytes;
    };
    // Seven bits a byte, high bit set on all but the last: 200 = 1 * 128 + 72 gives 0x81 0x48. The
    // last value is the largest that fits in four bytes.
    const Case cases[] = {{0, {0x00}},
                          {127, {0x7F}},
                          {128, {0x81, 0x00}},
                          {200, {0x81, 0x48}},
                          {16383, {0xFF, 0x7F}},
                          {16384, {0x81, 0x80, 0x00}},
                          {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const Case& c : cases) {
        OTMidiFile file(120, 4.0, 480);
        VstMidiEvent on = midi(0x90, 60, 1);
        on.deltaFrames = c.value;  // a filed record: its tick
        // Pushed straight into the track, because addEvent would quantise the time and drop a
        // note-on past 4 beats, which is tick 1920. As the first event, its delta equals its tick.
        file.tracks[0].events.push_back(on);
        const std::string p = path("vlq.mid");
        ASSERT_TRUE(file.writeFile(p.c_str())) << c.value;
        const Bytes bytes = audiotest::readBytes(p);
        // Skips the 14-byte file header, the 8-byte chunk header and the 15 bytes of tempo and
        // time signature.
        const Bytes got(bytes.begin() + 14 + 8 + 15, bytes.begin() + 14 + 8 + 15 + c.bytes.size());
        EXPECT_EQ(got, c.bytes) << c.value;
    }

    // Quantisation to the nearest 1/240 beat, negative times at 0. 239.55 and 240.45 quanta lie
    // just inside the rounding points either side of 240.
    OTMidiFile file(120, 8.0, 480);
    const VstMidiEvent on = midi(0x91, 1, 1);
    // The last two values tell quantising from plain rounding to ticks: 239.55 quanta are 479.1
    // ticks and 240.45 are 480.9, which would round to 479 and 481, but both go to quantum 240,
    // tick 480.
    for (double beats : {0.9990, 1.0004, -3.0, 0.0021, 239.55 / 240.0, 240.45 / 240.0})
        file.addEvent(&on, beats);
    const auto& e = file.tracks[1].events;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].deltaFrames, 480);
    EXPECT_EQ(e[1].deltaFrames, 480);
    EXPECT_EQ(e[2].deltaFrames, 0);
    EXPECT_EQ(e[3].deltaFrames, 2);  // 1/240 beat is 2 ticks
    EXPECT_EQ(e[4].deltaFrames, 480);
    EXPECT_EQ(e[5].deltaFrames, 480);
}

TEST_F(MidiFileTest, HeldNotesAreClosedPerKeyOnTheirOwnChannel)
{
    // Channel 2: keys 0 and 127 held (velocities 1 and 127), key 60 opened at velocity 1 and
    // closed by a note-off with a velocity; channel 1 holds nothing.
    OTMidiFile file(120, 4.0, 480);
    // Key 127 opens before key 0, yet the closing note-offs are expected in key order, 0 first.
    const VstMidiEvent events[] = {midi(0x91, 127, 127), midi(0x91, 0, 1), midi(0x91, 60, 1), midi(0x81, 60, 64),
                                   midi(0x90, 5, 9), midi(0x90, 5, 0)};
    for (const VstMidiEvent& event : events)
        file.addEvent(&event, 1.0);
    file.finishNoteOn(3.0);
    // The velocity-0 note-on already closed key 5, so finishNoteOn adds nothing here.
    EXPECT_EQ(file.tracks[0].events.size(), 2u);
    const auto& e = file.tracks[1].events;
    ASSERT_EQ(e.size(), 6u);
    for (int k = 4; k < 6; ++k) {
        // midiData holds char, which may be signed; without the cast 0x81 could compare as a
        // negative number.
        EXPECT_EQ(static_cast<uint8_t>(e[k].midiData[0]), 0x81) << k;
        EXPECT_EQ(e[k].midiData[2], 0) << k;
        EXPECT_EQ(e[k].deltaFrames, 1440) << k;
    }
    EXPECT_EQ(e[4].midiData[1], 0);
    EXPECT_EQ(e[5].midiData[1], 127);
}

TEST_F(MidiFileTest, OneChannelOtherThanTheFirstIsAFormat0File)
{
    OTMidiFile file(120, 4.0, 480);
    const VstMidiEvent on = midi(0x92, 64, 80);
    file.addEvent(&on, 0.0);
    const std::string p = path("one.mid");
    ASSERT_TRUE(file.writeFile(p.c_str()));
    // Format 0 with one track; the channel survives in the status byte 0x92.
    Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    const Bytes only = track({0x00, 0x92, 0x40, 0x50});
    expected.insert(expected.end(), only.begin(), only.end());
    EXPECT_EQ(audiotest::readBytes(p), expected);
}

TEST_F(MidiFileTest, RefusalsWriteNothing)
{
    const VstMidiEvent on = midi(0x90, 60, 1);
    OTMidiFile zeroTempo(0, 4.0, 480);
    zeroTempo.addEvent(&on, 1.0);
    const std::string p = path("refused.mid");
    EXPECT_FALSE(zeroTempo.writeFile(p.c_str()));
    EXPECT_FALSE(std::filesystem::exists(p));

    // A gap of 2^28 ticks needs five variable-length bytes.
    OTMidiFile longGap(120, 1e7, 240);
    longGap.addEvent(&on, 1.0);
    // At 240 ticks a beat the events fall on ticks 240 and 2^28 + 480, a gap of 2^28 + 240. The
    // length of 1e7 beats keeps the second from being dropped, as it lies near beat 1118483.
    longGap.addEvent(&on, 2.0 + (1 << 28) / 240.0);
    EXPECT_FALSE(longGap.writeFile(p.c_str()));
    EXPECT_FALSE(std::filesystem::exists(p));

    OTMidiFile fine(120, 4.0, 480);
    EXPECT_FALSE(fine.writeFile((folder / "missing" / "x.mid").string().c_str()));
    EXPECT_FALSE(fine.writeFile(nullptr));
    // fileName is set by a successful write, so it is still empty after these two refusals.
    EXPECT_TRUE(fine.fileName.empty());

    // A later event with a smaller tick follows with delta 0.
    fine.addEvent(&on, 2.0);
    fine.addEvent(&on, 1.0);
    ASSERT_TRUE(fine.writeFile(p.c_str()));
    const Bytes bytes = audiotest::readBytes(p);
    // Offset 37 is the first event's delta: 960 ticks = 7 * 128 + 64, so 0x87 0x40. The event at
    // tick 480 stays second, in the order it was added.
    EXPECT_EQ(Bytes(bytes.begin() + 37, bytes.begin() + 45), (Bytes{0x87, 0x40, 0x90, 0x3C, 0x01, 0x00, 0x90, 0x3C}));
}

}  // namespace

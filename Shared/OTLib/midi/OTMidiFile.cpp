/*
 * Collects events in per-channel tracks at absolute ticks and turns them into deltas while
 * writing. addEvent picks the track and rounds the time; finishNoteOn should follow the last
 * event, since it scans what is stored and appends the missing note-offs. writeFile checks the
 * deltas, opens the replacement file and lends its handle to the piece writers through the file
 * member, which they need to be set.
 */
#include "OTLib/midi/OTMidiFile.h"

#include "corefoundation/CFAtomicFile.h"

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;

std::uint8_t dataByte(const VstMidiEvent& event, int k)
{
    return static_cast<std::uint8_t>(event.midiData[k]);
}

// A note-on with velocity 0 counts as a note-off, so 0x93 with velocity 0 matches just as 0x83
// does.
bool isNoteOff(const VstMidiEvent& event)
{
    const std::uint8_t kind = dataByte(event, 0) & 0xF0;
    return kind == kNoteOff || (kind == kNoteOn && dataByte(event, 2) == 0);
}

// beats * 240 + 0.5 truncated, as an unsigned count: negative (and NaN) times count as 0, times
// beyond the count's range as its largest value.
std::uint32_t quantise(double beats)
{
    const double q = beats * OTMidiFile::kQuantaPerBeat + 0.5;
    // Written as a negated comparison so that NaN also lands on 0.
    if (!(q >= 1.0))
        return 0;
    if (q >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(q);
}

}  // namespace

void OTMidiTrack::addEvent(const VstMidiEvent* event, double beats)
{
    if (!event)
        return;
    // At ppq 480, 0.252 beats gives 60.98, cut to 60 quanta, so t is 0.25 and the tick 120.
    const double t = quantise(beats) / static_cast<double>(OTMidiFile::kQuantaPerBeat);
    // Compares the quantised time: with a length of 4, a note-on at 3.999 beats rounds to 4.0 and
    // is dropped.
    if (t >= lengthBeats && !isNoteOff(*event))
        return;
    VstMidiEvent record{};
    for (int k = 0; k < 4; ++k)
        record.midiData[k] = event->midiData[k];
    const double tick = t * ppq;
    std::uint32_t ticks = 0;
    if (t > 0)
        ticks = tick >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(tick);
    record.deltaFrames = static_cast<VstInt32>(ticks);
    events.push_back(record);
}

OTMidiFile::OTMidiFile(unsigned bpm, double lengthBeats, unsigned ppq) : ppq(ppq), bpm(bpm)
{
    for (OTMidiTrack& track : tracks) {
        track.ppq = ppq;
        track.lengthBeats = lengthBeats;
    }
}

OTMidiFile::~OTMidiFile()
{
    if (file)
        std::fclose(file);
}

bool OTMidiFile::addEvent(const VstMidiEvent* event, double beats)
{
    if (!event)
        return false;
    tracks[dataByte(*event, 0) & 0x0F].addEvent(event, beats);
    return true;
}

void OTMidiFile::finishNoteOn(double beats)
{
    for (int channel = 0; channel < kTracks; ++channel) {
        OTMidiTrack& track = tracks[channel];
        int held[128] = {};
        for (const VstMidiEvent& event : track.events) {
            const std::uint8_t kind = dataByte(event, 0) & 0xF0;
            const int key = dataByte(event, 1) & 0x7F;
            if (kind == kNoteOn && dataByte(event, 2) > 0)
                ++held[key];
            else if (isNoteOff(event))
                --held[key];
        }
        // Closing events are appended after the scan, since addEvent can reallocate the vector
        // being iterated.
        for (int key = 0; key < 128; ++key) {
            if (held[key] <= 0)
                continue;
            VstMidiEvent off{};
            off.midiData[0] = static_cast<char>(kNoteOff + channel);
            off.midiData[1] = static_cast<char>(key);
            track.addEvent(&off, beats);
        }
    }
}

unsigned OTMidiFile::getNumTracks() const
{
    unsigned n = 0;
    for (const OTMidiTrack& track : tracks)
        n += track.events.empty() ? 0 : 1;
    return n;
}

bool OTMidiFile::writeBytes(const void* bytes, std::size_t n)
{
    return file && std::fwrite(bytes, 1, n, file) == n;
}

bool OTMidiFile::writeFileHeader()
{
    const unsigned n = getNumTracks();
    // An empty recording still announces one track, matching the track 0 that writeFile then
    // writes without events.
    const unsigned written = n > 0 ? n : 1;
    const unsigned format = written == 1 ? 0 : 1;
    // Multi-byte fields go high byte first: a ppq of 480 is stored as 0x01, 0xE0.
    const std::uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6,
                                     0, static_cast<std::uint8_t>(format),
                                     static_cast<std::uint8_t>(written >> 8), static_cast<std::uint8_t>(written),
                                     static_cast<std::uint8_t>(ppq >> 8), static_cast<std::uint8_t>(ppq)};
    return writeBytes(header, sizeof header);
}

bool OTMidiFile::writeTempo()
{
    // At 120 bpm this is 500000, stored as 0x07, 0xA1, 0x20.
    const std::uint32_t microsPerBeat = bpm > 0 ? 60000000u / bpm : 0;
    const std::uint8_t tempo[7] = {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerBeat >> 16),
                                   static_cast<std::uint8_t>(microsPerBeat >> 8), static_cast<std::uint8_t>(microsPerBeat)};
    return writeBytes(tempo, sizeof tempo);
}

bool OTMidiFile::writeTimeSignature()
{
    const std::uint8_t signature[8] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    return writeBytes(signature, sizeof signature);
}

bool OTMidiFile::writeTrackEnd()
{
    const std::uint8_t end[4] = {0x00, 0xFF, 0x2F, 0x00};
    return writeBytes(end, sizeof end);
}

bool OTMidiFile::writeTrackHeader(int, int* lengthPosition)
{
    const std::uint8_t header[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    if (!file)
        return false;
    // The length field follows the four letters, so a track starting at byte 14 has it at 18. A
    // failed ftell returns -1, which gives 3 and fails the check below.
    const long position = std::ftell(file) + 4;
    if (lengthPosition)
        *lengthPosition = static_cast<int>(position);
    return position >= 4 && writeBytes(header, sizeof header);
}

int OTMidiFile::writeVarBit(int value)
{
    // Twenty-eight bits make at most four groups of seven, which is what bytes holds. Groups are
    // filled from the back, each but the last marked with 0x80: 480 becomes 0x83, 0x60 and returns
    // 2.
    std::uint32_t v = static_cast<std::uint32_t>(value) & kMaxDelta;
    std::uint8_t bytes[4];
    int n = 0;
    bytes[3 - n++] = static_cast<std::uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0)
        bytes[3 - n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
    return writeBytes(bytes + 4 - n, static_cast<std::size_t>(n)) ? n : 0;
}

bool OTMidiFile::writeTrack(const OTMidiTrack& track)
{
    int lengthPosition = 0;
    if (!writeTrackHeader(0, &lengthPosition) || !writeTempo() || !writeTimeSignature())
        return false;
    // Each track counts from its own start, so the previous track's last tick must not carry over.
    lastTick = 0;
    for (const VstMidiEvent& event : track.events) {
        const std::uint32_t tick = static_cast<std::uint32_t>(event.deltaFrames);
        // The test guards the unsigned subtraction, which would wrap to a huge delta for an
        // earlier tick.
        const std::uint32_t delta = tick > lastTick ? tick - lastTick : 0;
        if (writeVarBit(static_cast<int>(delta)) == 0 || !writeBytes(event.midiData, 3))
            return false;
        lastTick = tick;
    }
    if (!writeTrackEnd())
        return false;
    const long end = std::ftell(file);
    if (end < lengthPosition + 4)
        return false;
    // Counts what follows the length field: a first track without events has its field at 18 and
    // ends at 41, giving 19.
    const std::uint32_t length = static_cast<std::uint32_t>(end - lengthPosition - 4);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                   static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    // Returning to the end lets the next track append instead of overwriting this one.
    return std::fseek(file, lengthPosition, SEEK_SET) == 0 && writeBytes(bytes, 4) &&
           std::fseek(file, 0, SEEK_END) == 0;
}

// Applies writeTrack's delta rule before the file is opened, because writeVarBit would silently
// mask off higher bits.
bool OTMidiFile::deltasFit() const
{
    for (const OTMidiTrack& track : tracks) {
        std::uint32_t last = 0;
        for (const VstMidiEvent& event : track.events) {
            const std::uint32_t tick = static_cast<std::uint32_t>(event.deltaFrames);
            if (tick > last && tick - last > kMaxDelta)
                return false;
            last = tick;
        }
    }
    return true;
}

bool OTMidiFile::writeFile(const char* path)
{
    if (!path || bpm == 0 || !deltasFit())
        return false;
    // The file is written beside the path and takes its place once complete: a failed write
    // leaves the previous file as it was.
    CFAtomicFile replacement;
    if (!replacement.open(path))
        return false;
    file = replacement.file();
    fileName = path;
    bool ok = writeFileHeader();
    const bool anyEvents = getNumTracks() > 0;
    for (int c = 0; ok && c < kTracks; ++c)
        if (!tracks[c].events.empty() || (c == 0 && !anyEvents))
            ok = writeTrack(tracks[c]);
    if (!ok)
        replacement.markFailed();
    // The handle belongs to replacement; clearing the member keeps the destructor from closing it
    // as well.
    file = nullptr;
    return replacement.commit();
}

#pragma once
// OTMidiFile: records MIDI events at their musical time, quantised to 1/240 beat, into one track
// per MIDI channel, and writes them as a Standard MIDI File (format 0 for one track, else 1),
// every track opening with the tempo and a 4/4 time signature. Past the recording's length only
// note-offs are taken, so held notes can still be closed there (finishNoteOn).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "OTLib/plugin/AEffect.h"

class OTMidiTrack
{
public:
    // Files a copy of the event's four data bytes at beats from the start (a negative time counts
    // as 0); at or past lengthBeats only note-offs are taken.
    void addEvent(const VstMidiEvent* event, double beats);

    // Records all zero but the data bytes; deltaFrames holds the absolute tick.
    std::vector<VstMidiEvent> events;
    std::uint32_t ppq = 480;    // ticks per quarter note
    double lengthBeats = 0.0;   // the recording's length
};

class OTMidiFile
{
public:
    static constexpr int kTracks = 16;
    // Events are quantised to this fraction of a beat.
    static constexpr std::uint32_t kQuantaPerBeat = 240;
    // The largest delta four variable-length bytes carry.
    static constexpr std::uint32_t kMaxDelta = (1u << 28) - 1;

    // bpm: the tempo written (at least 1 for writeFile to write); ppq: the file's division.
    OTMidiFile(unsigned bpm, double lengthBeats, unsigned ppq);
    ~OTMidiFile();
    OTMidiFile(const OTMidiFile&) = delete;
    OTMidiFile& operator=(const OTMidiFile&) = delete;

    // Files the event into the track of its status byte's channel; false only for a null event.
    bool addEvent(const VstMidiEvent* event, double beats);
    // Closes every held note of every track with one note-off (velocity 0) at beats.
    void finishNoteOn(double beats);
    // Tracks holding events.
    unsigned getNumTracks() const;
    // Writes the file; false, with nothing written, when the tempo is 0 or a delta needs more
    // than four variable-length bytes, or the path cannot be opened; false after a failed write
    // or close (the file at the path then stays as it was).
    bool writeFile(const char* path);

    // The pieces of the layout, written to the open file; false on a failed write.
    bool writeFileHeader();
    bool writeTempo();
    bool writeTimeSignature();
    bool writeTrackEnd();
    // "MTrk" and a length placeholder whose file position goes to lengthPosition.
    bool writeTrackHeader(int unused, int* lengthPosition);
    // A variable-length quantity; the bytes written, 0 on a failed write.
    int writeVarBit(int value);
    void doDrag() {}

    OTMidiTrack tracks[kTracks];
    std::uint32_t ppq;
    std::uint32_t bpm;
    std::uint32_t lastTick = 0;
    std::string fileName;

private:
    bool writeBytes(const void* bytes, std::size_t n);
    bool writeTrack(const OTMidiTrack& track);
    bool deltasFit() const;

    std::FILE* file = nullptr;
};

#pragma once
// OTSampleData: one sample held as 16-bit frames (one or two channels) with a loop, its name,
// the file it came from and its rate. Loads WAV/AIFF files through OTAudiofile, stores itself
// as a chunk block (the frames or only the path), exports a WAV file, and offers the editing
// operations of a sample editor. Rompler zones embed one; audio views draw `left`.

#include <atomic>
#include <string>

#include "OTLib/base/OTChunkableClass.h"

class OTSampleData : public OTChunkableClass
{
public:
    static constexpr unsigned int kBlockMagic = 0xE6D0324A;
    static constexpr int kBlockVersion = 1;
    // 0.99 of full scale, the level normalising aims at.
    static constexpr float kNormalizeLevel = 32439.33f;
    // Extra elements behind the last frame of buffers filled from memory or a block.
    static constexpr int kGuardElements = 5;

    // Words a reader can still take from the chunk (memory or file).
    static long long chunkWordsLeft(OTChunk& chunk);

    OTSampleData();
    ~OTSampleData() override;
    OTSampleData(const OTSampleData&) = delete;
    OTSampleData& operator=(const OTSampleData&) = delete;

    // The sample block; 1 success, 0 a named file that could not be loaded, 3 a block whose
    // frames do not fit in what the chunk holds (nothing is allocated then).
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;

    // A WAV or AIFF file; progress (0..1) goes to the callback while reading. True on success;
    // on failure nothing changes.
    virtual bool load(char* file, void (*progress)(float, void*), void* user);
    // Writes <folder>/<name>.wav, the first channel in both channels; always 0.
    virtual int save(const char* folder);
    // Frees the frames; path and name become "empty".
    virtual void clear();
    // Copies n frames of each given channel (second may be null) at the given rate in Hz.
    virtual void load(short* first, short* second, int n, float rate);

    // Scales to level × 0.99 of full scale; a silent sample is left alone.
    void normalize(float level);
    // Largest absolute frame value of both channels; 0 without data.
    float getMax() const;
    // Scales frames and the first guard element, clipped to ±32767.
    void mult(float factor);
    // Snaps start and end (−1: the current value) to the next rising zero crossings.
    void setLoop(int start, int end);
    // Moves the loop start (start true) or end to the next / previous rising zero crossing
    // from origin (−1: the current point).
    void nextZero(bool start, int origin);
    void prevZero(bool start, int origin);
    void findFirstZeroCross();
    // Removes n frames from the start; n at or above the length empties the frames.
    void cutStart(int n);
    // Removes n frames from the end (the buffers stay); n above the length cuts all.
    void cutEnd(int n);
    // Fades the s frames before the loop end into the s frames before the loop start.
    void xfade(int size, int unused);
    void autoAdjust(int&, int&) {}

    std::string path = "empty";
    std::string name = "empty";
    void (*changedCallback)(OTSampleData*, void*) = nullptr;
    void* changedCallbackData = nullptr;
    short* left = nullptr;
    short* right = nullptr;
    int loopStart = 0;
    int loopEnd = 0;
    int length = 0;
    int firstZeroCross = 0;
    float lengthFloat = 0.0f;
    float sampleRate = 44100.0f;
    // The replacing side sets `loading` and waits while an audio-side reader holds `inUse`;
    // the reader keeps away while `loading` is set.
    std::atomic<bool> loading{false};
    std::atomic<bool> inUse{false};
    bool embedded = false;
    bool writeEmpty = false;
    bool loopOn = false;
    bool changed = false;
    // Play position drawn by audio views; -1 when nothing plays.
    float position = -1.0f;

private:
    // Sets `loading` and waits (1 ms steps) until no reader holds the buffers.
    void beginReplace();
    // Frees both buffers under the replacement protocol; length 0.
    void freeFrames();
    void endReplace() { loading.store(false, std::memory_order_release); }
    bool risingZeroAt(int i) const;
    // Reads one channel of packed frames into a new buffer (or passes over them).
    short* readFrames(OTChunk& chunk, int count, bool skip);
};

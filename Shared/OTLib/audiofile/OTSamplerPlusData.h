#pragma once
// OTSamplerPlusData: the sample of the analysing sample player. Holds an audio file as two
// aligned float channels, the period map that gives every frame the start of its pitch period
// (analysed once and cached beside the file as "<name>.otaf"), and the grain readers of the
// voices that play it. Stores its file reference relative to the user's sample folder and finds
// a moved file again by name.
//
// Editor and audio side meet in two flags: a loader clears `ready`, then waits (1 ms steps,
// at most 2000) while a voice holds `busy`; a voice sets `busy` first and plays only while
// `ready` is set, so the audio side never waits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/dsp/OTGrainReadWD.h"

// Told after new data was installed.
struct OTSamplerPlusDataListener {
    void (*function)(void*) = nullptr;
    void* argument = nullptr;
};

class OTSamplerPlusData : public OTChunkableClass
{
public:
    static constexpr unsigned int kBlockMagic = 0x736D7070;
    static constexpr int kBlockVersion = 2;
    static constexpr int kGrainsPerVoice = 16;
    static constexpr int kWaitTries = 2000;  // 1 ms each
    static constexpr int kWindowSize = 32;

    // The frames a file must exceed to be played: (rate div 14700) x 1216.
    static uint64_t minimumFrames(uint64_t sampleRate) { return sampleRate / 14700 * 1216; }
    // The cache file beside an audio file: its folder, its name without extension, ".otaf".
    static std::string cachePath(const std::string& path);
    // The user's sample folder ("contentpath" + "/Samples/"); empty when "contentpath" is unset.
    static std::string sampleFolder();

    OTSamplerPlusData();
    ~OTSamplerPlusData() override;
    OTSamplerPlusData(const OTSamplerPlusData&) = delete;
    OTSamplerPlusData& operator=(const OTSamplerPlusData&) = delete;

    // Grain readers and countdowns for n voices (n >= 1); called once, before any voice plays.
    void init(int n);
    // Loads an audio file (16-bit copies on request). False for a missing, unreadable, rate-less
    // or too short file (the object is then without data), or when a voice stays busy (the
    // old data stays, not ready).
    bool loadFile(const char* path, bool make16Bit);
    // Adopts two buffers of OTAlocAligned blocks holding at least n + 1 floats; a null left
    // buffer, n = 0 or a rate of 0 only frees the old data.
    void setData(float* l, float* r, unsigned int n, unsigned long rate);
    // Frees the buffers and the period map; the owner calls it while no voice plays.
    void clear();
    // x 32767 with clipping, truncated toward zero; both channels of n frames.
    static void Float32_To_Int16(short** out, float** in, unsigned long n);
    // Searches folder (ending in "/") and its sub-folders for a file called name (compared
    // without extension when asked) and loads the first match that loads.
    bool findAndLoadFile(const std::string& folder, const std::string& fileName, bool withoutExtension);

    // The block: magic, version 2, the path relative to the sample folder ("empty" for none).
    // 1 loaded (or empty), 0 file not found, 2 newer version, 3 foreign or cut block.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;
    void setPresetName(const char* text) override;
    char* getPresetNamePtr() override { return name.data(); }
    char* getPresetFolderPtr() override { return folderName.data(); }

    std::unique_ptr<OTGrainReadWD[]> grainReaders;
    std::unique_ptr<int32_t[]> grainCountdown;
    std::atomic<uint8_t> busy{0};
    std::atomic<uint8_t> ready{0};
    int32_t voices = 1;
    uint64_t sampleRate = 0;
    uint64_t frames = 0;
    uint64_t viewStart = 0;
    uint64_t viewLength = 0;
    float* left = nullptr;
    float* right = nullptr;
    int16_t* left16 = nullptr;
    int16_t* right16 = nullptr;
    std::string name = "Load Sample";
    std::string path;
    std::string folderName;
    int32_t* periodMap = nullptr;  // frames + 1 entries, each within 0 .. frames - 1
    int32_t analysisMode = 0;      // 4 and 5 switch the analysis off
    OTSamplerPlusDataListener* dataListener = nullptr;

private:
    // Clears `ready` and waits for the voices to let go; false when one stays busy.
    bool stopVoices();
    void freeBuffers();
    // Fills the period map from a cache of exactly the right size, else analyses and rewrites it.
    void buildPeriodMap(const std::string& cache);
    void tellListener();
};

#pragma once
// OTSliceSampler: sixteen layers, each an audio file cut into up to sixteen slices by seventeen
// markers, played by sixteen attack-hold-release voices into two control-period buffers. The
// decoded audio lives in sixteen shared slots, so layers that load one file share one copy.
// The sampler stores itself as a chunk block (paths relative to the samples folder, moved files
// searched for by name), takes part in dimensional copy and paste through
// s_slicerDimensionalCopyHelper, and records snapshot undo through the context's undo manager.
//
// Editor and audio side meet in two flags: loads and block reads set `loading` and wait
// (1 ms steps, at most 2000) while `process` holds `audioBusy`; `process` raises `audioBusy`
// before it looks at `loading`, so the audio side never waits; `trigger` does the same. The
// editing operations (slicing, layer selection, paste) keep the audio side out like a load.
// `trigger` and `process` run on one thread at a time.

#include <atomic>
#include <cstdint>
#include <string>

#include "OTLib/base/OTChunkableClass.h"
#include "OTLib/base/OTInitInterface.h"

class OTSystemInfo;

// One voice: an interpolating reader of a stretch of a slot with an attack, hold and release.
class OTSliceSampleReader
{
public:
    enum Stage : uint32_t { kAttack = 0, kHold = 1, kRelease = 2, kEnded = 3 };

    // Plays length source frames from left/right at a pitch in semitones (held within
    // -128 .. 127.999) times ratio (file rate / system rate, above 0); attack, hold and release
    // are fractions 0..1 of the output length, gain a linear factor.
    void start(float pitch, float attack, float release, float gain, float hold, bool reverse, float* left,
               float* right, unsigned long length, OTSystemInfo& info, float ratio);
    // Releases over 40 samples from the current level.
    void softQuit();
    // Adds n samples to the two buffers; false once the voice has ended.
    bool process(float* leftOut, float* rightOut, int n);

    float* left = nullptr;
    float* right = nullptr;
    double position = 0.0;
    float increment = 0.0f;
    float attackStep = 0.0f;
    float releaseStep = 0.0f;
    float gain = 0.0f;
    float level = 0.0f;
    uint32_t stage = kEnded;
    uint64_t holdCount = 0;
    uint64_t samplesLeft = 0;
    uint64_t length = 0;
    uint64_t slice = 0;  // 17 for the whole-range preview
    uint8_t active = 0;
};

// One audio slot, shared by the layers that load its file.
struct OTSliceAudioData {
    OTSliceAudioData() = default;
    ~OTSliceAudioData();
    OTSliceAudioData(const OTSliceAudioData&) = delete;
    OTSliceAudioData& operator=(const OTSliceAudioData&) = delete;
    // Frees both buffers and forgets the file.
    void free();

    std::string path;        // empty while the slot is free
    float* left = nullptr;   // length + 1 values, 16-byte aligned; null while free
    float* right = nullptr;
    float ratio = 1.0f;      // file rate / system rate
    uint64_t length = 0;
    uint32_t refCount = 0;   // layers using the slot
};

class OTSliceSampler : public OTChunkableClass, public OTInitInterface
{
public:
    static constexpr int kLayers = 16;
    static constexpr int kSlots = 16;
    static constexpr int kVoices = 16;
    static constexpr int kMarkers = 17;
    static constexpr uint64_t kNoSlot = 20;
    static constexpr unsigned int kBlockMagic = 0x7364636D;
    static constexpr int kBlockVersion = 4;
    static constexpr int kWaitTries = 2000;  // 1 ms each
    static constexpr unsigned long kPreviewSlice = 17;
    static constexpr unsigned long kReleaseAll = 18;
    static constexpr unsigned long kMinimumTriggerFrames = 201;

    OTSliceSampler(OTSystemInfo& info, unsigned long initLayer, bool isClone);
    ~OTSliceSampler() override;
    OTSliceSampler(const OTSliceSampler&) = delete;
    OTSliceSampler& operator=(const OTSliceSampler&) = delete;

    // Loads a file into a layer (below 0: the current one). Without noUndo it records an
    // undo snapshot, gives back the layer's previous slot and slices by `sensitivity`. ask lets
    // the user choose the file (only with an undo manager). data and size are not used.
    bool loadFile(const char* path, bool noUndo, int layer, bool ask, unsigned char* data, unsigned long size);
    // Search for a file with the base name of name, in folder and then in the user preset
    // folders "presetuserpath100" .. 103; loads it without undo.
    bool findAndLoadFile(const std::string& folder, const std::string& name, int layer);
    bool findAndLoadFile2(const std::string& folder, const std::string& name, int layer);

    // The block: 1 read, 2 newer version, 3 foreign, cut, or the audio side stayed busy (a cut
    // or foreign block changes no layer). Missing files leave their layers empty.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;
    void setPresetName(const char* name) override;
    char* getPresetNamePtr() override { return presetName.data(); }

    void setYLayer(unsigned long layer);
    void clear(int) {}

    // Copy and paste of the current layer through s_slicerDimensionalCopyHelper.
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    OTInitInterface* createClone() override;

    // Markers of the current layer: by onsets (sensitivity 0..1, more onsets when larger), at
    // random, in sixteen equal slices, or sorted after a view moved them.
    void doSensSlice(float sensitivity);
    void doRandSlice();
    void doMathSlice();
    void fixMarker();

    // Slices 0..15 start a slice on a free voice, 17 toggles the whole-range preview, 18
    // releases every voice. length: source frames, or -1 for the whole slice.
    void trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold, bool reverse,
                 float length);
    // Renders one control period (as long as the buffers allow) into outLeft and outRight.
    void process();

    bool isClone;
    std::atomic<uint8_t> audioBusy{0};
    uint8_t layerLoaded[kLayers] = {};
    float* outLeft = nullptr;
    float* outRight = nullptr;
    uint64_t outLength = 0;  // frames the output buffers hold
    uint64_t rangeStart[kLayers] = {};
    uint64_t rangeEnd[kLayers] = {};
    uint64_t sampleFrames[kLayers] = {};
    uint64_t changeCount = 1234;
    uint64_t playCount = 431;
    uint64_t viewCounter = 0;  // views' own counter; nothing here changes it
    int currentLayer = 0;
    OTSliceSampleReader voices[kVoices];
    OTSliceAudioData audioData[kSlots];
    uint64_t layerAudio[kLayers];
    float previewActive = 0.0f;
    float sensitivity = 0.5f;
    float highlightSlice = -1.0f;
    std::atomic<float> auditionSlice{-1.0f};
    std::string storedPath[kLayers];
    OTSystemInfo& systemInfo;
    OTSliceSampleReader* playList[kVoices] = {};
    uint64_t playListCount = 0;
    uint64_t sliceCount[kLayers] = {};
    uint64_t markers[kLayers][kMarkers] = {};
    float layerRatio[kLayers];
    std::string presetName;
    std::string layerName[kLayers];
    std::string layerPath[kLayers];
    unsigned char* layerBlock[kLayers] = {};
    uint64_t layerBlockSize[kLayers] = {};
    std::atomic<uint8_t> loading{0};
    uint8_t chokeOnTrigger = 0;

private:
    // Waits while the audio side renders; false when it stays busy.
    bool waitForAudio();
    void stopAllVoices();
    // The release rule: one layer fewer; the last one frees the slot.
    void releaseSlot(uint64_t slot);
    void publishLastSliceIndex();
    bool currentLayerHasAudio() const;
    // Sets voice 0 up for the preview envelope over len frames from frame `from`.
    void startPreviewVoice(uint64_t from, uint64_t len, uint64_t slice);
    // The work of trigger, while the editor side keeps away.
    void startVoices(unsigned long slice, float pitch, float attack, float release, float gain, float hold,
                     bool reverse, float length);
    void recordUndo();
};

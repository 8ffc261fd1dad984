/*
 * Plays slices of audio files: a layer refers to a reference-counted slot of decoded float audio,
 * consecutive markers bound its slices, and a fixed set of voices reads them into the output
 * buffers. Control comes in through trigger, or through auditionSlice inside process, which mixes
 * the voices in playList and drops those that ended. Loading, slicing and block reading raise
 * loading first and then wait until audioBusy is down. Voices hold bare pointers into the slots,
 * so they are stopped before a slot's audio is freed.
 */
#include "OTLib/audiofile/OTSliceSampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "OTLib/audiofile/OTAudioFiles.h"
#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/audiofile/OTSampleFolders.h"
#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTArray.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTUndoManager.h"
#include "OTLib/gui/OTFileChooser.h"

namespace {

// The frames a file must exceed to be sliced: (rate div 14700) x 1216.
uint64_t minimumFrames(uint64_t sampleRate) { return sampleRate / 14700 * 1216; }

// Restores the loading flag a scope found, so a block read keeps the audio side out across
// the loads it makes.
class LoadingScope
{
public:
    // Scopes nest: read raises the flag from 0 to 1, each loadFile inside it finds 1 and puts 1
    // back, and the end of read's scope lowers it to 0. Storing a plain 0 at the end would let the
    // audio side in between two loads.
    explicit LoadingScope(std::atomic<uint8_t>& flag) : flag(flag), before(flag.exchange(1)) {}
    ~LoadingScope() { flag.store(before); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    std::atomic<uint8_t>& flag;
    uint8_t before;
};

}  // namespace

// ---- voice ----------------------------------------------------------------------------------

void OTSliceSampleReader::start(float pitch, float attack, float release, float newGain, float hold, bool reverse,
                                float* l, float* r, unsigned long frames, OTSystemInfo& info, float ratio)
{
    // Cleared first so that a voice refused below stays inactive; startVoices looks at active to
    // learn whether the start worked.
    active = 0;
    // The negated comparison also turns away a NaN ratio.
    if (!(ratio > 0.0f) || frames == 0 || l == nullptr || r == nullptr)
        return;
    // The output samples the voice may last, without regard to pitch: 44100 frames at ratio 0.5
    // give 88200. A voice pitched up runs out of frames first; one pitched down is ended by
    // samplesLeft before it has read them all.
    const double steps = static_cast<double>(frames) / ratio;
    if (!(steps >= 1.0))
        return;
    // The semitone table covers -128 .. +128; the fraction reads toward the next entry.
    const float x = (pitch == pitch ? std::clamp(pitch, -128.0f, 127.999f) : 0.0f) + 128.0f;
    // x lies within 0 .. 255.999, so i is 0 .. 255. A NaN pitch counts as 0 and reads entry 128.
    const int i = static_cast<int>(x);
    const float semitone = info.semitoneRatios[i].value + info.semitoneRatios[i].step * (x - static_cast<float>(i));
    increment = semitone * ratio;
    length = frames;
    samplesLeft = static_cast<uint64_t>(steps);
    position = 0.0;
    if (reverse) {
        // Reverse reading begins on the last frame and ends when position falls below 0.
        increment = -increment;
        position = static_cast<double>(frames - 1);
    }
    // Borrowed pointers to the first frame of the slice inside a slot; the slot must keep its
    // buffers while the voice is active.
    left = l;
    right = r;
    gain = newGain;

    // Attack, hold and release are shares of the time left over. With 10080 samples and attack
    // 0.1, a is 10000 x 0.1 + 40 = 1040; hold 0.5 then takes (10080 - 1040 - 40) x 0.5 = 4500, and
    // release 1 gets the remaining 10080 - 1040 - 4500 - 1 = 4539.
    const float a = std::max((static_cast<float>(samplesLeft) - 80.0f) * attack + 40.0f, 1.0f);
    attackStep = 1.0f / a;
    const int64_t wholeA = static_cast<int64_t>(a);
    const float holdProduct = static_cast<float>(static_cast<int64_t>(samplesLeft) - wholeA - 40) * hold;
    int64_t h = 0;
    if (holdProduct < 0.0f) {
        // Too short for attack and hold: the voice ends by its output length, never released.
        holdCount = samplesLeft + 1;
        h = static_cast<int64_t>(samplesLeft);
    } else {
        h = static_cast<int64_t>(holdProduct);
        // One more than h because process decrements before it tests for 0; a count of 0 would
        // wrap around and hold on.
        holdCount = static_cast<uint64_t>(h) + 1;
    }
    const int64_t r0 = std::max<int64_t>(
        static_cast<int64_t>(static_cast<float>(static_cast<int64_t>(samplesLeft) - wholeA - h - 1) * release), 0);
    // Without room for a release, or with release 0, the level falls from 1 to 0 in about 40
    // samples.
    releaseStep = r0 > 0 ? -1.0f / static_cast<float>(r0) : -0.025f;
    level = 0.0f;
    stage = kAttack;
    active = 1;
}

// Fades from whatever level is reached, in about 40 samples: level 0.5 gives a step of -0.0125.
// The voice stays active meanwhile and frees itself in process.
void OTSliceSampleReader::softQuit()
{
    stage = kRelease;
    releaseStep = level * -0.025f;
}

// Adds to the output instead of overwriting it, so the caller clears the buffers once and then
// mixes all voices. False means the voice has ended and has already cleared active; a call with n
// below 1 leaves it as it was.
bool OTSliceSampleReader::process(float* leftOut, float* rightOut, int n)
{
    if (n < 1)
        return true;
    // Envelope times gain is kept across samples and recomputed where the level moves, in attack
    // and release; during hold it stays as it is.
    float g = level * gain;
    const double end = static_cast<double>(length);
    for (int i = 0; i < n; ++i) {
        const uint64_t k = static_cast<uint64_t>(position);
        // The last frame has no successor inside the slice, so it interpolates toward frame 0
        // instead of reading past the end.
        const uint64_t next = k + 1 < length ? k + 1 : 0;
        const float frac = static_cast<float>(position - static_cast<double>(k));
        const float l = left[k] + (left[next] - left[k]) * frac;
        const float r = right[k] + (right[next] - right[k]) * frac;
        float f = g;
        // Fades the last 40 source frames: factor 1 at frame length - 40, 0.025 at the last one.
        // The length test comes first because length - 40 is unsigned and would wrap on a shorter
        // slice. A reversed voice starts in this zone and so fades in through it.
        if (length >= 40 && position > static_cast<double>(length - 40))
            f *= 1.0f - 0.025f * static_cast<float>(static_cast<int64_t>(k) - static_cast<int64_t>(length - 40));
        // The same fade counted in output samples, for voices that run out of time before they run
        // out of frames: 40 left gives 1, 1 left gives 0.025. Both fades multiply when they
        // overlap.
        if (samplesLeft <= 40)
            f *= 0.025f * static_cast<float>(samplesLeft);
        leftOut[i] += l * f;
        rightOut[i] += r * f;

        position += increment;
        // Must come before the next round, which casts position to unsigned and indexes with it; a
        // negative or too large one would read outside the slice.
        if (position >= end || position < 0.0 || --samplesLeft == 0) {
            active = 0;
            return false;
        }
        switch (stage) {
        case kAttack:
            level += attackStep;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = kHold;
            }
            g = level * gain;
            break;
        case kHold:
            if (--holdCount == 0)
                stage = kRelease;
            break;
        case kRelease:
            level += releaseStep;
            if (level <= 0.0f) {
                level = 0.0f;
                stage = kEnded;
                active = 0;
                return false;
            }
            g = level * gain;
            break;
        default:
            break;
        }
    }
    return true;
}

// ---- slots ----------------------------------------------------------------------------------

OTSliceAudioData::~OTSliceAudioData()
{
    free();
    refCount = 0;
}

// Clearing path together with the buffers keeps loadFile from matching an empty slot. refCount is
// left alone: the callers set it, and read relies on the two being separate.
void OTSliceAudioData::free()
{
    OTDeAlocAligned(left);
    OTDeAlocAligned(right);
    left = right = nullptr;
    path.clear();
}

// ---- sampler --------------------------------------------------------------------------------

OTSliceSampler::OTSliceSampler(OTSystemInfo& info, unsigned long layer, bool clone) : isClone(clone), systemInfo(info)
{
    initLayer = layer;
    copyGroup = -1;
    // The output buffers are sized once, here; process limits its block to outLength should the
    // control rate grow later.
    outLength = static_cast<uint64_t>(std::max(info.controlRateI, 1));
    outLeft = static_cast<float*>(OTAlocAlignedZeroed(outLength * sizeof(float)));
    outRight = static_cast<float*>(OTAlocAlignedZeroed(outLength * sizeof(float)));
    // With length 0, process handles zero samples and never touches the null buffers.
    if (!outLeft || !outRight)
        outLength = 0;
    for (int k = 0; k < kLayers; ++k) {
        layerAudio[k] = kNoSlot;
        layerRatio[k] = 1.0f;
        layerName[k] = "empty";
    }
    // A clone only carries copied settings, so it is not registered; the destructor tests the same
    // flag to keep both calls paired.
    if (!isClone)
        systemInfo.addInitInterface(this);
}

OTSliceSampler::~OTSliceSampler()
{
    if (!isClone)
        systemInfo.removeInitInterface(this);
    OTDeAlocAligned(outLeft);
    OTDeAlocAligned(outRight);
}

// Raise loading before calling this. Otherwise a new audio call could begin right after the flag
// was seen down. On false the audio side may still be reading, so the caller must leave the layers
// alone.
bool OTSliceSampler::waitForAudio()
{
    for (int tries = 0; audioBusy.load() != 0; ++tries) {
        if (tries >= kWaitTries)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Cuts at once, without a fade. Entries in playList remain, so callers that need an empty list
// also reset playListCount.
void OTSliceSampler::stopAllVoices()
{
    for (OTSliceSampleReader& v : voices)
        v.active = 0;
}

// Drops one layer's claim and frees the audio with the last claim. Slot numbers outside the table
// are ignored, and a count already at 0 does not wrap.
void OTSliceSampler::releaseSlot(uint64_t slot)
{
    if (slot >= kSlots)
        return;
    OTSliceAudioData& d = audioData[slot];
    if (d.refCount > 0)
        --d.refCount;
    if (d.refCount == 0)
        d.free();
}

// sliceCount counts markers, and a slice needs two: 17 markers make slices 0 .. 15 and publish 16,
// no markers publish -1.
void OTSliceSampler::publishLastSliceIndex()
{
    systemInfo.lastSliceIndex = static_cast<float>(sliceCount[currentLayer]) - 1.0f;
}

// layerLoaded alone is not enough for reading audio; this also proves that the slot number is in
// range and both channels exist, which the playback code relies on before it indexes audioData.
bool OTSliceSampler::currentLayerHasAudio() const
{
    const uint64_t slot = layerAudio[currentLayer];
    return layerLoaded[currentLayer] && slot < kSlots && audioData[slot].left && audioData[slot].right;
}

void OTSliceSampler::recordUndo()
{
    if (systemInfo.undoManager)
        systemInfo.undoManager->createUndo(static_cast<OTChunkableClass*>(this));
}

// Loads into the given layer, or the current one when layer is negative. noUndo is the mode read
// uses: no undo step, no new slicing, and the previous slot is not released because read has
// already reset all claims. False is also the result when an empty path clears the layer.
bool OTSliceSampler::loadFile(const char* path, bool noUndo, int layer, bool ask, unsigned char*, unsigned long)
{
    if (layer < 0)
        layer = currentLayer;
    if (layer >= kLayers)
        return false;
    LoadingScope scope(loading);
    std::string file = path ? path : "";
    if (ask) {
        file.clear();
        if (systemInfo.undoManager) {
            char chosen[OTFileChooser::kLongPath] = {};
            // The zeroed array and the limit of one less than its size keep the text terminated
            // when a long path is cut.
            std::strncpy(chosen, path ? path : "", sizeof(chosen) - 1);
            OTFileChooser chooser(nullptr, nullptr, nullptr);
            unsigned char* block = nullptr;
            unsigned long blockSize = 0;
            if (!chooser.load(chosen, "wav", &block, &blockSize) || std::strcmp(chosen, "EMPTY") == 0)
                return false;
            if (block) {
                layerBlock[layer] = block;
                layerBlockSize[layer] = blockSize;
            }
            file = chosen;
        }
    }
    // Nothing the audio side reads changes before it has let go.
    if (!waitForAudio())
        return false;
    playListCount = 0;
    layerLoaded[layer] = 0;
    stopAllVoices();
    previewActive = 0.0f;
    const uint64_t previous = layerAudio[layer];
    // An empty path unloads the layer: its claim is given up and the slot number removed, so a
    // later load cannot release it twice.
    if (file.empty()) {
        releaseSlot(previous);
        layerAudio[layer] = kNoSlot;
        return false;
    }
    // Taken while path, name, range and markers are still the old ones.
    if (!noUndo)
        recordUndo();
    // Set before the file is opened, so a layer whose file cannot be found keeps its reference and
    // write can store it again.
    layerPath[layer] = file;
    layerName[layer] = getFileNameWithoutExtension(file);
    rangeStart[layer] = rangeEnd[layer] = 0;
    playListCount = 0;
    ++changeCount;

    for (int s = 0; s < kSlots; ++s) {
        OTSliceAudioData& d = audioData[s];
        if (!d.left || d.path != file)
            continue;
        // The new claim comes before the old one is released. When the layer reloads the file it
        // already has, the count goes 1, 2, 1; the other order would reach 0 and free the buffers
        // about to be used.
        ++d.refCount;
        sampleFrames[layer] = rangeEnd[layer] = d.length;
        rangeStart[layer] = 0;
        layerRatio[layer] = d.ratio;
        if (!noUndo)
            releaseSlot(previous);
        layerAudio[layer] = static_cast<uint64_t>(s);
        layerLoaded[layer] = 1;
        if (!noUndo)
            doSensSlice(sensitivity);
        return true;
    }

    // Picks an empty slot first, then one that holds audio no layer claims. Keeping unclaimed
    // audio as long as possible lets read find its files again in memory.
    int slot = -1;
    for (int s = 0; s < kSlots && slot < 0; ++s)
        if (!audioData[s].left)
            slot = s;
    for (int s = 0; s < kSlots && slot < 0; ++s) {
        if (audioData[s].refCount == 0) {
            audioData[s].free();
            slot = s;
        }
    }
    // The layer's own slot is taken over only when no other layer plays it.
    if (slot < 0 && previous < kSlots && audioData[previous].refCount <= 1)
        slot = static_cast<int>(previous);
    if (slot < 0)
        return false;
    OTSliceAudioData& d = audioData[slot];
    const bool ownSlot = previous == static_cast<uint64_t>(slot);
    d.free();
    // When the layer's own slot was taken over, its old audio is already gone, so the layer must
    // let go of the number. With another slot the layer keeps its old number and claim, but
    // layerLoaded stays 0 and it does not play.
    auto fail = [&]() {
        d.free();
        d.refCount = 0;
        if (ownSlot)
            layerAudio[layer] = kNoSlot;
        return false;
    };

    OTAudioFiles files;
    std::string title;
    const uint32_t frames = files.openFile(file.c_str(), &title, 44100.0f);
    sampleFrames[layer] = d.length = frames;
    OTAudioFileBase* audio = files.getAudioFile();
    if (frames == 0 || audio == nullptr)
        return fail();
    if (!title.empty())
        layerName[layer] = title;
    rangeEnd[layer] = frames;
    rangeStart[layer] = 0;
    // A file without a rate would stop every voice's step.
    const float ratio = static_cast<float>(audio->sampleRate) / systemInfo.sampleRate;
    if (!(ratio > 0.0f) || !std::isfinite(ratio))
        return fail();
    layerRatio[layer] = d.ratio = ratio;
    d.path = file;
    // One zeroed frame more than the file has.
    d.left = static_cast<float*>(OTAlocAlignedZeroed((static_cast<unsigned long>(frames) + 1) * sizeof(float)));
    d.right = static_cast<float*>(OTAlocAlignedZeroed((static_cast<unsigned long>(frames) + 1) * sizeof(float)));
    float* channels[2] = {d.left, d.right};
    // The division is a whole-number one: 44100 and 48000 both give 3 x 1216 = 3648, so such a
    // file needs at least 3649 frames.
    if (!d.left || !d.right || !audio->getData(channels) || frames <= minimumFrames(audio->sampleRate))
        return fail();
    d.refCount = 1;
    // Its own slot was overwritten and its count set to 1 above; releasing it here would free the
    // new audio.
    if (!noUndo && !ownSlot)
        releaseSlot(previous);
    layerAudio[layer] = static_cast<uint64_t>(slot);
    layerLoaded[layer] = 1;
    publishLastSliceIndex();
    if (!noUndo)
        doSensSlice(sensitivity);
    return true;
}

// Tries the given folder first, then the user folders 100 .. 103 in that order, skipping those
// that are not set.
bool OTSliceSampler::findAndLoadFile(const std::string& folder, const std::string& name, int layer)
{
    if (findAndLoadFile2(folder, name, layer))
        return true;
    for (int k = 100; k <= 103; ++k) {
        const std::string key = "presetuserpath" + std::to_string(k);
        const std::string user = settingsFolder(key.c_str());
        if (!user.empty() && findAndLoadFile2(user, name, layer))
            return true;
    }
    return false;
}

// Depth first, in scan order. Names are compared without extension, so a "kick.aif" can stand in
// for "kick.wav". A match that fails to load does not end the search. folder must end in "/",
// since entry names are appended directly.
bool OTSliceSampler::findAndLoadFile2(const std::string& folder, const std::string& name, int layer)
{
    const std::string wanted = getFileNameWithoutExtension(name);
    std::vector<OTDirHelper> entries;
    OT_ScanFolder(folder.c_str(), entries, kOTFolderTypeBoth);
    for (const OTDirHelper& e : entries) {
        std::string inside = folder + e.name;
        if (e.isFolder) {
            if (inside.empty() || inside.back() != '/')
                inside += '/';
            if (findAndLoadFile2(inside, name, layer))
                return true;
        } else if (getFileNameWithoutExtension(e.name) == wanted &&
                   loadFile(inside.c_str(), true, layer, false, nullptr, 0)) {
            return true;
        }
    }
    return false;
}

// The order of fields is the one read expects, so a change here needs a new version number there.
// Positions are stored in 32 bits. A layer without a file ends after the text "empty", with no
// byte block behind it.
void OTSliceSampler::write(OTChunk& chunk)
{
    chunk.addInt(static_cast<int>(kBlockMagic));
    chunk.addInt(kBlockVersion);
    const std::string samples = settingsFolder("SamplesPath");
    for (int k = 0; k < kLayers; ++k) {
        for (int m = 0; m < kMarkers; ++m)
            chunk.addInt(static_cast<int>(static_cast<uint32_t>(markers[k][m])));
        chunk.addInt(static_cast<int>(sliceCount[k]));
        chunk.addInt(static_cast<int>(static_cast<uint32_t>(rangeStart[k])));
        chunk.addInt(static_cast<int>(static_cast<uint32_t>(rangeEnd[k])));
        if (layerPath[k].empty() || layerPath[k] == "empty") {
            chunk.addString("empty");
            continue;
        }
        // The shortened path goes back into layerPath itself, not only into the block. Code that
        // loads from layerPath later has to cope with a path lacking the sample folder, as the
        // paste does with its search by name.
        layerPath[k] = removeFirst(layerPath[k], samples);
        chunk.addString(layerPath[k].c_str());
        chunk.addBytes(layerBlock[k], static_cast<unsigned long>(layerBlockSize[k]));
    }
}

// Returns 1 when the block was read, even if some files were not found, 2 for a newer version, and
// 3 for a foreign or cut block or a busy audio side. A refused block may still have stopped the
// voices, but the layers keep their contents.
int OTSliceSampler::read(OTChunk& chunk, bool)
{
    LoadingScope scope(loading);
    if (!waitForAudio())
        return 3;
    playListCount = 0;
    ++changeCount;
    stopAllVoices();
    if (OTSampleData::chunkWordsLeft(chunk) < 2 || static_cast<unsigned int>(chunk.getInt()) != kBlockMagic)
        return 3;
    const int version = chunk.getInt();
    if (version > kBlockVersion)
        return 2;

    // The whole block is taken apart before anything changes, so a cut one changes no layer.
    struct Layer {
        int64_t markers[kMarkers];
        int64_t count;
        int64_t start = 0;
        int64_t end = 0;
        std::string path = "empty";
    };
    std::vector<Layer> parsed(kLayers);
    for (Layer& layer : parsed) {
        // Version 3 added the two range values, so a layer needs 17 + 1 + 2 = 20 words there and
        // 18 before. Checking first keeps getInt from running past the end.
        const long long words = kMarkers + 1 + (version >= 3 ? 2 : 0);
        if (OTSampleData::chunkWordsLeft(chunk) < words)
            return 3;
        for (int64_t& m : layer.markers)
            m = chunk.getInt();
        layer.count = chunk.getInt();
        if (version >= 3) {
            layer.start = chunk.getInt();
            layer.end = chunk.getInt();
        }
        std::string text;
        const OTBlockString kind = readBlockString(chunk, text);
        if (kind == OTBlockString::kMissing)
            return 3;
        if (kind == OTBlockString::kText)
            layer.path = text;
        // From version 4 on a byte block follows each real path; it is stepped over to reach the
        // next layer, not restored.
        if (version >= 4 && layer.path != "empty" && !skipBlockBytes(chunk))
            return 3;
    }

    for (int k = 0; k < kLayers; ++k) {
        layerAudio[k] = kNoSlot;
        layerPath[k] = layerName[k] = "empty";
    }
    // Only the claims are dropped; the buffers stay. loadFile can then pick up audio with the same
    // path without opening the file, and what is still unclaimed after the loop is freed there.
    for (OTSliceAudioData& d : audioData)
        d.refCount = 0;
    const std::string samples = settingsFolder("SamplesPath");
    for (int k = 0; k < kLayers; ++k) {
        const Layer& in = parsed[static_cast<size_t>(k)];
        layerLoaded[k] = 0;
        // 1 marker makes no slice; more than 17 do not exist.
        sliceCount[k] = in.count < 2 ? 0 : static_cast<uint64_t>(std::min<int64_t>(in.count, kMarkers));
        for (int m = 0; m < kMarkers; ++m)
            markers[k][m] = static_cast<uint64_t>(std::max<int64_t>(in.markers[m], 0));
        storedPath[k] = in.path;
        if (in.path == "empty")
            continue;
        bool ok = loadFile(in.path.c_str(), true, k, false, nullptr, 0);
        if (!ok && version == 1) {
            // Version 1 goes straight to the search by file name; from version 2 on the path is
            // first tried below the sample folder, the counterpart of what write removes.
            ok = findAndLoadFile(samples, getFileNameWithExtension(in.path), k);
        } else if (!ok && version >= 2) {
            ok = loadFile((samples + in.path).c_str(), true, k, false, nullptr, 0) ||
                 findAndLoadFile(samples, getFileNameWithExtension(in.path), k);
        } else if (!ok) {
            layerLoaded[k] = 1;
            continue;
        }
        if (!ok)
            continue;
        layerLoaded[k] = 1;
        const uint64_t frames = sampleFrames[k];
        // Older versions leave end at 0 and so keep the full range that loadFile set.
        if (in.end > 0) {
            rangeStart[k] = static_cast<uint64_t>(std::max<int64_t>(in.start, 0));
            rangeEnd[k] = static_cast<uint64_t>(in.end);
        }
        // Fits the stored range to the file found now: 5000 .. 9000 with a file of 4000 frames
        // becomes 0 .. 3999.
        if (rangeStart[k] >= frames)
            rangeStart[k] = 0;
        if (rangeEnd[k] > frames)
            rangeEnd[k] = frames - 1;
        if (rangeStart[k] > rangeEnd[k])
            std::swap(rangeStart[k], rangeEnd[k]);
        // A file found again by name may be shorter than the one the markers were made on.
        for (uint64_t& m : markers[k])
            m = std::min(m, frames);
    }
    for (OTSliceAudioData& d : audioData)
        if (d.refCount == 0)
            d.free();
    publishLastSliceIndex();
    return 1;
}

void OTSliceSampler::setPresetName(const char* name)
{
    layerName[currentLayer] = name ? name : "";
}

// Waits because trigger and process read currentLayer. Voices already sounding carry their own
// pointers, ratio and length, so they play on from the old layer. If the audio side stays busy the
// layer does not change.
void OTSliceSampler::setYLayer(unsigned long layer)
{
    if (layer >= static_cast<unsigned long>(kLayers) || static_cast<int>(layer) == currentLayer)
        return;
    LoadingScope scope(loading);
    if (!waitForAudio())
        return;
    currentLayer = static_cast<int>(layer);
    ++changeCount;
    publishLastSliceIndex();
}

// Copies the current layer into layer 0 of a new sampler, without any audio: the paste loads the
// file again from the path. The byte block is shared by pointer, not copied.
OTInitInterface* OTSliceSampler::createClone()
{
    auto* clone = new OTSliceSampler(systemInfo, static_cast<unsigned long>(initLayer), true);
    const int k = currentLayer;
    std::copy(std::begin(markers[k]), std::end(markers[k]), clone->markers[0]);
    clone->sliceCount[0] = sliceCount[k];
    clone->layerPath[0] = layerPath[k];
    clone->layerBlock[0] = layerBlock[k];
    clone->layerBlockSize[0] = layerBlockSize[k];
    clone->rangeStart[0] = rangeStart[k];
    clone->rangeEnd[0] = rangeEnd[k];
    clone->copyGroup = clone->dimensionalCopyGroup = copyGroup;
    return clone;
}

void OTSliceSampler::doDimensionalCopy(unsigned long first, unsigned long end)
{
    if (copyGroup == -1)
        return;
    dimensionalCopyGroup = copyGroup;
    s_slicerDimensionalCopyHelper.doDimensionalCopy(this, first, end);
}

// Takes the first held clone of the same copy group and loads its file into the current layer, as
// an undoable load.
void OTSliceSampler::doDimensionalPaste(unsigned long, unsigned long)
{
    const OTSliceSampler* clone = nullptr;
    for (OTInitInterface* held : s_slicerDimensionalCopyHelper.clones) {
        const auto* sampler = dynamic_cast<const OTSliceSampler*>(held);
        if (sampler && sampler->copyGroup == copyGroup) {
            clone = sampler;
            break;
        }
    }
    if (!clone)
        return;
    LoadingScope scope(loading);
    const std::string file = clone->layerPath[0];
    if (!loadFile(file.c_str(), false, -1, false, nullptr, 0))
        findAndLoadFile(settingsFolder("SamplesPath"), getFileNameWithExtension(file), currentLayer);
    if (!waitForAudio())
        return;
    const int k = currentLayer;
    // Has to follow the load, which slices the layer anew and resets its range; copied earlier,
    // these values would be overwritten.
    std::copy(std::begin(clone->markers[0]), std::end(clone->markers[0]), markers[k]);
    sliceCount[k] = clone->sliceCount[0];
    rangeStart[k] = clone->rangeStart[0];
    rangeEnd[k] = clone->rangeEnd[0];
    publishLastSliceIndex();
}

// ---- slicing --------------------------------------------------------------------------------

void OTSliceSampler::doSensSlice(float value)
{
    LoadingScope scope(loading);
    if (!currentLayerHasAudio() || !waitForAudio())
        return;
    stopAllVoices();
    playListCount = 0;
    previewActive = 0.0f;
    recordUndo();

    struct Row {
        float hold, lookBack, ratio, rise;
    };
    static constexpr Row kTable[4] = {
        {120.0f, 22.0f, 4.0f, 0.4f}, {88.0f, 16.0f, 1.0f, 0.2f}, {36.0f, 12.0f, 0.05f, 0.01f}, {36.0f, 12.0f, 0.05f, 0.01f}};
    // Higher sensitivity means shorter times and lower thresholds. For 0.5, x is 1.1, a tenth of
    // the way from row 1 to row 2: hold 82.8 ms, look-back 15.6 ms, ratio 0.905, rise 0.181.
    const float s = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.5f;
    const float x = s * 1.8f + 0.2f;
    // x reaches 2.0 at full sensitivity; the limit of 2 and the repeated last row keep i + 1
    // inside the table.
    const int i = std::min(static_cast<int>(x), 2);
    const float f = x - static_cast<float>(i);
    auto lerp = [&](float Row::*field) { return kTable[i].*field + (kTable[i + 1].*field - kTable[i].*field) * f; };
    const float holdMs = lerp(&Row::hold);
    const float lookBackMs = lerp(&Row::lookBack);
    const float ratioThreshold = lerp(&Row::ratio);
    const float riseThreshold = lerp(&Row::rise);

    const int k = currentLayer;
    const OTSliceAudioData& d = audioData[layerAudio[k]];
    // Makes a peak fall in a straight line to 0 over twice the hold time: 82.8 ms at 44.1 samples
    // per ms gives about 7303 frames. The tiny addend avoids a division by zero.
    const float fallFactor = static_cast<float>(1.0 / (2.0 * holdMs * systemInfo.samplesPerMs + 1e-9));
    const float lookBack = lookBackMs * systemInfo.sampleRate * 0.001f;
    // In file frames, 132 at ratio 1, so a marker lies slightly ahead of the detected attack.
    const uint64_t preRoll = static_cast<uint64_t>(d.ratio * 132.3f);
    const float holdStep = 1.0f / (systemInfo.controlTicksPerMs * holdMs);
    const int tickLength = std::max(systemInfo.controlRateI, 1);

    OTArray<float> history;
    history.memoryManager = systemInfo.memoryManager;
    history.registerFlag = systemInfo.memoryManager != nullptr;
    const long historyLength = std::max(static_cast<long>(systemInfo.sampleRate), 1L);
    if (!history.alloc(static_cast<unsigned long>(historyLength)))
        return;

    float level = 0.0f, fall = 0.0f, hold = 0.0f, delayed = 0.0f;
    int previous = 0;
    long w = 0;
    int tick = 1;
    uint64_t found = 0;
    bool full = false;
    const uint64_t frames = std::min(sampleFrames[k], d.length);
    for (uint64_t n = rangeStart[k]; n < frames; ++n) {
        if (--tick == 0) {
            tick = tickLength;
            // After a marker no decision is made until hold has run down, which takes holdMs in
            // control ticks and keeps one attack from setting several markers.
            if (hold > 0.0f) {
                hold -= holdStep;
            } else {
                // An earlier level of 0 would divide by zero; 2 stands in, so a level of 0.5 out
                // of silence counts as ratio 0.25.
                const float divisor = delayed == 0.0f ? 2.0f : delayed;
                const int decision = level / divisor > ratioThreshold && std::fabs(level - delayed) > riseThreshold;
                // Only the change from 0 to 1 sets a marker. After the hold time the condition
                // must first turn false before another attack can count.
                if (decision != previous) {
                    previous = decision;
                    if (decision == 1) {
                        markers[k][found++] = n > preRoll ? n - preRoll : 0;
                        // The table is full; leaving now keeps found from indexing past it and
                        // skips the closing marker below.
                        if (found == kMarkers) {
                            full = true;
                            break;
                        }
                        hold = 1.0f;
                    }
                }
            }
        }
        const float v = std::max(d.left[n], d.right[n]);
        level = std::max(level - fall, 0.0f);
        if (level < v) {
            level = v;
            fall = v * fallFactor;
        }
        history.data[w] = level;
        // history is a ring of one second, and the look-back is at most 22 ms, so adding the
        // length once is enough to wrap.
        long back = static_cast<long>(static_cast<float>(w) - lookBack);
        if (back < 0)
            back += historyLength;
        delayed = history.data[back];
        if (++w == historyLength)
            w = 0;
    }
    // The closing marker gives the last attack an end to play to, but only if at least 1001 frames
    // follow it: with 44100 frames, a last marker at 43099 gets one, at 43100 it does not.
    if (!full && found >= 1 && found <= 16 && markers[k][found - 1] + 1001 <= frames)
        markers[k][found++] = frames;
    // A single marker bounds no slice, so it counts as none.
    sliceCount[k] = found == 1 ? 0 : found;
    publishLastSliceIndex();
    ++changeCount;
}

void OTSliceSampler::doRandSlice()
{
    LoadingScope scope(loading);
    const int k = currentLayer;
    if (!layerLoaded[k] || !waitForAudio())
        return;
    stopAllVoices();
    playListCount = 0;
    recordUndo();
    const float length = static_cast<float>(rangeEnd[k] - rangeStart[k]);
    for (uint64_t& m : markers[k])
        m = rangeStart[k] + static_cast<uint64_t>(OTLIB::getRandValue(0) * length);
    // Slices run from one marker to the next, so the random positions must ascend.
    std::sort(std::begin(markers[k]), std::end(markers[k]));
    sliceCount[k] = kMarkers;
    systemInfo.lastSliceIndex = 16.0f;
    previewActive = 0.0f;
}

// Cuts the range into 16 equal slices. A range of 0 .. 16000 gives step 1000, markers 0, 1000 ..
// 15000 and a last one at 15999.
void OTSliceSampler::doMathSlice()
{
    LoadingScope scope(loading);
    const int k = currentLayer;
    if (!layerLoaded[k] || !waitForAudio())
        return;
    const double step = static_cast<double>(rangeEnd[k] - rangeStart[k]) * 0.0625;
    double p = static_cast<double>(rangeStart[k]);
    markers[k][0] = rangeStart[k];
    for (int m = 1; m < 16; ++m) {
        // Summed as double and truncated only when stored, so rounding losses do not pile up from
        // marker to marker.
        p += step;
        markers[k][m] = static_cast<uint64_t>(p);
    }
    markers[k][16] = rangeEnd[k] > 0 ? rangeEnd[k] - 1 : 0;
    sliceCount[k] = kMarkers;
    systemInfo.lastSliceIndex = 16.0f;
    previewActive = 0.0f;
}

void OTSliceSampler::fixMarker()
{
    LoadingScope scope(loading);
    if (!waitForAudio())
        return;
    std::sort(std::begin(markers[currentLayer]), std::end(markers[currentLayer]));
}

// ---- playback -------------------------------------------------------------------------------

void OTSliceSampler::startPreviewVoice(uint64_t from, uint64_t len, uint64_t slice)
{
    // Callers have checked currentLayerHasAudio, stopped the voices and emptied the list; this
    // uses voice 0 and makes it the only entry. If the piece is too short the voice stays
    // inactive, which startVoices checks before it marks the preview as on.
    const int k = currentLayer;
    const OTSliceAudioData& d = audioData[layerAudio[k]];
    OTSliceSampleReader& v = voices[0];
    v.active = 0;
    const double steps = static_cast<double>(len) / layerRatio[k];
    if (!(steps >= 1.0))
        return;
    v.left = d.left + from;
    v.right = d.right + from;
    v.length = len;
    v.increment = layerRatio[k];
    v.samplesLeft = static_cast<uint64_t>(steps);
    v.position = 0.0;
    v.attackStep = 0.025f;
    v.releaseStep = -0.025f;
    v.gain = 1.0f;
    v.level = 0.0f;
    v.stage = OTSliceSampleReader::kAttack;
    // Leaves time for a fade of 40 samples at each end: 1000 samples hold for 921, so the release
    // starts about 39 before the end. Pieces of 79 samples or fewer never reach the release and
    // end by samplesLeft.
    v.holdCount = v.samplesLeft > 79 ? v.samplesLeft - 79 : v.samplesLeft + 1;
    v.slice = slice;
    v.active = 1;
    playList[0] = &v;
    playListCount = 1;
    ++playCount;
}

// A trigger that arrives during a load is dropped, not queued. audioBusy is a flag and not a
// counter, so trigger and process must not overlap each other: the first to finish would lower it
// for both.
void OTSliceSampler::trigger(unsigned long slice, float pitch, float attack, float release, float gain, float hold,
                             bool reverse, float length)
{
    // The same hand-over as process: the editor side waits while a trigger reads the layer.
    audioBusy.store(1);
    if (!loading.load())
        startVoices(slice, pitch, attack, release, gain, hold, reverse, length);
    audioBusy.store(0);
}

void OTSliceSampler::startVoices(unsigned long slice, float pitch, float attack, float release, float gain, float hold,
                                 bool reverse, float length)
{
    if (!currentLayerHasAudio())
        return;
    const int k = currentLayer;
    const int64_t frames = static_cast<int64_t>(sampleFrames[k]);
    const OTSliceAudioData& d = audioData[layerAudio[k]];
    if (slice + 1 < sliceCount[k]) {
        // While the range preview runs, slice triggers are ignored, so the preview voice stays
        // alone in the list.
        if (previewActive == 1.0f)
            return;
        // Choked voices fade out and remain taken meanwhile, so the new slice still needs a free
        // voice.
        if (chokeOnTrigger)
            for (OTSliceSampleReader& v : voices)
                if (v.active)
                    v.softQuit();
        OTSliceSampleReader* voice = nullptr;
        for (OTSliceSampleReader& v : voices) {
            if (!v.active) {
                voice = &v;
                break;
            }
        }
        if (!voice || playListCount >= kVoices)
            return;
        const int64_t from = static_cast<int64_t>(markers[k][slice]);
        if (from >= frames)
            return;
        // A negative length plays up to one frame before the next marker: markers 1000 and 5000
        // give 3999 frames. Otherwise length counts file frames and may run past the slice; the
        // upper limit keeps the conversion in range.
        int64_t len = length < 0.0f ? static_cast<int64_t>(markers[k][slice + 1]) - 1 - from
                                    : static_cast<int64_t>(std::min(length, 4.0e9f));
        if (from + len >= frames)
            len = frames - 1 - from;
        if (len < static_cast<int64_t>(kMinimumTriggerFrames))
            return;
        voice->start(pitch, attack, release, gain, hold, reverse, d.left + from, d.right + from,
                     static_cast<unsigned long>(len), systemInfo, layerRatio[k]);
        if (!voice->active)
            return;
        voice->slice = slice;
        playList[playListCount++] = voice;
        ++playCount;
    } else if (slice == kReleaseAll) {
        // Also reaches inactive voices, where it only sets stage and step; both are set anew when
        // a voice starts.
        for (OTSliceSampleReader& v : voices)
            v.softQuit();
    } else if (slice == kPreviewSlice) {
        // Works as a switch: a second preview trigger stops the running preview and starts
        // nothing.
        stopAllVoices();
        if (previewActive == 1.0f) {
            previewActive = 0.0f;
            playListCount = 0;
            return;
        }
        playListCount = 0;
        const uint64_t from = rangeStart[k];
        if (from >= sampleFrames[k] || rangeEnd[k] <= from)
            return;
        startPreviewVoice(from, std::min(rangeEnd[k], sampleFrames[k]) - from, kPreviewSlice);
        if (voices[0].active)
            previewActive = 1.0f;
    }
}

// Fills outLeft and outRight with one control block. They are cleared before the loading test, so
// a block skipped during a load is silent instead of repeating the last one.
void OTSliceSampler::process()
{
    const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(systemInfo.controlRateI, 0)), outLength));
    if (n > 0) {
        std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(n));
        std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(n));
    }
    // audioBusy goes up before loading is looked at: a loader that set loading and then saw
    // audioBusy down cannot be overtaken by this call.
    audioBusy.store(1);
    if (loading.load()) {
        audioBusy.store(0);
        return;
    }
    // Read after the loading test, so a request made during a load waits for the first block that
    // may play.
    float audition = auditionSlice.load();
    if (audition >= 0.0f) {
        // Clears the request only if it is still the one just read; a newer one written in between
        // stays for the next block.
        auditionSlice.compare_exchange_strong(audition, -1.0f);
        const int k = currentLayer;
        const uint64_t s = static_cast<uint64_t>(audition);
        if (currentLayerHasAudio() && s + 1 < sliceCount[k] && markers[k][s] < sampleFrames[k]) {
            stopAllVoices();
            playListCount = 0;
            const uint64_t from = markers[k][s];
            const uint64_t to = markers[k][s + 1];
            // Ends one frame before the next marker, or on the last frame when that marker lies
            // beyond the audio. A slice without length stops the other voices and starts nothing.
            const int64_t len = to >= 1 && to - 1 < sampleFrames[k] ? static_cast<int64_t>(to) - static_cast<int64_t>(from) - 1
                                                                    : static_cast<int64_t>(sampleFrames[k] - from) - 1;
            if (len >= 1)
                startPreviewVoice(from, static_cast<uint64_t>(len), s);
        }
    }
    for (uint64_t i = 0; i < playListCount;) {
        OTSliceSampleReader* v = playList[i];
        if (v->active && v->process(outLeft, outRight, n)) {
            ++i;
            continue;
        }
        // Closes the gap and keeps the order. i is not advanced, because the next voice has moved
        // to this place.
        for (uint64_t j = i + 1; j < playListCount; ++j)
            playList[j - 1] = playList[j];
        --playListCount;
        ++playCount;
        // Lets the preview end by itself, so the next preview trigger starts it again instead of
        // switching it off.
        if (previewActive == 1.0f)
            previewActive = 0.0f;
    }
    audioBusy.store(0);
}

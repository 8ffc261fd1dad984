/*
 * Holds the frames the voices read and swaps them only while no voice renders. loadFile lowers
 * ready, waits for busy to drop, frees the old buffers, reads the file, gets the map that sends
 * each frame to its grain start from a cache file or by analysis, points the readers at the new
 * buffers and raises ready last. A block stores only a path, so read loads the file again and,
 * when it is not there, searches folders from the settings.
 */
#include "OTLib/audiofile/OTSamplerPlusData.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "OTLib/audiofile/OTAudioFiles.h"
#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/audiofile/OTSampleFolders.h"
#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/dsp/OTBufferAnalysis.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "corefoundation/CFAtomicFile.h"

std::string OTSamplerPlusData::cachePath(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    return folder + getFileNameWithoutExtension(path) + ".otaf";
}

std::string OTSamplerPlusData::sampleFolder()
{
    const std::string content = settingsFolder("contentpath");
    return content.empty() ? content : content + "Samples/";
}

OTSamplerPlusData::OTSamplerPlusData()
{
    init(1);
}

OTSamplerPlusData::~OTSamplerPlusData()
{
    freeBuffers();
}

void OTSamplerPlusData::init(int n)
{
    n = std::max(n, 1);
    // No voice may be rendering here, as the arrays are swapped without stopping them. The new
    // countdowns are zero, so each voice starts a grain in its first block.
    grainReaders.reset(new OTGrainReadWD[static_cast<size_t>(n) * kGrainsPerVoice]);
    grainCountdown.reset(new int32_t[static_cast<size_t>(n)]());
    voices = n;
}

void OTSamplerPlusData::freeBuffers()
{
    OTDeAlocAligned(left);
    OTDeAlocAligned(right);
    delete[] left16;
    delete[] right16;
    delete[] periodMap;
    left = right = nullptr;
    left16 = right16 = nullptr;
    periodMap = nullptr;
}

void OTSamplerPlusData::clear()
{
    freeBuffers();
}

// ready goes down before busy is looked at, so a render that begins later finds the sample closed.
// On a timeout ready stays 0 and the caller must leave the buffers alone, since a voice may still
// be reading them.
bool OTSamplerPlusData::stopVoices()
{
    ready.store(0);
    for (int tries = 0; busy.load() != 0; ++tries) {
        if (tries >= kWaitTries)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void OTSamplerPlusData::tellListener()
{
    if (dataListener && dataListener->function)
        dataListener->function(dataListener->argument);
}

void OTSamplerPlusData::Float32_To_Int16(short** out, float** in, unsigned long n)
{
    for (int c = 0; c < 2; ++c) {
        for (unsigned long i = 0; i < n; ++i) {
            const float v = in[c][i] * 32767.0f;
            if (v < -32768.0f)
                out[c][i] = -32768;
            else if (v > 32767.0f)
                out[c][i] = 32767;
            else if (v == v)
                out[c][i] = static_cast<short>(v);
            else
                out[c][i] = 0;
        }
    }
}

void OTSamplerPlusData::buildPeriodMap(const std::string& cache)
{
    const size_t entries = frames + 1;
    // 1000 frames make 1001 entries or 4004 bytes, the only size at which a cache is accepted.
    const size_t bytes = entries * sizeof(int32_t);
    // A cache of another size belongs to another version of the file: analyse again.
    struct stat info {};
    bool cached = false;
    if (stat(cache.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == bytes) {
        if (FILE* f = std::fopen(cache.c_str(), "rb")) {
            cached = std::fread(periodMap, 1, bytes, f) == bytes;
            std::fclose(f);
        }
    }
    if (!cached) {
        // Frames the tracker skips (silence gating) start a grain at themselves.
        for (size_t i = 0; i < entries; ++i)
            periodMap[i] = static_cast<int32_t>(std::min(i, static_cast<size_t>(frames - 1)));
        doYinAnalyse(left, periodMap, frames, analysisMode, static_cast<float>(sampleRate));
        periodMap[frames] = periodMap[frames - 1];
        // Written whole or not at all: a failed write leaves what was there (nothing, or a cache
        // of another size, which the next load analyses past again).
        CFAtomicFile::writeWhole(cache.c_str(), periodMap, bytes);
    }
    // A stale or foreign cache must never send a grain outside the buffer.
    const int32_t last = static_cast<int32_t>(frames - 1);
    for (size_t i = 0; i < entries; ++i)
        periodMap[i] = std::clamp(periodMap[i], 0, last);
}

bool OTSamplerPlusData::loadFile(const char* file, bool make16Bit)
{
    if (file == nullptr || *file == '\0')
        return false;
    if (!stopVoices())
        return false;
    const std::string newPath = file;  // the argument may be this object's own path
    // These are set before the file is opened, so after a failed load they name the file that
    // could not be loaded.
    path = newPath;
    name = getFileNameWithoutExtension(newPath);
    folderName = getFolderName(newPath);
    const std::string cache = cachePath(newPath);
    freeBuffers();
    frames = 0;

    OTAudioFiles files;
    const uint32_t count = files.openFile(newPath.c_str(), nullptr, 44100.0f);
    OTAudioFileBase* audio = files.getAudioFile();
    if (count == 0 || audio == nullptr || audio->sampleRate == 0)
        return false;
    frames = viewLength = count;
    viewStart = 0;
    sampleRate = audio->sampleRate;
    // One zeroed frame more than the file has: interpolation at the last frame reads the one after
    // it.
    const unsigned long floats = static_cast<unsigned long>(frames) + 1;
    left = static_cast<float*>(OTAlocAlignedZeroed(floats * sizeof(float)));
    right = static_cast<float*>(OTAlocAlignedZeroed(floats * sizeof(float)));
    if (make16Bit) {
        left16 = new (std::nothrow) int16_t[floats]();
        right16 = new (std::nothrow) int16_t[floats]();
    }
    float* channels[2] = {left, right};
    if (!left || !right || (make16Bit && (!left16 || !right16)) || !audio->getData(channels)) {
        freeBuffers();
        return false;
    }
    // Modes 4 and 5 do without a map, and startGrains then starts grains at the position itself.
    // The other modes refuse a file of exactly the minimum length too.
    if (analysisMode != 4 && analysisMode != 5) {
        if (frames <= minimumFrames(sampleRate)) {
            freeBuffers();
            return false;
        }
        periodMap = new (std::nothrow) int32_t[floats];
        if (!periodMap) {
            freeBuffers();
            return false;
        }
        buildPeriodMap(cache);
    }
    // The listener is called with the float frames and any map in place, but before the 16-bit
    // copy is filled and the voices may play.
    tellListener();
    if (make16Bit) {
        short* out[2] = {left16, right16};
        Float32_To_Int16(out, channels, frames);
    }
    // Until this loop the readers may hold addresses of freed buffers, so it has to be finished
    // before ready goes up.
    for (int i = 0; i < voices * kGrainsPerVoice; ++i) {
        OTGrainReadWD& g = grainReaders[static_cast<size_t>(i)];
        g.active = 0;
        g.left = left;
        g.right = right;
        g.window.table = sinewindow;
        g.window.setSize(static_cast<unsigned int>(frames));
        g.recordLength = static_cast<int32_t>(std::min<uint64_t>(frames, INT32_MAX));
    }
    std::fill(grainCountdown.get(), grainCountdown.get() + voices, 0);
    ready.store(1);
    return true;
}

void OTSamplerPlusData::setData(float* l, float* r, unsigned int n, unsigned long rate)
{
    if (!stopVoices())
        return;
    // Takes over l and r: freeBuffers later hands them to the aligned allocator, so they must come
    // from it. Rejected arguments still cost the old frames, and ready stays 0.
    freeBuffers();
    if (l == nullptr || n == 0 || rate == 0)
        return;
    left = l;
    right = r;
    frames = viewLength = n;
    viewStart = 0;
    sampleRate = rate;
    tellListener();
    ready.store(1);
}

bool OTSamplerPlusData::findAndLoadFile(const std::string& folder, const std::string& fileName, bool withoutExtension)
{
    std::vector<std::string> files;
    OT_ScanFolder(folder.c_str(), files, kOTFolderTypeFiles);
    // Files of this folder come before those of its subfolders, and a match that fails to load
    // does not end the search. folder must end in a slash, as names are appended to it directly.
    for (const std::string& f : files) {
        const std::string compared = withoutExtension ? getFileNameWithoutExtension(f) : f;
        if (compared == fileName && loadFile((folder + f).c_str(), false))
            return true;
    }
    std::vector<std::string> folders;
    OT_ScanFolder(folder.c_str(), folders, kOTFolderTypeFolders);
    for (const std::string& sub : folders)
        if (findAndLoadFile(folder + sub + "/", fileName, withoutExtension))
            return true;
    return false;
}

void OTSamplerPlusData::setPresetName(const char* text)
{
    name = text ? text : "";
}

void OTSamplerPlusData::write(OTChunk& chunk)
{
    chunk.addInt(static_cast<int>(kBlockMagic));
    chunk.addInt(kBlockVersion);
    if (path.empty()) {
        // read takes this word as a sample without a file: it returns success and keeps what is
        // loaded.
        chunk.addString("empty");
        return;
    }
    // With the sample folder /c/Samples/ the path /c/Samples/a/kick.wav is stored as a/kick.wav,
    // which read can join to a folder in another place. The member is shortened too.
    path = removeFirst(path, sampleFolder());
    chunk.addString(path.c_str());
}

int OTSamplerPlusData::read(OTChunk& chunk, bool)
{
    // Results: 3 for a damaged or cut block, 2 for a newer version, 1 for success, 0 for a file
    // that was not found or did not load.
    if (OTSampleData::chunkWordsLeft(chunk) < 2 || static_cast<unsigned int>(chunk.getInt()) != kBlockMagic)
        return 3;
    const int version = chunk.getInt();
    if (version > kBlockVersion)
        return 2;
    std::string text;
    if (readBlockString(chunk, text) != OTBlockString::kText)
        return 3;
    if (text == "empty")
        return 1;
    if (loadFile(text.c_str(), false))
        return 1;
    const std::string samples = sampleFolder();
    const std::string fileName = getFileNameWithExtension(text);
    if (version == 2) {
        if (!samples.empty() && loadFile((samples + text).c_str(), false))
            return 1;
        if (!samples.empty() && findAndLoadFile(samples, fileName, false))
            return 1;
        std::string samplesPath = settingsFolder("SamplesPath");
        const std::string wavetables = settingsFolder("WavetablesPath");
        if (samplesPath.empty())
            samplesPath = wavetables;
        if (samplesPath.empty())
            return 0;
        // Here the extension is left out, so a stored kick.wav is also found as kick.aif.
        if (findAndLoadFile(samplesPath, getFileNameWithoutExtension(fileName), true))
            return 1;
        if (wavetables.empty())
            return 0;
        return findAndLoadFile(wavetables, fileName, false) ? 1 : 0;
    }
    if (version == 1)
        return !samples.empty() && findAndLoadFile(samples, fileName, false) ? 1 : 0;
    return 1;
}

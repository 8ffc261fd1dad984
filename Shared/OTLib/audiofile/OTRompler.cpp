#include "OTLib/audiofile/OTRompler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTFolderScan.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTStreamChunk.h"

namespace {

// Note letters (German "h" for B) and the sharp, then the octave digits.
const charToAdd adds[8] = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'h', 11}, {'#', 1}};
const charToAdd addsoct[10] = {{'0', 12}, {'1', 24}, {'2', 36}, {'3', 48}, {'4', 60},
                               {'5', 72}, {'6', 84}, {'7', 96}, {'8', 108}, {'9', 120}};

std::string folderWithSlash(const char* folder)
{
    std::string text = folder ? folder : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

} // namespace

int getValFor(char c, const charToAdd* table, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        if (table[i].c == c)
            return table[i].value;
    return 0;
}

OTRompler::OTRompler() = default;

OTRompler::~OTRompler()
{
    clear();
}

void OTRompler::clear()
{
    for (OTSampleZone* zone : zones)
        delete zone;
    zones.clear();
}

// ---- storage ----

void OTRompler::saveOTRom(OTChunk& chunk)
{
    chunk.addInt(int(zones.size()));
    for (OTSampleZone* zone : zones)
        zone->write(chunk);
}

void OTRompler::write(OTChunk& chunk)
{
    saveOTRom(chunk);
}

bool OTRompler::readZones(OTChunk& chunk, bool skip, std::vector<OTSampleZone*>& list)
{
    const int count = chunk.getInt();
    if (chunk.hasOverrun())
        return false;
    for (int i = 0; i < count; ++i) {
        // A count that runs past the data ends the list where the data ends.
        if (chunk.hasOverrun() || OTSampleData::chunkWordsLeft(chunk) <= 0)
            return true;
        OTSampleZone* zone = new OTSampleZone;
        if (!zone)
            return false;
        const int result = zone->read(chunk, skip);
        if (result == 3 || chunk.hasOverrun()) {
            delete zone;
            return false;
        }
        if (result != 1)
            OTMSGBOX("TODO CHUNK ERROR");
        if (skip)
            delete zone;
        else
            list.push_back(zone);
    }
    return true;
}

void OTRompler::loadOTRom(OTChunk& chunk, bool skip)
{
    romFlag = chunk.tempo == 1.0f ? 1 : 0;
    if (!readZones(chunk, skip, zones))
        OTMSGBOX("TODO CHUNK ERROR");
}

int OTRompler::read(OTChunk& chunk, bool skip)
{
    if (!skip)
        clear();
    loadOTRom(chunk, skip);
    return 1;
}

bool OTRompler::saveOTRom(const char* file)
{
    std::vector<bool> wasEmbedded;
    for (OTSampleZone* zone : zones) {
        wasEmbedded.push_back(zone->sample.embedded);
        zone->sample.embedded = true;
    }
    bool ok = false;
    {
        OTStreamChunk chunk;
        chunk.tempo = float(romFlag);
        chunk.sampleRate = 44100.0f;
        if (chunk.WriteToFile(file, false)) {
            saveOTRom(chunk);
            ok = chunk.finish();
        }
    }
    // An owner that stores its zones in its own chunk relies on the flags it set.
    for (size_t i = 0; i < zones.size(); ++i)
        zones[i]->sample.embedded = wasEmbedded[i];
    return ok;
}

bool OTRompler::loadOTRom(const char* file)
{
    OTStreamChunk chunk;
    std::vector<OTSampleZone*> loaded;
    bool ok = chunk.LoadFromFile(file);
    if (ok)
        ok = readZones(chunk, false, loaded);
    if (!ok) {
        for (OTSampleZone* zone : loaded)
            delete zone;
        OTMSGBOX("loading ROM file from %s failed", file ? file : "");
        return false;
    }
    clear();
    zones = std::move(loaded);
    romFlag = chunk.tempo == 1.0f ? 1 : 0;
    name = getFileNameWithoutExtension(file);
    return true;
}

// ---- zones ----

OTSampleZone* OTRompler::addZone(int low, int high, char* file)
{
    OTSampleZone* zone = new OTSampleZone;
    if (!zone)
        return nullptr;
    zone->lowKey = low;
    zone->highKey = high;
    zone->rootKey = low;
    if (file)
        zone->sample.load(file, nullptr, nullptr);
    zones.push_back(zone);
    return zone;
}

void OTRompler::delZone(OTSampleZone* zone)
{
    auto it = std::find(zones.begin(), zones.end(), zone);
    if (it == zones.end())
        return;
    zones.erase(it);
    delete zone;
}

OTSampleZone* OTRompler::getZoneByKey(int key, int velocity)
{
    for (OTSampleZone* zone : zones)
        if (zone->lowKey <= key && key <= zone->highKey && zone->lowVelocity <= velocity &&
            velocity <= zone->highVelocity)
            return zone;
    return nullptr;
}

OTSampleZone* OTRompler::getZoneByKey(int key)
{
    for (OTSampleZone* zone : zones)
        if (zone->lowKey <= key && key <= zone->highKey)
            return zone;
    return nullptr;
}

void OTRompler::createMap(OTSampleZone* (*map)[128])
{
    for (OTSampleZone* zone : zones)
        for (int key = std::max(zone->lowKey, 0); key <= std::min(zone->highKey, 127); ++key)
            for (int v = std::max(zone->lowVelocity, 0); v <= std::min(zone->highVelocity, 127); ++v)
                map[key][v] = zone;
}

void OTRompler::importByRootkeyName(const char* folder)
{
    std::vector<std::string> files;
    OT_ScanFolder(folder, files, kOTFolderTypeFiles);
    for (const std::string& file : files) {
        std::string path = std::string(folder ? folder : "") + file;
        if (path.size() < 3)
            continue;
        const std::string tail = path.substr(path.size() - 2);
        if (tail != "av" && tail != "AV")
            continue;
        std::string stem = getFileNameWithExtension(path);
        stem = stem.substr(0, stem.find('.'));
        const int L = int(stem.size());
        auto at = [&](int i) { return i >= 0 && i < L ? stem[size_t(i)] : '\0'; };
        int octave = 0;
        int q = L - 3;
        if (at(L - 2) != '-') {
            octave = getValFor(at(L - 1), addsoct, 10);
            q = L - 2;
        }
        const int root = getValFor(at(q), adds, 8) + getValFor(at(q - 1), adds, 8) + octave;
        addZone(root, root, path.data());
    }
}

// Each pass writes a zone's new key before the next zone looks, so later zones see it.
void OTRompler::passDown(bool equal)
{
    for (OTSampleZone* zone : zones) {
        if (zone->lowKey < 0)
            continue;
        int c = zone->lowKey;
        for (;;) {
            const bool below = std::any_of(zones.begin(), zones.end(), [c](const OTSampleZone* w) {
                return w->lowKey < c && w->highKey >= c - 1;
            });
            if (below) {
                zone->lowKey = equal && c > 0 ? zone->lowKey - (zone->lowKey - c) / 2 : c;
                break;
            }
            if (c <= 0) {
                zone->lowKey = 0;
                break;
            }
            --c;
        }
    }
}

void OTRompler::passUp()
{
    for (OTSampleZone* zone : zones) {
        if (zone->highKey >= 127)
            continue;
        int c = zone->highKey;
        for (;;) {
            const bool above = std::any_of(zones.begin(), zones.end(), [c](const OTSampleZone* w) {
                return w->lowKey <= c + 1 && w->highKey > c;
            });
            if (above) {
                zone->highKey = c;
                break;
            }
            if (c >= 126) {
                zone->highKey = 127;
                break;
            }
            ++c;
        }
    }
}

void OTRompler::mapDown()
{
    passDown(false);
    passUp();
}

void OTRompler::mapUp()
{
    passUp();
}

void OTRompler::mapEqual()
{
    passDown(true);
    passUp();
}

void OTRompler::moveZones(int offset)
{
    for (OTSampleZone* zone : zones) {
        zone->lowKey += offset;
        zone->highKey += offset;
        zone->rootKey += offset;
    }
}

void OTRompler::moveRootNotes(int offset)
{
    for (OTSampleZone* zone : zones)
        zone->rootKey += offset;
}

void OTRompler::addZoneRange(int direction)
{
    for (OTSampleZone* zone : zones) {
        if (direction == -1)
            --zone->lowKey;
        else
            ++zone->highKey;
    }
}

// ---- all-zone sample operations ----

void OTRompler::normalize()
{
    for (OTSampleZone* zone : zones)
        zone->sample.normalize(1.0f);
}

void OTRompler::multiNormalize()
{
    float peak = 0.0f;
    for (OTSampleZone* zone : zones)
        peak = std::max(peak, zone->sample.getMax());
    if (peak <= 0.0f)
        return;
    const float factor = OTSampleData::kNormalizeLevel / peak;
    for (OTSampleZone* zone : zones)
        zone->sample.mult(factor);
}

void OTRompler::setLoopAll(OTSampleZone* reference)
{
    if (!reference)
        return;
    for (OTSampleZone* zone : zones)
        if (zone != reference)
            zone->sample.setLoop(reference->sample.loopStart, reference->sample.loopEnd);
}

void OTRompler::setTuneAll(float value)
{
    for (OTSampleZone* zone : zones)
        zone->tune = value;
}

void OTRompler::setLoop(bool on)
{
    for (OTSampleZone* zone : zones)
        zone->sample.loopOn = on;
}

void OTRompler::crop()
{
    for (OTSampleZone* zone : zones) {
        OTSampleData& s = zone->sample;
        if (s.loopEnd >= 0 && s.loopEnd < s.length) {
            s.length = s.loopEnd;
            s.lengthFloat = float(s.length);
        }
    }
}

void OTRompler::cutEnd(int n)
{
    for (OTSampleZone* zone : zones)
        zone->sample.cutEnd(n);
}

void OTRompler::cutStart(int n)
{
    for (OTSampleZone* zone : zones)
        if (zone->sample.left)
            zone->sample.cutStart(n);
}

void OTRompler::xfade(int size, int unused)
{
    for (OTSampleZone* zone : zones)
        zone->sample.xfade(size, unused);
}

void OTRompler::selectByText(const char* text)
{
    for (OTSampleZone* zone : zones)
        zone->selected = false;
    if (!text)
        return;
    for (OTSampleZone* zone : zones)
        if (zone->sample.name.find(text) != std::string::npos)
            zone->selected = true;
}

void OTRompler::extractFiles(const char* folder)
{
    for (OTSampleZone* zone : zones)
        zone->sample.save(folder);
}

void OTRompler::reaload(const char* folder, std::string& missing)
{
    const std::string base = folderWithSlash(folder);
    for (OTSampleZone* zone : zones) {
        const std::string stem = base + zone->sample.name;
        bool loaded = false;
        for (const char* extension : {".wav", ".Wav", ".WAV"}) {
            std::string file = stem + extension;
            if (zone->sample.load(file.data(), nullptr, nullptr)) {
                loaded = true;
                break;
            }
        }
        if (!loaded)
            missing += stem + ".WAV\n";
    }
}

void OTRompler::setZonesToChunkSave(bool on)
{
    for (OTSampleZone* zone : zones)
        zone->sample.embedded = on;
}

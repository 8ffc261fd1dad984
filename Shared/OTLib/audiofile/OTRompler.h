#pragma once
// OTRompler: a multi-sample instrument: zones of keys and velocities, each with its own
// sample, stored as ".otr" ROM files or as a block in other chunks. Answers which zone plays a
// key, builds zones from a folder of samples named after their root notes, fills key gaps and
// edits all zones' samples at once. Nothing here plays it: a voice outside reads the zones.

#include <string>
#include <vector>

#include "OTLib/audiofile/OTSampleZone.h"
#include "OTLib/base/OTChunkableClass.h"

// One character of a note name and what it adds to a root key.
struct charToAdd
{
    char c;
    int value;
};
// The value of the first pair whose character is c; 0 when none is or count is 0.
int getValFor(char c, const charToAdd* table, unsigned int count);

class OTRompler : public OTChunkableClass
{
public:
    OTRompler();
    ~OTRompler() override;
    OTRompler(const OTRompler&) = delete;
    OTRompler& operator=(const OTRompler&) = delete;

    // Without skip the zones are replaced by the stored ones; always 1.
    int read(OTChunk& chunk, bool skip) override;
    void write(OTChunk& chunk) override;
    void setPresetName(const char* text) override { name = text ? text : ""; }
    char* getPresetNamePtr() override { return name.data(); }

    // The zone list: a count, then each zone block.
    void saveOTRom(OTChunk& chunk);
    // Reads a zone list, appending the zones (without skip); stops at the end of the chunk.
    void loadOTRom(OTChunk& chunk, bool skip);
    // A ROM file with every sample embedded; false when it could not be written. The samples'
    // embedded flags are as they were afterwards.
    bool saveOTRom(const char* file);
    // Replaces the zones by a ROM file's and takes its name; a file that cannot be opened or
    // read whole shows "loading ROM file from %s failed" and keeps the zones. True on success.
    bool loadOTRom(const char* file);

    void clear();
    // A zone of keys low..high, root key low, all velocities; with a file, its sample loaded
    // from it (a file that fails leaves the sample empty). Null when memory runs out.
    OTSampleZone* addZone(int low, int high, char* file);
    void delZone(OTSampleZone* zone);

    // The first zone holding the key (and velocity); null when none does.
    OTSampleZone* getZoneByKey(int key, int velocity);
    OTSampleZone* getZoneByKey(int key);
    // Sets cell [key][velocity] to the last zone holding it; other cells are left alone.
    void createMap(OTSampleZone* (*map)[128]);

    // One-key zones from the ".wav" files of a folder (ending in "/") named like "Piano_c#3".
    void importByRootkeyName(const char* folder);
    // Fill the key gaps: from the zone above, from the zone below, or half each.
    void mapDown();
    void mapUp();
    void mapEqual();
    void moveZones(int offset);
    void moveRootNotes(int offset);
    // −1 widens every zone one key down, anything else one key up.
    void addZoneRange(int direction);

    void normalize();
    // One factor for all zones, so the loudest reaches 99 % and their balance stays.
    void multiNormalize();
    void setLoopAll(OTSampleZone* reference);
    void setTuneAll(float value);
    void setLoop(bool on);
    void crop();
    void cutEnd(int n);
    void cutStart(int n);
    void xfade(int size, int unused);
    void selectByText(const char* text);
    void extractFiles(const char* folder);
    // Reloads every zone from <folder>/<name>.wav (.Wav, .WAV); misses are listed in missing.
    void reaload(const char* folder, std::string& missing);
    void setZonesToChunkSave(bool on);
    void readWaveLabLoopMarker() {}

    std::vector<OTSampleZone*> zones;
    int romFlag = 0;
    std::string name = "Default";

private:
    // Reads a zone list into list; false when the chunk ended or a block was broken.
    bool readZones(OTChunk& chunk, bool skip, std::vector<OTSampleZone*>& list);
    void passDown(bool equal);
    void passUp();
};

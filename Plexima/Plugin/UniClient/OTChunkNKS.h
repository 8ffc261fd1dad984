#pragma once
// OTChunkNKS: an NKS preset file in memory: a RIFF container ("NIKS") of the metadata (NISI),
// the parameter pages (NICA), the plug-in id (PLID), all packed with msgpack, and the plug-in's
// own state bytes (PCHK). Also packs parameter pages for the live page publishing.

#include <string>
#include <vector>

#include "UniClient/ParameterAssignment.h"
#include "UniClient/SoundInfoChunk.h"

class OTChunkNKS : public otnks::SoundInfoChunk
{
public:
    // Reads the file at path (an unreadable file leaves the object empty). The parameter
    // pages and the plug-in id are not read; the id is the one given.
    OTChunkNKS(const char* path, unsigned int pluginId);
    // Borrows the state (when data is not null and length not 0).
    OTChunkNKS(void* data, unsigned int length, unsigned int pluginId);
    ~OTChunkNKS();
    OTChunkNKS(const OTChunkNKS&) = delete;
    OTChunkNKS& operator=(const OTChunkNKS&) = delete;

    // Frees an owned state, then borrows the new one.
    void setChunk(void* data, unsigned int length);
    // True, with both outputs set, when there is a state.
    bool getChunk(void** data, unsigned int* length) const;

    // The pages {"ni8": [[8 entries], ...]} in msgpack; out receives a new array (array delete).
    // Returns its length.
    static int toBinary(const std::vector<otnks::ParameterAssignment>& list, unsigned char** out);
    // The metadata map in msgpack, as the NISI payload.
    static int toBinary(const otnks::SoundInfoChunk& info, unsigned char** out);

    // Writes the whole file; false when it cannot be created or a write failed, and the file at
    // the path then stays as it was.
    bool writeNKS(const char* path);

    std::vector<otnks::ParameterAssignment> parameters;
    bool readFromFile = false;
    unsigned int pluginId = 0;

private:
    void read(const char* path);
    void decodeInfo(const unsigned char* bytes, unsigned int length);
    void releaseState();

    unsigned int stateLength = 0;
    void* stateData = nullptr;
    bool ownsState = false;
};

// Presets the converters found no NKS file for.
extern std::vector<std::string> s_MissingNKS;

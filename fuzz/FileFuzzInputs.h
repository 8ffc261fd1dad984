#pragma once
// Fuzz inputs against the plug-in's file readers, as files on disk: whole-plug-in and effect
// presets, bank folders, controller maps, Vedorave files and NKS preset files. Each writes the
// input into a folder of its own, reads it through the plug-in and then processes a few
// blocks; the answer is false when the output is not finite.

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzFiles.h"
#include "OTLib/base/OTRegistry.h"
#include "StateFuzzInput.h"
#include "UniClient/OTChunkNKS.h"
#include "UniClient/OTUniClient.h"

namespace filefuzz {

using fuzzfiles::writeFile;

// First byte: bit 0 picks a whole-plug-in preset (".otpg") or an effect preset (".otp") for
// the slot in bits 1..3; the rest is the file.
inline bool runPresetFile(OTUniClient& plugin, const std::string& folder, const uint8_t* data, size_t size)
{
    if (size < 1)
        return true;
    const bool whole = (data[0] & 1) == 0;
    const std::string path = folder + (whole ? "/fuzz.otpg" : "/fuzz.otp");
    writeFile(path, data + 1, size - 1);
    plugin.load(path.c_str(), whole ? -1 : (data[0] >> 1) & 7, whole ? "otpg" : "otp", nullptr);
    return statefuzz::processesFinite(plugin);
}

// The input cut into files by two-byte little-endian lengths; each goes into one of three
// bank folders (one of them "MIDI PROGRAMS") under the preset root, the bank manager scans
// the tree, and every program of the first banks is switched to.
inline bool runBankFolder(OTUniClient& plugin, const std::string& presetRoot, const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(presetRoot, error);
    const char* banks[] = {"Bank A", "MIDI PROGRAMS", "Bank B/Inner"};
    for (const char* bank : banks)
        fs::create_directories(presetRoot + "/" + bank, error);
    size_t at = 0;
    for (int file = 0; file < 12 && at + 2 <= size; ++file) {
        const size_t length = std::min<size_t>(static_cast<size_t>(data[at] | data[at + 1] << 8), size - at - 2);
        at += 2;
        const std::string name = presetRoot + "/" + banks[file % 3] + "/p" + std::to_string(file) + ".otpg";
        writeFile(name, data + at, length);
        at += length;
    }
    plugin.rescanBankManager();
    for (int program = 0; program < 14; ++program)
        plugin.setProgram(program);
    plugin.runMidiProgramChange();
    return statefuzz::processesFinite(plugin);
}

// A controller-map file (".otm").
inline bool runControllerMapFile(OTUniClient& plugin, const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/fuzz.otm";
    writeFile(path, data, size);
    plugin.importMidiCCMap(path.c_str());
    return statefuzz::processesFinite(plugin);
}

// A Vedorave file (".dic").
inline bool runVedoraveFile(OTUniClient& plugin, const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/fuzz.dic";
    writeFile(path, data, size);
    plugin.loadVedorave(path.c_str(), nullptr);
    return statefuzz::processesFinite(plugin);
}

// An NKS preset file (".nksf"); a state it carries goes to the plug-in as a host state would.
inline bool runNksFile(OTUniClient& plugin, const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string path = folder + "/fuzz.nksf";
    writeFile(path, data, size);
    OTChunkNKS file(path.c_str(), 0);
    void* state = nullptr;
    unsigned int length = 0;
    if (file.getChunk(&state, &length) && state && length > 0 && length < (1u << 26))
        plugin.setChunk(state, static_cast<VstInt32>(length));
    return statefuzz::processesFinite(plugin);
}

}  // namespace filefuzz

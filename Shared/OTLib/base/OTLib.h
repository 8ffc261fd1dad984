#pragma once
// The library's process-wide identity and shared state: version text, preset version and
// application name (set by the host adapter through OTLIB::init whenever it builds an
// instance), the shared random generator and the scroll option. All instances of the plug-in in
// one process share them.

#include <atomic>
#include <cstdint>
#include <string>

// The identity the host adapter hands to OTLIB::init.
struct OTAppData {
  const char* version;        // e.g. "1.0.0.000"
  int presetversion;          // written as word 1 of every chunk header
  const char* applicationName;
};

namespace OTLIB {

constexpr int kVersionLength = 64;            // room for the version text, terminator included
constexpr int kApplicationNameLength = 256;   // room for the application name

extern char version[kVersionLength];                  // "0.0.0.0" until init
extern int presetversion;                             // 0 until init
extern char applicationName[kApplicationNameLength];  // "undefined" until init
// Seed and state of the shared generator. Any thread may draw; two draws at the same moment
// may give the same value, which the randomize functions accept.
extern std::atomic<std::int32_t> randStart;
extern bool multiscroll;

// Takes the identity, checks the library version (1) and the GUI flag (true), fills the pure
// square tables and reseeds the generator. A mismatch is reported and init carries on.
void init(OTAppData& data, int libraryVersion, bool guiFlag);
void init();
void deinit();
int getCompiledVersion();          // 1
bool getCompiledVersionVst3();     // true

void setVersion(const char* text);     // cut to kVersionLength - 1 bytes; null is ignored
const char* getVersion();
void setPresetVersion(int v);
int getPresetVersion();
void setApplicationName(const char* text);  // cut to kApplicationNameLength - 1 bytes
const char* getApplicationName();

// The program's install folder (manual, factory content), ending in "/": PLEXIMA_INSTALL_PATH
// when set, else the data folder the build installs to (<prefix>/share/plexima/).
std::string getInstallFolder();

// Next value of the generator in 0 .. 1 (the offset shifts the state before the step).
float getRandValue(int offset);
// Next value in -1 .. 1.
float getRandValue1_1();

void setMultiScroll(bool on);
bool getMultiScroll();

}  // namespace OTLIB

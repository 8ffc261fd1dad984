/*
 * Holds the process-wide identity, scroll flag and random state, and fills the square wave tables.
 * The three-argument init copies in the host's identity, reports a version or GUI mismatch without
 * stopping, builds the tables on its first call and then reseeds the generator. Both random
 * functions advance the same state through step, so a draw by one changes what the other returns
 * next.
 */
#include "OTLib/base/OTLib.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTWaveTables.h"
#include "corefoundation/CFNotice.h"

namespace OTLIB {

char version[kVersionLength] = "0.0.0.0";
int presetversion = 0;
char applicationName[kApplicationNameLength] = "undefined";
std::atomic<std::int32_t> randStart{645637};
bool multiscroll = true;

namespace {

constexpr int kCompiledVersion = 1;

// memmove allows the source to overlap the target, as when getVersion's result is handed back to
// setVersion.
void copyText(char* to, std::size_t capacity, const char* from)
{
  if (from == nullptr) return;
  std::size_t n = std::strlen(from);
  // One byte is kept for the terminator: with a capacity of 64, longer texts are cut to 63 bytes.
  if (n >= capacity) n = capacity - 1;
  std::memmove(to, from, n);
  to[n] = '\0';
}

// One step of the multiplicative generator: x * 16807 wrapping in 32 bits, then the remainder
// by 2^31 - 1 with the sign of the product.
std::int32_t step(std::int32_t x)
{
  // Multiplied as unsigned because overflow of a signed product would be undefined.
  std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * 16807u);
  return s % 2147483647;
}

void fillPureSquare()
{
  for (int i = 0; i < kWaveTableLength / 2; ++i) pureSquare[i] = 1.0f;
  for (int i = kWaveTableLength / 2; i < kWaveTableLength; ++i) pureSquare[i] = -1.0f;
  // The extra last entry repeats entry 0, so the final difference below spans the wrap: 1 - (-1) =
  // 2.
  pureSquare[kWaveTableLength] = 1.0f;
  for (int i = 0; i < kWaveTableLength; ++i) pureSquareStep[i] = pureSquare[i + 1] - pureSquare[i];
  pureSquareStep[kWaveTableLength] = 0.0f;
}

}  // namespace

void init(OTAppData& data, int libraryVersion, bool guiFlag)
{
  setVersion(data.version);
  presetversion = data.presetversion;
  // The name is set before the checks below, since their message boxes use it as title.
  setApplicationName(data.applicationName);
  if (libraryVersion != kCompiledVersion) OTMSGBOX("compiled lib version does not match!");
  if (!guiFlag) OTMSGBOX("vstgui mismatch compiled %d , init %d  ", 1, 0);
  // Every instance sets the identity and reseeds the generator; the square table is built once,
  // since other instances' audio threads may be reading it.
  static std::once_flag tablesBuilt;
  std::call_once(tablesBuilt, fillPureSquare);
  randStart = std::rand();
}

void init() {}
void deinit() {}
int getCompiledVersion() { return kCompiledVersion; }
bool getCompiledVersionVst3() { return true; }

void setVersion(const char* text) { copyText(version, sizeof version, text); }
const char* getVersion() { return version; }
void setPresetVersion(int v) { presetversion = v; }
int getPresetVersion() { return presetversion; }
void setApplicationName(const char* text)
{
  copyText(applicationName, sizeof applicationName, text);
  // The platform layer's own notices carry the same title as the library's message boxes.
  CFNotice::setApplicationTitle(applicationName);
}
const char* getApplicationName() { return applicationName; }

std::string getInstallFolder()
{
  const char* overridden = std::getenv("PLEXIMA_INSTALL_PATH");
  // A variable that is set but empty counts as unset; back() below needs at least one character.
  std::string folder = overridden && *overridden ? overridden : PLEXIMA_DATA_FOLDER;
  if (folder.back() != '/') folder += '/';
  return folder;
}

float getRandValue(int offset)
{
  const std::int32_t shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) +
                                                         static_cast<std::uint32_t>(randStart.load(std::memory_order_relaxed)));
  const std::int32_t s = step(shifted);
  randStart.store(s, std::memory_order_relaxed);
  // The signed state scales to about -0.5 .. 0.5 before the shift: 2^30 gives 0.25 + 0.5 = 0.75.
  return static_cast<float>(s) * 2.3283064e-10f + 0.5f;  // 2^-32
}

float getRandValue1_1()
{
  const std::int32_t s = step(randStart.load(std::memory_order_relaxed));
  randStart.store(s, std::memory_order_relaxed);
  return static_cast<float>(s) * 4.656613e-10f;  // 2^-31
}

void setMultiScroll(bool on) { multiscroll = on; }
bool getMultiScroll() { return multiscroll; }

}  // namespace OTLIB

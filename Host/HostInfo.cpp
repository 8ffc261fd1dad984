// plexima-host info: what the library's timing context holds for a sample rate and a tempo:
// the derived constants and the tempo-sync lists in samples.
#include <cstdio>
#include <cstring>
#include <string>

#include "HostArguments.h"
#include "HostCommands.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/base/OTSystemInfo.h"

using host::parseNumber;

namespace {

// One tick at 44100 Hz spans 64 / 44100 s, about 1.45 ms. runInfo hands this to setCRate, so the
// per-tick figures in the report hold for this block size only.
constexpr int kControlRate = 64;  // samples per control tick once the plug-in has its slots

// The stream is a parameter because --help prints to stdout, while runInfo also passes this
// function as a callback to wrongCommandLine. The ranges and defaults in the text are literals and
// must be kept in step with runInfo by hand.
void infoUsage(std::FILE* to)
{
  std::fprintf(to, "usage: plexima-host info [--sample-rate HZ] [--tempo BPM]\n"
                   "  sample rate 11050 .. 196000 (default 44100), tempo 45 .. 500 (default 120)\n");
}

// A number from the command line within [lo, hi]; false when it is not one.
void printList(const char* title, const OTSyncList* list, const OTSystemInfo& info)
{
  std::printf("\n%s (%d entries)\n", title, list->count);
  for (int i = 0; i < list->count; ++i) {
    const OTSyncListEntry& e = list->entries[i];
    // Entries hold lengths in beats, so the sample count depends on the tempo and rate set in
    // info: with 22050 samples per beat, an entry of 0.5 beats prints 11025.0.
    std::printf("  %-10s %8.4f beats %12.1f samples\n", e.name, e.beats, e.beats * info.samplesPerBeatD);
  }
}

void printInfo(const OTSystemInfo& info)
{
  std::printf("sample rate                %.1f Hz\n", static_cast<double>(info.sampleRate));
  std::printf("tempo                      %.3f BPM\n", info.tempo);
  std::printf("control rate               %d samples per tick\n", info.controlRateI);
  std::printf("samples per beat           %.4f\n", info.samplesPerBeatD);
  std::printf("control ticks per beat     %.6f\n", info.controlTicksPerBeatD);
  std::printf("samples per millisecond    %.4f\n", static_cast<double>(info.samplesPerMs));
  std::printf("control ticks per ms       %.6f\n", static_cast<double>(info.controlTicksPerMs));
  std::printf("control fraction           %.9f\n", static_cast<double>(info.controlFraction));
  std::printf("rate ratio                 %.6f\n", static_cast<double>(info.rateRatio));
  // Small reciprocals use %.9g to keep significant digits: 1 / 44100 is about 2.26757e-05, which
  // %.6f would cut to 0.000023.
  std::printf("1 / sample rate            %.9g\n", static_cast<double>(info.invSampleRate));
  std::printf("2 pi / sample rate         %.9g\n", static_cast<double>(info.twoPiInvSampleRate));
  std::printf("samples per radian         %.4f\n", static_cast<double>(info.samplesPerRadian));
  std::printf("table step (1024 / rate)   %.9g\n", static_cast<double>(info.tableStepExact));

  const OTPowerSyncList* power = getDefaultPowerSyncList();
  printList("default sync list", power->fullList, info);
  printList("straight", power->straightList, info);
  printList("dotted", power->dottedList, info);
  printList("1/2 .. 1/128 with triplets", getSyncListSmallHalfTo128StraightWithTriplet(), info);
  printList("1/2 .. 1/128 dotted, straight, triplet", getSyncListHalfTo128StraightWithTP(), info);
  printList("LFO synced rates", getSyncListSmall2BeatsTo128StraightWithTripletWithOff(), info);
  printList("sixteenths", getDefList16tel(), info);
}

}  // namespace

namespace host {

// Reads argv[0] as the first option, so the caller must already have dropped the program and
// command names. All options are parsed before the report starts, so a bad one yields no partial
// report.
int runInfo(int argc, char** argv)
{
  // An omitted option leaves its default in place; a repeated one overwrites the earlier value.
  double sampleRate = 44100.0, tempo = 120.0;
  const std::string kRates = std::to_string(static_cast<int>(OTSystemInfo::kMinSampleRate)) + " to " +
                             std::to_string(static_cast<int>(OTSystemInfo::kMaxSampleRate));
  // Options come in pairs: the option and its value.
  for (int i = 0; i < argc; i += 2) {
    const char* option = argv[i];
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
      infoUsage(stdout);
      return 0;
    }
    // Unknown names are rejected before the value is looked for, so a misspelt last option is
    // reported as unknown, not as lacking a value.
    const bool isRate = std::strcmp(option, "--sample-rate") == 0, isTempo = std::strcmp(option, "--tempo") == 0;
    if (!isRate && !isTempo)
      return host::wrongCommandLine("info", host::unknownOption("info", option), infoUsage);
    // An odd argument count leaves the last option without a partner; the bound check turns that
    // into nullptr.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value)
      return host::wrongCommandLine("info", std::string("'") + option + "' needs a value", infoUsage);
    const bool ok = isRate ? parseNumber(value, OTSystemInfo::kMinSampleRate, OTSystemInfo::kMaxSampleRate, sampleRate)
                           : parseNumber(value, 45.0, 500.0, tempo);
    if (!ok)
      return host::wrongValue("info", host::takesNot(option, isRate ? kRates : "45 to 500", value));
  }

  OTSystemInfo info(1, nullptr, nullptr, nullptr);
  // All three settings go in before printInfo, which only reads the resulting fields. Whole rates
  // in the accepted range fit a float exactly; fractional ones may round.
  info.setSampleRate(static_cast<float>(sampleRate));
  info.setCRate(kControlRate);
  info.setTempo(tempo);
  printInfo(info);
  return 0;
}

}  // namespace host

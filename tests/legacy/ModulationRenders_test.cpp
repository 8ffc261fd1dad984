// Listening renders of the later modulation engines: a logarithmic sine sweep followed by noise,
// processed as an owner does and written as stereo WAV files into legacy_renders/ of the working
// directory. The test checks that every file was written and holds a finite, audible signal.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

// Two seconds of sweep and one of noise, cut to whole blocks of 64 samples: at 44100 Hz, 132300
// samples become 132288.
std::vector<float> sweepThenNoise(double rate)
{
  const std::size_t sweep = static_cast<std::size_t>(2.0 * rate);
  std::vector<float> x(sweep);
  const double f0 = 20.0, f1 = 18000.0, k = std::log(f1 / f0);
  for (std::size_t i = 0; i < sweep; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(sweep);
    // The phase is the integral of f0 * exp(k * t), so the pitch rises by equal ratios in equal
    // times: 20 Hz at t = 0, 600 Hz at t = 0.5, 18 kHz at the end. The factor 2.0 after f0 is the
    // sweep's length in seconds and must match the one that sizes it.
    x[i] = static_cast<float>(0.5 * std::sin(2.0 * signals::kPi * f0 * 2.0 * (std::exp(k * t) - 1.0) / k));
  }
  const std::vector<float> noise = signals::noise(static_cast<std::size_t>(rate), 0.3, 11u);
  x.insert(x.end(), noise.begin(), noise.end());
  x.resize(x.size() / 64 * 64);
  return x;
}

// Needs r at least as long as l, whose length sets the frame count.
bool writeStereo(const std::string& path, const std::vector<float>& l, const std::vector<float>& r, int rate)
{
  SF_INFO format{};
  format.samplerate = rate;
  format.channels = 2;
  // Float samples keep peaks beyond full scale unclipped.
  format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
  if (file == nullptr) return false;
  std::vector<float> frames(2 * l.size());
  for (std::size_t i = 0; i < l.size(); ++i) {
    frames[2 * i] = l[i];
    frames[2 * i + 1] = r[i];
  }
  // Counts frames, not single floats, so a full write returns l.size(); the file is closed before
  // that is judged.
  const sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(l.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(l.size());
}

}  // namespace

TEST(ModulationRenders, SweepAndNoiseForListening)
{
  const std::filesystem::path dir = std::filesystem::current_path() / "legacy_renders";
  std::filesystem::create_directories(dir);
  for (const char* name : {"OTFlangerPell", "OTChorusPell", "OTChorusPell2", "OTChorusX", "OTChorusXStereo",
                           "OTChorusYStereo", "OTStereoFlanger", "OTShatter", "OTCryBaby", "OTPhaser2", "OTStereoPhaser",
                           "OTShepherdPhaser", "OTPhaseWah", "OTAutoWah"}) {
    LegacyBench bench;
    bench.create(*legacy::find(name), 0.7f);
    const std::vector<float> in = sweepThenNoise(44100.0);
    std::vector<float> l = in, r = in;
    bench.process(l, r);
    // A non-finite sample ends the whole test before this engine's file is written, and the
    // engines after it are not rendered; the checks below let the loop go on.
    ASSERT_TRUE(signals::allFinite(l) && signals::allFinite(r)) << name;
    EXPECT_GT(signals::rms(l), 0.01) << name;
    EXPECT_TRUE(writeStereo((dir / (std::string(name) + ".wav")).string(), l, r, 44100)) << name;
  }
}

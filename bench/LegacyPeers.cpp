/*
 * Builds one noise signal both as float channels for in-process engines and as a 16-bit WAV for
 * spawned programs, then times those programs from spawn to exit. A single function-local static
 * holds the samples, the folder and the list of output paths, so paths handed out during the run
 * are deleted with it.
 */
#include "LegacyPeers.h"

#include <spawn.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>

#include "support/Signals.h"

extern char** environ;

namespace legacy_peers {
namespace {

struct OwnedPeerFile : PeerFile {
  std::vector<std::string> outputs;

  OwnedPeerFile()
  {
    const std::size_t frames = 10 * static_cast<std::size_t>(rate);
    const std::vector<float> l = signals::noise(frames, 0.5, 31), r = signals::noise(frames, 0.5, 32);
    std::vector<int16_t> interleaved(2 * frames);
    left.resize(frames);
    right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      interleaved[2 * i] = static_cast<int16_t>(l[i] * 32767.0f);
      interleaved[2 * i + 1] = static_cast<int16_t>(r[i] * 32767.0f);
      // Read back from the truncated integer so both sides get equal samples: 0.5 becomes 16383,
      // then 16383 / 32768 = 0.49997.
      left[i] = interleaved[2 * i] / 32768.0f;
      right[i] = interleaved[2 * i + 1] / 32768.0f;
    }
    char pattern[] = "/tmp/plexima-legacy-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    input = std::string(pattern) + "/in.wav";
    SF_INFO format{};
    format.samplerate = rate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(input.c_str(), SFM_WRITE, &format);
    if (f == nullptr) return;
    sf_writef_short(f, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(f);
    // Set last, so a non-empty dir means the WAV was written; the channels are filled either way.
    dir = pattern;
  }
  ~OwnedPeerFile()
  {
    if (dir.empty()) return;
    std::remove(input.c_str());
    // Outputs must go first, as rmdir removes only an empty folder.
    for (const std::string& o : outputs) std::remove(o.c_str());
    rmdir(dir.c_str());
  }
};

OwnedPeerFile& owned()
{
  static OwnedPeerFile file;
  return file;
}

double runOnce(const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  // These pointers borrow from args, which must be non-empty and outlive the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1.0;
  int status = 0;
  // A signal death or non-zero exit code counts as failure, so a quick error exit never passes for
  // a fast time.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

const PeerFile& peerFile() { return owned(); }

std::string outputPath(const std::string& name)
{
  const std::string path = owned().dir + "/" + name + ".wav";
  owned().outputs.push_back(path);
  return path;
}

double peerSeconds(const std::vector<std::string>& args)
{
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    const double s = runOnce(args);
    // One failed run discards earlier times; otherwise 0.30, 0.25 and 0.28 give 0.25.
    if (s < 0.0) return -1.0;
    if (best < 0.0 || s < best) best = s;
  }
  return best;
}

}  // namespace legacy_peers

#pragma once
// Outside programs timed on the same stereo file as our legacy engines: a ten-second noise WAV
// in a temporary folder, and a runner that starts a program with an argument vector (never a
// shell) and answers the best of three wall-clock times.

#include <string>
#include <vector>

namespace legacy_peers {

struct PeerFile {
  int rate = 48000;
  std::vector<float> left, right;  // what our engines process (the file's 16-bit samples)
  std::string dir, input;          // empty dir: no temporary folder could be made
};

// The shared ten-second file, written at first use and removed at exit.
const PeerFile& peerFile();
// Best of three runs of the program in seconds; a negative value when it is absent or failed.
double peerSeconds(const std::vector<std::string>& args);
// A path for a peer's output inside the file's folder.
std::string outputPath(const std::string& name);

}  // namespace legacy_peers

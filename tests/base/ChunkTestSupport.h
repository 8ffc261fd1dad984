#pragma once
// Helpers of the chunk, settings and file tests: a notice sink that records and answers as
// scripted, a temporary folder that is removed again, an environment variable that is put
// back, and a file-size limit that makes writes fail, with a save made over an earlier file
// under that limit.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "corefoundation/CFNotice.h"

class RecordedNotices
{
public:
    explicit RecordedNotices(CFNoticeAnswer answer = CFNoticeAnswer::OK)
    {
        CFNotice::setSink([this, answer](const CFNoticeRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    ~RecordedNotices() { CFNotice::setSink(nullptr); }

    std::vector<CFNoticeRequest> requests;
};

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plexima-base-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// While it lives, no file of the process grows beyond `bytes`: a write past the limit fails
// with EFBIG, SIGXFSZ being ignored (its default ends the process). A failing write made this
// way needs no special file and, as root too, touches nothing outside the test's own folder.
// The limit holds for every thread of the process, so keep it around the one write under test,
// in a suite that runs no other writing thread meanwhile.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (getrlimit(RLIMIT_FSIZE, &old) != 0 || sigaction(SIGXFSZ, &ignore, &oldAction) != 0)
            return;
        rlimit lowered = old;
        lowered.rlim_cur = std::min(bytes, old.rlim_max);
        active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        if (!active)
            sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    ~ScopedFileSizeLimit()
    {
        if (!active)
            return;
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // False when the limit could not be set; nothing was changed then.
    bool active = false;

private:
    rlimit old = {};
    struct sigaction oldAction = {};
};

class ScopedEnvironment
{
public:
    // value null unsets the variable.
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        hadValue = old != nullptr;
        if (old)
            oldValue = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (hadValue)
            setenv(name.c_str(), oldValue.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    std::string oldValue;
    bool hadValue = false;
};

// The identity the plug-in gives the library.
inline void useApplicationIdentity()
{
    OTLIB::setApplicationName("Plexima");
    OTLIB::setPresetVersion(16);
}

inline std::vector<unsigned char> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names of a folder's entries, sorted.
inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a save over an earlier file left while no file could grow past 16 bytes.
struct LimitedSave
{
    bool limited = false;    // the limit was in force
    bool result = true;      // what the save reported
    bool fileKept = false;   // the file still holds the earlier bytes
    bool folderKept = false; // the folder holds the same entries: no temporary file was left
};

// The bytes put at the path before the save.
inline std::vector<unsigned char> earlierFileBytes()
{
    const std::string text = "an earlier file, longer than the sixteen bytes allowed";
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Puts earlierFileBytes() at path and runs save (a callable returning what the save reported)
// with every file of the process held to 16 bytes.
template <class Save>
LimitedSave saveOverUnderLimit(const std::string& path, Save&& save)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    writeFileBytes(path, earlierFileBytes());
    const std::vector<std::string> before = folderEntries(folder);
    LimitedSave outcome;
    {
        ScopedFileSizeLimit limit(16);
        outcome.limited = limit.active;
        outcome.result = save();
    }
    outcome.fileKept = readFileBytes(path) == earlierFileBytes();
    outcome.folderKept = folderEntries(folder) == before;
    return outcome;
}

// Little-endian bytes of 32-bit words, as a chunk file holds them.
inline std::vector<unsigned char> wordBytes(const std::vector<unsigned int>& words)
{
    std::vector<unsigned char> bytes;
    for (unsigned int word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(word >> shift));
    }
    return bytes;
}

// Header words of a chunk as the plug-in writes them: version 16, 120 BPM, 44.1 kHz.
constexpr unsigned int kTempo120 = 0x42F00000;
constexpr unsigned int kRate44100 = 0x472C4400;

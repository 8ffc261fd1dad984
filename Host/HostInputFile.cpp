#include "HostInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "HostArguments.h"
#include "HostAudioFile.h"
#include "corefoundation/CFNotice.h"
#include "corefoundation/CFPrintableText.h"

namespace host {

namespace {

bool checkInputFile(const std::string& path, const std::string& what, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (status.type() == fs::file_type::not_found) {
        error = "the " + what + " file '" + path + "' does not exist";
        return false;
    }
    if (code) {
        error = "cannot read the " + what + " file '" + path + "': " + code.message();
        return false;
    }
    if (fs::is_directory(status)) {
        error = "the " + what + " file '" + path + "' is a folder";
        return false;
    }
    // The readers measure and seek in the file: a device or a pipe has no length to measure.
    if (!fs::is_regular_file(status)) {
        error = "the " + what + " file '" + path + "' is not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the " + what + " file '" + path + "': " + std::strerror(errno);
        return false;
    }
    // A pipe or device has no size to ask for: one byte tells whether there is anything.
    const bool empty = std::fgetc(file) == EOF;
    std::fclose(file);
    if (empty) {
        error = "the " + what + " file '" + path + "' is empty";
        return false;
    }
    return true;
}

std::string sizeText(size_t bytes)
{
    return bytes % (size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

uint32_t littleEndian(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::string emptyNameError(const std::string& option)
{
    return "the file name for " + option + " is empty";
}

bool checkInputFiles(const std::vector<InputFile>& files, std::string& error)
{
    for (const auto& [what, path] : files)
        if (!path.empty() && !checkInputFile(path, what, error))
            return false;
    return true;
}

bool readInputFile(const std::string& path, const std::string& what, size_t limit, std::vector<char>& bytes,
                   std::string& error)
{
    bytes.clear();
    const std::string file = "the " + what + " file '" + path + "'";
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno == ENOENT ? file + " does not exist" : "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0;
    if (!ok) {
        error = "cannot read " + file + ": " + std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = file + " is a folder";
        ok = false;
    } else if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > limit) {
        error = file + " is larger than " + sizeText(limit);
        ok = false;
    }
    // Whatever its kind claims, no more than one byte past the limit is read: a device or a
    // pipe that never ends is refused as too large.
    std::vector<char> piece(size_t{1} << 16);
    while (ok) {
        const size_t want = std::min(piece.size(), limit + 1 - bytes.size());
        const ssize_t got = ::read(descriptor, piece.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "cannot read " + file + ": " + std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            bytes.insert(bytes.end(), piece.data(), piece.data() + got);
            if (bytes.size() > limit) {
                error = file + " is larger than " + sizeText(limit);
                ok = false;
            }
        }
    }
    ::close(descriptor);
    if (ok && bytes.empty()) {
        error = file + " is empty";
        ok = false;
    }
    if (!ok)
        bytes.clear();
    return ok;
}

namespace {

// What a RIFF/WAVE header says of its audio: the format chunk's fields and the data chunk's size.
struct WavHeader {
    bool format = false;  // a format chunk came before the data
    uint32_t tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
    bool data = false;
    uint32_t dataSize = 0;
};

// False for a file that is no RIFF/WAVE; otherwise the chunks in order up to the data chunk.
bool readWavHeader(const std::string& path, WavHeader& header)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char riff[12] = {};
    if (!in.read(reinterpret_cast<char*>(riff), sizeof(riff)) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8] = {};
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof(chunk)))
            return true;
        const uint32_t size = littleEndian(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16] = {};
            if (!in.read(reinterpret_cast<char*>(format), sizeof(format)))
                return true;
            header.format = true;
            header.tag = static_cast<uint32_t>(format[0]) | static_cast<uint32_t>(format[1]) << 8;
            header.bits = static_cast<uint32_t>(format[14]) | static_cast<uint32_t>(format[15]) << 8;
            header.channels = static_cast<uint32_t>(format[2]) | static_cast<uint32_t>(format[3]) << 8;
            header.rate = littleEndian(format + 4);
            header.blockAlign = static_cast<uint32_t>(format[12]) | static_cast<uint32_t>(format[13]) << 8;
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1u)), std::ios::cur);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            header.data = true;
            header.dataSize = size;
            return true;
        }
        in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
    }
    return true;
}

}  // namespace

bool promisedWavFrames(const std::string& path, uint64_t& frames)
{
    WavHeader header;
    // Streaming writers leave the length at 0 or all ones until they finish.
    if (!readWavHeader(path, header) || !header.data || header.blockAlign == 0 || header.dataSize == 0 ||
        header.dataSize == 0xFFFFFFFFu)
        return false;
    frames = header.dataSize / header.blockAlign;
    return true;
}

bool wavHeaderFault(const std::string& path, std::string& fault)
{
    WavHeader header;
    if (!readWavHeader(path, header) || !header.format)
        return false;
    // Integer and float samples fill whole bytes, each frame one sample per channel; the decoder
    // goes by the bits alone and reads a frame size that disagrees as other samples.
    constexpr uint32_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
    const bool plain = header.tag == kPcm || header.tag == kFloat || header.tag == kExtensible;
    const uint64_t frameBytes = uint64_t{header.channels} * ((header.bits + 7) / 8);
    if (header.channels == 0)
        fault = "its header gives 0 channels";
    else if (header.rate == 0 || header.rate > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        fault = "its header gives a sample rate of " + std::to_string(header.rate) + " Hz";
    else if (plain && (header.bits == 0 || frameBytes != header.blockAlign))
        fault = "its header gives " + std::to_string(header.bits) + " bits a sample, but frames of " +
                std::to_string(header.blockAlign) + " bytes for its " + std::to_string(header.channels) + " channel" +
                (header.channels == 1 ? "" : "s");
    else
        return false;
    return true;
}

NoticeCapture::NoticeCapture()
{
    CFNotice::setSink([this](const CFNoticeRequest& request) {
        text += (text.empty() ? "" : " ") + request.text;
        return CFNoticeAnswer::OK;
    });
}

NoticeCapture::~NoticeCapture()
{
    CFNotice::setSink({});
}

std::string NoticeCapture::reason() const
{
    std::string line = text;
    line.erase(0, line.find_first_not_of(" \t\n"));
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\t')
            c = ' ';
    return line.empty() ? std::string() : ": " + line;
}

bool openInputAudio(const char* command, const std::string& path, AudioReader& input, std::string& error)
{
    // A damaged WAV header is named by its fault: the decoder refuses it in words of its own, or
    // reads it as other samples.
    std::string fault;
    if (!input.open(path, error)) {
        if (wavHeaderFault(path, fault))
            error = "cannot read '" + path + "': " + fault;
        return false;
    }
    // A header's wrong channel count also makes the file look cut short: the real fault first.
    if (input.channels() > 2) {
        error = "the input has " + std::to_string(input.channels()) + " channels; 1 or 2 are supported: mix it " +
                "down first, e.g. sox " + shellWord(path) + " -c 2 " + shellWord(siblingName(path, "-stereo.wav"));
        return false;
    }
    if (wavHeaderFault(path, fault)) {
        error = "cannot read '" + path + "': " + fault;
        return false;
    }
    if (input.sampleRate() < 22050 || input.sampleRate() > 192000) {
        error = "the input's rate of " + std::to_string(input.sampleRate()) + " Hz is outside 22050..192000: " +
                "resample it first, e.g. sox " + shellWord(path) + " -r 44100 " +
                shellWord(siblingName(path, "-44100.wav"));
        return false;
    }
    uint64_t promised = 0;
    if (promisedWavFrames(path, promised) && promised > input.frames())
        std::fprintf(stderr,
                     "plexima-host %s: warning: '%s' is cut short: %zu frames read of the %llu its header promises\n",
                     command, CFPrintableText(path).c_str(), input.frames(), static_cast<unsigned long long>(promised));
    return true;
}

}  // namespace host

#include "HostAudioFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

AudioReader::~AudioReader()
{
    if (file)
        sf_close(file);
}

bool AudioReader::open(const std::string& path, std::string& error)
{
    SF_INFO info{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.frames <= 0 || info.samplerate <= 0) {
        sf_close(file);
        file = nullptr;
        error = "'" + path + "' holds no audio";
        return false;
    }
    rate = info.samplerate;
    channelCount = info.channels;
    frameCount = static_cast<size_t>(info.frames);
    fileFormat = info.format;
    return true;
}

void AudioReader::take(AudioData&& audio)
{
    generated = std::move(audio);
    rate = generated.sampleRate;
    channelCount = generated.channels;
    frameCount = generated.frames();
    fileFormat = 0;
    position = 0;
}

size_t AudioReader::read(float* interleaved, size_t n)
{
    if (file) {
        const sf_count_t got = sf_readf_float(file, interleaved, static_cast<sf_count_t>(n));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    const size_t count = std::min(n, frameCount - std::min(position, frameCount));
    const auto stride = static_cast<size_t>(channelCount);
    std::memcpy(interleaved, generated.samples.get() + position * stride, count * stride * sizeof(float));
    position += count;
    return count;
}

int outputSampleFormat(int inputFormat, bool forceFloat)
{
    const int sampleFormat = inputFormat & SF_FORMAT_SUBMASK;
    if (forceFloat || inputFormat == 0)
        return SF_FORMAT_FLOAT;
    switch (sampleFormat) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return sampleFormat;
    default:
        return SF_FORMAT_FLOAT;
    }
}

AudioWriter::~AudioWriter() { abandon(); }

bool AudioWriter::open(const std::string& path, int sampleRate, int channels, int sampleFormat, std::string& error)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (sampleFormat & SF_FORMAT_SUBMASK);
    if (!sf_format_check(&info)) {
        error = "cannot write '" + path + "': no WAV of that sample format";
        return false;
    }
    // A name of its own, made new here (never an existing file or link).
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = path + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        partial.clear();
        return false;
    }
    file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        ::close(fd);
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        std::remove(partial.c_str());
        partial.clear();
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    descriptor = fd;
    target = path;
    failed = false;
    return true;
}

bool AudioWriter::write(const float* interleaved, size_t frames)
{
    if (!file || failed)
        return false;
    failed = sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames);
    return !failed;
}

bool AudioWriter::finish(std::string& error)
{
    if (!file) {
        error = "cannot write '" + target + "'";
        return false;
    }
    const int closed = sf_close(file);
    file = nullptr;
    const int released = ::close(descriptor);
    descriptor = -1;
    if (failed || closed != 0 || released != 0) {
        error = "could not write all of '" + target + "'";
        abandon();
        return false;
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        error = "cannot write '" + target + "': " + std::strerror(errno);
        abandon();
        return false;
    }
    partial.clear();
    return true;
}

void AudioWriter::abandon()
{
    if (file) {
        sf_close(file);
        file = nullptr;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!partial.empty()) {
        std::remove(partial.c_str());
        partial.clear();
    }
}

}  // namespace host

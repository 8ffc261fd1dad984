#include "avfoundation/OTAudioDecoderMacPlexima.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
}

namespace {

// FFmpeg's libraries are opened when the first file is decoded, not linked: programs reach
// this reader through the sample players, and a linked FFmpeg made every one of them (the
// host's short runs above all) map and relocate it and the hundred-odd libraries under it at
// each start. The names carry the major versions of the headers the calls were compiled
// against, so a library whose calls would not match is not opened.
#define OT_FFMPEG_LIBRARIES(X)                                             \
    X(avutil, "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR))       \
    X(swresample, "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)) \
    X(avcodec, "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR))    \
    X(avformat, "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR))

#define OT_FFMPEG_CALLS(X)                                                                        \
    X(avformat, avformat_close_input) X(avformat, avformat_open_input)                           \
    X(avformat, avformat_find_stream_info) X(avformat, av_read_frame)                            \
    X(avcodec, avcodec_free_context) X(avcodec, avcodec_find_decoder)                            \
    X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_parameters_to_context)                 \
    X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet) X(avcodec, avcodec_receive_frame)  \
    X(avcodec, av_packet_alloc) X(avcodec, av_packet_unref) X(avcodec, av_packet_free)           \
    X(avutil, av_dict_get) X(avutil, av_dict_set) X(avutil, av_dict_free)                        \
    X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_copy)                       \
    X(avutil, av_channel_layout_uninit) X(avutil, av_frame_alloc) X(avutil, av_frame_unref)      \
    X(avutil, av_frame_free) X(avutil, av_rescale_q) X(avutil, av_get_bytes_per_sample)          \
    X(avutil, av_sample_fmt_is_planar) X(swresample, swr_free) X(swresample, swr_alloc_set_opts2) \
    X(swresample, swr_init) X(swresample, swr_get_out_samples) X(swresample, swr_convert)

// Every FFmpeg call the decoder makes, each null until loaded; loaded tells all are there,
// failure why not (the library's name and the loader's reason) when the load was tried.
struct OTFFmpegCalls {
#define OT_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    OT_FFMPEG_CALLS(OT_FFMPEG_POINTER)
#undef OT_FFMPEG_POINTER
    bool loaded = false;
    std::string failure;
};

// Set once the load was tried, so that asking why it failed never loads FFmpeg itself.
std::atomic<bool> s_ffmpegLoadTried{false};
// Set once the failure was handed out: it is told once per process.
std::atomic<bool> s_ffmpegFailureTaken{false};

// No calls, and the loader's reason for the library that could not be used.
OTFFmpegCalls ffmpegUnusable(const char* soname)
{
    const char* reason = dlerror();
    OTFFmpegCalls calls;
    calls.failure = std::string("Compressed audio needs FFmpeg: its library ") + soname + " could not be used (" +
                    (reason ? reason : "no reason given") + ").";
    return calls;
}

OTFFmpegCalls openFFmpeg()
{
    OTFFmpegCalls calls;
    // The libraries stay open for the life of the process: decoded files keep no tie to them,
    // and closing would only make the next file pay the load again.
#define OT_FFMPEG_OPEN(library, soname)                          \
    const char* const library##Name = soname;                    \
    void* const library = dlopen(soname, RTLD_NOW | RTLD_LOCAL); \
    if (!library)                                                \
        return ffmpegUnusable(library##Name);
    OT_FFMPEG_LIBRARIES(OT_FFMPEG_OPEN)
#undef OT_FFMPEG_OPEN
#define OT_FFMPEG_FIND(library, name)                                                     \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, #name));          \
    if (!calls.name)                                                                      \
        return ffmpegUnusable(library##Name);
    OT_FFMPEG_CALLS(OT_FFMPEG_FIND)
#undef OT_FFMPEG_FIND
    calls.loaded = true;
    return calls;
}

OTFFmpegCalls loadFFmpeg()
{
    OTFFmpegCalls calls = openFFmpeg();
    s_ffmpegLoadTried.store(true, std::memory_order_release);
    return calls;
}

// The calls, loaded on the first use from any thread; without FFmpeg, loaded stays false and
// every file fails to open like an unreadable one.
const OTFFmpegCalls& ff()
{
    static const OTFFmpegCalls calls = loadFFmpeg();
    return calls;
}

}  // namespace

// The decoding half of an open file: the first audio stream's decoder and the converter to
// interleaved float at the requested rate.
struct OTDecoderTrackOutput {
    int streamIndex = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    int inputFormat = -1;
    int inputRate = 0;
    int inputChannels = 0;
    int outputChannels = 0;  // 1 for a mono stream, whose one channel goes to both buffers

    ~OTDecoderTrackOutput()
    {
        ff().swr_free(&resampler);
        ff().avcodec_free_context(&codec);
    }
};

namespace {

// Only local files: a path stored in a preset must never reach a network protocol.
std::string localUrl(const char* path)
{
    struct stat info;
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode))
        return std::string("file:") + path;
    if (std::strncmp(path, "file:", 5) == 0)
        return path;
    return {};
}

std::string titleTag(AVFormatContext* format, AVStream* stream)
{
    const AVDictionaryEntry* entry = ff().av_dict_get(format->metadata, "title", nullptr, 0);
    if (!entry || !*entry->value)
        entry = ff().av_dict_get(stream->metadata, "title", nullptr, 0);
    return entry ? entry->value : "";
}

// The stream's playing time in seconds from time 0: its duration less the encoder's priming
// that a stream starting after 0 carries (MP3's delay); 0 when neither stream nor container
// tells it.
double durationSeconds(AVFormatContext* format, AVStream* stream)
{
    double seconds = 0.0, start = 0.0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        seconds = double(stream->duration) * av_q2d(stream->time_base);
        if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
            start = double(stream->start_time) * av_q2d(stream->time_base);
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        seconds = double(format->duration) / AV_TIME_BASE;
        if (format->start_time != AV_NOPTS_VALUE && format->start_time > 0)
            start = double(format->start_time) / AV_TIME_BASE;
    }
    return seconds > start ? seconds - start : 0.0;
}

}  // namespace

std::string OTAudioDecoderMacPlexima::takeLoadFailure()
{
    if (!s_ffmpegLoadTried.load(std::memory_order_acquire) || ff().loaded || s_ffmpegFailureTaken.exchange(true))
        return {};
    return ff().failure;
}

OTAudioDecoderMacPlexima::OTAudioDecoderMacPlexima() = default;

OTAudioDecoderMacPlexima::~OTAudioDecoderMacPlexima()
{
    release();
}

void OTAudioDecoderMacPlexima::release()
{
    // Both are set only once FFmpeg is loaded: a decoder that never opened a file loads nothing.
    delete _assetReaderTrackOutput;
    _assetReaderTrackOutput = nullptr;
    if (_assetReader)
        ff().avformat_close_input(&_assetReader);
}

uint32_t OTAudioDecoderMacPlexima::openFromFile(const char* path, std::string* title, float sampleRate)
{
    release();
    _numSamples = 0;
    if (!path || !(sampleRate >= 1.0f && sampleRate <= 1.0e6f))
        return 0;
    const std::string url = localUrl(path);
    if (url.empty() || !ff().loaded)
        return 0;
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ff().avformat_open_input(&_assetReader, url.c_str(), nullptr, &options);
    ff().av_dict_free(&options);
    if (opened < 0)
        return 0;
    if (ff().avformat_find_stream_info(_assetReader, nullptr) < 0) {
        release();
        return 0;
    }
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < _assetReader->nb_streams && !stream; ++i)
        if (_assetReader->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = _assetReader->streams[i];
    if (!stream) {
        release();
        return 0;
    }
    if (title) {
        const std::string tag = titleTag(_assetReader, stream);
        if (!tag.empty())
            *title = tag;
        if (title->empty())
            *title = std::filesystem::path(path).stem().string();
    }
    const double frames = std::floor(durationSeconds(_assetReader, stream) * double(int(sampleRate)) + 0.5);
    if (!(frames >= 1.0) || frames > double(INT32_MAX)) {
        release();
        return 0;
    }

    auto* output = new OTDecoderTrackOutput;
    _assetReaderTrackOutput = output;
    output->streamIndex = stream->index;
    const AVCodec* decoder = ff().avcodec_find_decoder(stream->codecpar->codec_id);
    output->codec = decoder ? ff().avcodec_alloc_context3(decoder) : nullptr;
    if (!output->codec || ff().avcodec_parameters_to_context(output->codec, stream->codecpar) < 0 ||
        ff().avcodec_open2(output->codec, decoder, nullptr) < 0) {
        release();
        return 0;
    }
    // Both start empty: a copy frees what its destination holds first, and a layout left as the
    // stack had it may read as a custom one with a map to free.
    AVChannelLayout inLayout{};
    if (output->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ff().av_channel_layout_default(&inLayout, output->codec->ch_layout.nb_channels);
    else
        ff().av_channel_layout_copy(&inLayout, &output->codec->ch_layout);
    output->inputFormat = output->codec->sample_fmt;
    output->inputRate = output->codec->sample_rate;
    output->inputChannels = inLayout.nb_channels;
    // A mono stream is converted as mono and doubled: the resampler's up-mix would lower it
    // by the centre mix level. Wider streams are down-mixed to two channels.
    output->outputChannels = inLayout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout outLayout{};
    ff().av_channel_layout_default(&outLayout, output->outputChannels);
    const int made = ff().swr_alloc_set_opts2(&output->resampler, &outLayout, AV_SAMPLE_FMT_FLT, int(sampleRate),
                                         &inLayout, output->codec->sample_fmt, output->codec->sample_rate, 0,
                                         nullptr);
    ff().av_channel_layout_uninit(&inLayout);
    ff().av_channel_layout_uninit(&outLayout);
    if (made < 0 || output->inputChannels < 1 || output->inputRate < 1 || ff().swr_init(output->resampler) < 0) {
        release();
        return 0;
    }
    _numChannels = 2;
    _numSamples = int32_t(frames);
    return uint32_t(_numSamples);
}

bool OTAudioDecoderMacPlexima::getData(float** buffers)
{
    OTDecoderTrackOutput* output = _assetReaderTrackOutput;
    if (!output || !buffers || !buffers[0] || !buffers[1]) {
        release();
        return false;
    }
    AVPacket* packet = ff().av_packet_alloc();
    AVFrame* frame = ff().av_frame_alloc();
    const AVStream* stream = _assetReader->streams[output->streamIndex];
    std::vector<float> converted;
    std::vector<const uint8_t*> planes;
    int32_t written = 0;

    auto deliver = [&](int frames) {
        const int ch = output->outputChannels;
        for (int i = 0; i < frames && written < _numSamples; ++i, ++written) {
            buffers[0][written] = converted[size_t(i) * ch];
            buffers[1][written] = converted[size_t(i) * ch + ch - 1];
        }
    };
    auto convert = [&](const uint8_t** in, int inFrames) {
        const int room = ff().swr_get_out_samples(output->resampler, inFrames);
        if (room <= 0)
            return;
        converted.resize(size_t(room) * output->outputChannels);
        auto* out = reinterpret_cast<uint8_t*>(converted.data());
        const int made = ff().swr_convert(output->resampler, &out, room, in, inFrames);
        if (made > 0)
            deliver(made);
    };
    auto takeFrame = [&]() {
        if (frame->format != output->inputFormat || frame->sample_rate != output->inputRate ||
            frame->ch_layout.nb_channels != output->inputChannels)
            return;
        // Samples stamped before time 0 are the encoder's priming, not the recording.
        int64_t skip = 0;
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && pts < 0)
            skip = ff().av_rescale_q(-pts, stream->time_base, AVRational{1, frame->sample_rate});
        if (skip >= frame->nb_samples)
            return;
        const int bytes = ff().av_get_bytes_per_sample(AVSampleFormat(frame->format));
        const bool planar = ff().av_sample_fmt_is_planar(AVSampleFormat(frame->format));
        planes.assign(planar ? size_t(output->inputChannels) : 1, nullptr);
        for (size_t c = 0; c < planes.size(); ++c)
            planes[c] = frame->extended_data[c] + skip * bytes * (planar ? 1 : output->inputChannels);
        convert(planes.data(), frame->nb_samples - int(skip));
    };
    auto drain = [&]() {
        while (ff().avcodec_receive_frame(output->codec, frame) == 0) {
            takeFrame();
            ff().av_frame_unref(frame);
        }
    };

    bool ok = packet && frame;
    while (ok && ff().av_read_frame(_assetReader, packet) >= 0) {
        if (packet->stream_index == output->streamIndex && ff().avcodec_send_packet(output->codec, packet) >= 0)
            drain();
        ff().av_packet_unref(packet);
    }
    if (ok) {
        ff().avcodec_send_packet(output->codec, nullptr);
        drain();
        convert(nullptr, 0);
    }
    ff().av_frame_free(&frame);
    ff().av_packet_free(&packet);
    release();
    return ok;
}

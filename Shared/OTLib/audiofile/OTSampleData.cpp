#include "OTLib/audiofile/OTSampleData.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "OTLib/audiofile/OTAudiofile.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTStreamChunk.h"

namespace {

short clip16(float value)
{
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32767.0f)
        return -32767;
    return short(value); // truncated toward zero
}

// Scales count elements in place, truncating toward zero; clipping keeps loud results from
// wrapping round to the other sign.
void scale(short* buffer, int count, float factor)
{
    if (!buffer)
        return;
    for (int i = 0; i < count; ++i)
        buffer[i] = clip16(float(buffer[i]) * factor);
}

// A reader float back to the 16-bit value it came from (16-bit readers give value / 32768).
short fromReaderFloat(float value)
{
    const long v = std::lrint(double(value) * 32768.0);
    return short(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// A float the legacy writer (float × 32767, truncated) turns back into exactly this value.
float toWriterFloat(short value)
{
    const float nudge = value > 0 ? 0.25f : value < 0 ? -0.25f : 0.0f;
    return (float(value) + nudge) / 32767.0f;
}

short* newFrames(long long count)
{
    return new (std::nothrow) short[size_t(count)]();
}

} // namespace

long long OTSampleData::chunkWordsLeft(OTChunk& chunk)
{
    if (auto* stream = dynamic_cast<OTStreamChunk*>(&chunk))
        return stream->file.isOpen() ? stream->file.remaining() / 4 : 0;
    const unsigned int total = chunk.getBufferWords();
    return chunk.position < total ? total - chunk.position : 0;
}

OTSampleData::OTSampleData() = default;

OTSampleData::~OTSampleData()
{
    freeFrames();
}

void OTSampleData::freeFrames()
{
    beginReplace();
    delete[] left;
    delete[] right;
    left = right = nullptr;
    length = 0;
    endReplace();
}

void OTSampleData::beginReplace()
{
    loading.store(true, std::memory_order_release);
    while (inUse.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool OTSampleData::risingZeroAt(int i) const
{
    return i >= 1 && i < length && left[i - 1] < 0 && left[i] > 0;
}

void OTSampleData::clear()
{
    freeFrames();
    path = "empty";
    name = "empty";
}

bool OTSampleData::load(char* file, void (*progress)(float, void*), void* user)
{
    OTAudiofile audio(44100);
    audio.progressCallback = progress;
    audio.callbackUser = user;
    if (audio.openafread(file) != OTAudiofile::kReadOpened)
        return false;
    const int n = audio.getnumsamples();
    if (n < 1)
        return false;
    std::unique_ptr<short[]> first(newFrames(n + 1));
    std::unique_ptr<short[]> second(newFrames(n + 1));
    std::unique_ptr<float[]> floatLeft(new (std::nothrow) float[size_t(n)]);
    std::unique_ptr<float[]> floatRight(new (std::nothrow) float[size_t(n)]);
    if (!first || !second || !floatLeft || !floatRight)
        return false;
    if (audio.readfloat(floatLeft.get(), floatRight.get()) != 1)
        return false;
    for (int i = 0; i < n; ++i) {
        first[i] = fromReaderFloat(floatLeft[i]);
        second[i] = fromReaderFloat(floatRight[i]);
    }
    first[n] = first[0];
    second[n] = second[0];
    const bool stereo = audio.getnumchan() >= 2;

    beginReplace();
    short* oldLeft = left;
    short* oldRight = right;
    length = n;
    lengthFloat = float(n);
    left = first.release();
    right = stereo ? second.release() : nullptr;
    sampleRate = float(audio.getsrate());
    endReplace();
    delete[] oldLeft;
    delete[] oldRight;

    path = file;
    name = getFileNameWithoutExtension(path);
    loopEnd = n;
    findFirstZeroCross();
    changed = true;
    return true;
}

void OTSampleData::load(short* first, short* second, int n, float rate)
{
    if (n < 0 || (n > 0 && !first))
        return;
    short* newLeft = newFrames(n + kGuardElements);
    short* newRight = second ? newFrames(n + kGuardElements) : nullptr;
    if (!newLeft || (second && !newRight)) {
        delete[] newLeft;
        delete[] newRight;
        return;
    }
    if (n > 0) {
        std::memcpy(newLeft, first, sizeof(short) * size_t(n));
        if (second)
            std::memcpy(newRight, second, sizeof(short) * size_t(n));
        newLeft[n] = newLeft[0];
        if (newRight)
            newRight[n] = newRight[0];
    }

    const std::string keptPath = path;
    const std::string keptName = name;
    clear();
    path = keptPath;
    name = keptName;

    beginReplace();
    length = n;
    lengthFloat = float(n);
    left = newLeft;
    right = newRight;
    sampleRate = rate;
    changed = true;
    if (changedCallback)
        changedCallback(this, changedCallbackData);
    endReplace();
    findFirstZeroCross();
}

void OTSampleData::findFirstZeroCross()
{
    if (!left || length < 2)
        return;
    for (int i = 1; i < length; ++i) {
        if (risingZeroAt(i)) {
            firstZeroCross = i;
            return;
        }
    }
}

// ---- the sample block ----

void OTSampleData::write(OTChunk& chunk)
{
    chunk.addInt(int(kBlockMagic));
    chunk.addInt(kBlockVersion);
    if (writeEmpty) {
        for (int i = 0; i < 5; ++i)
            chunk.addInt(0);
        return;
    }
    chunk.addInt(length);
    chunk.addInt(embedded ? 1 : 0);
    chunk.addInt(loopStart);
    chunk.addInt(loopEnd);
    chunk.addInt(loopOn ? 1 : 0);
    if (length == 0)
        return;
    if (!embedded) {
        chunk.addString(path.c_str());
        return;
    }
    chunk.addFloat(sampleRate);
    chunk.addInt(right ? 2 : 1);
    const int words = (length + 1) / 2;
    for (const short* buffer : {left, right}) {
        if (!buffer)
            continue;
        for (int k = 0; k < words; ++k) {
            const unsigned int low = uint16_t(buffer[2 * k]);
            const unsigned int high = uint16_t(buffer[2 * k + 1]);
            chunk.addInt(int(low | (high << 16)));
        }
    }
    chunk.addString(name.c_str());
}

short* OTSampleData::readFrames(OTChunk& chunk, int count, bool skip)
{
    const int words = (count + 1) / 2;
    short* buffer = skip ? nullptr : newFrames(static_cast<long long>(count) + kGuardElements);
    for (int k = 0; k < words; ++k) {
        const auto word = static_cast<unsigned int>(chunk.getInt());
        if (buffer) {
            buffer[2 * k] = short(uint16_t(word & 0xFFFF));
            buffer[2 * k + 1] = short(uint16_t(word >> 16));
        }
    }
    if (buffer) {
        // Guard elements for interpolating readers: what follows the last frame when playing,
        // the loop start when looping, else the beginning.
        const int limit = count + kGuardElements - 1;
        for (int k = 0; k < 4; ++k) {
            int source = (loopOn ? loopStart : 0) + k;
            source = source < 0 ? 0 : source > limit ? limit : source;
            buffer[count + k] = buffer[source];
        }
    }
    return buffer;
}

int OTSampleData::read(OTChunk& chunk, bool skip)
{
    if (!skip) {
        clear();
        beginReplace();
    }
    int version = 0;
    int count = chunk.getInt();
    if (static_cast<unsigned int>(count) == kBlockMagic) {
        version = chunk.getInt();
        count = chunk.getInt();
    }
    const int withFrames = chunk.getInt();
    const int start = chunk.getInt();
    const int end = chunk.getInt();
    const bool on = chunk.getInt() != 0;
    if (!skip) {
        loopStart = start;
        loopEnd = end;
        loopOn = on;
    }

    int result = 1;
    if (count < 0 || (count != 0 && withFrames && static_cast<long long>(count) > 2 * chunkWordsLeft(chunk))) {
        result = 3;
    } else if (count != 0 && withFrames) {
        if (version > 0) {
            const float rate = chunk.getFloat();
            if (!skip)
                sampleRate = rate;
        }
        const int channels = chunk.getInt();
        const long long channelWords = (static_cast<long long>(count) + 1) / 2;
        for (int c = 0; c < 2 && c < channels && result == 1; ++c) {
            if (channelWords > chunkWordsLeft(chunk)) {
                result = 3;
                break;
            }
            short* buffer = readFrames(chunk, count, skip);
            if (!skip && !buffer) {
                result = 3;
                break;
            }
            if (!skip) {
                (c == 0 ? left : right) = buffer;
                length = count;
                lengthFloat = float(count);
            }
        }
        if (result == 1) {
            std::string stored;
            chunk.getString(stored);
            if (!skip)
                name = stored;
        }
    } else if (count != 0) {
        std::string stored;
        chunk.getString(stored);
        if (!skip) {
            endReplace();
            if (!stored.empty() && stored != "empty") {
                std::string file = stored;
                if (!load(file.data(), nullptr, nullptr)) {
                    path = stored;
                    result = 0;
                }
            }
        }
    }
    if (chunk.hasOverrun() && result == 1)
        result = 3;
    if (result == 3 && !skip) {
        delete[] left;
        delete[] right;
        left = right = nullptr;
        length = 0;
        lengthFloat = 0.0f;
    }
    changed = true;
    endReplace();
    return result;
}

// ---- export ----

int OTSampleData::save(const char* folder)
{
    std::string file = folder ? folder : "";
    if (!file.empty() && file.back() != '/')
        file += '/';
    // The name may come from a stored block: separators in it must not lead out of the folder.
    std::string safeName = name;
    for (char& c : safeName)
        if (c == '/' || c == '\\')
            c = '_';
    file += safeName + ".wav";

    OTAudiofile audio(44100);
    if (audio.openafwrite(file.c_str()) != 1)
        return 0;
    audio.setwaveformat();
    const int n = left && length > 0 ? length : 0;
    std::unique_ptr<float[]> frames(new (std::nothrow) float[size_t(n) + 1]);
    if (frames) {
        for (int i = 0; i < n; ++i)
            frames[i] = toWriterFloat(left[i]);
        audio.writefloat(frames.get(), frames.get(), n);
    }
    audio.close();
    return 0;
}

// ---- editing ----

float OTSampleData::getMax() const
{
    if (length <= 0 || !left)
        return 0.0f;
    int peak = 0;
    for (const short* buffer : {left, right}) {
        if (!buffer)
            continue;
        for (int i = 0; i < length; ++i) {
            const int v = std::abs(int(buffer[i]));
            if (v > peak)
                peak = v;
        }
    }
    return float(peak);
}

void OTSampleData::normalize(float level)
{
    if (length < 1)
        return;
    const int peak = int(getMax());
    if (peak == 0)
        return;
    const float factor = kNormalizeLevel / float(peak) * level;
    scale(left, length, factor);
    scale(right, length, factor);
}

void OTSampleData::mult(float factor)
{
    if (length < 0)
        return;
    scale(left, length + 1, factor);
    scale(right, length + 1, factor);
}

void OTSampleData::nextZero(bool start, int origin)
{
    int p = origin == -1 ? (start ? loopStart : loopEnd) : origin;
    if (p < 0)
        p = 0;
    if (!left || p + 1 >= length)
        return;
    for (int j = p + 1; j < length; ++j) {
        if (!risingZeroAt(j))
            continue;
        if (start) {
            if (loopEnd > j)
                loopStart = j;
        } else if (j - 1 >= loopStart) {
            loopEnd = j;
        }
        return;
    }
}

void OTSampleData::setLoop(int start, int end)
{
    nextZero(true, start);
    nextZero(false, end);
}

void OTSampleData::prevZero(bool start, int origin)
{
    int p = origin == -1 ? (start ? loopStart : loopEnd) : origin;
    if (p >= length)
        p = length - 1;
    if (!left || p < 2)
        return;
    for (int k = p; k >= 2; --k) {
        if (!risingZeroAt(k))
            continue;
        if (start) {
            if (k <= loopEnd)
                loopStart = k - 1;
        } else if (loopStart < k - 1) {
            loopEnd = k - 1;
        }
        return;
    }
}

void OTSampleData::xfade(int size, int)
{
    if (loopStart < size || loopEnd - loopStart < size || loopEnd > length || !left) {
        OTMSGBOX("xfade problem: loops: %d, loope :%d xfadesize %d samplesize:%d name:%s", loopStart, loopEnd,
                 size, length, name.c_str());
        return;
    }
    for (short* buffer : {left, right}) {
        if (!buffer)
            continue;
        for (int i = 0; i < size; ++i) {
            const float g = float(i) / float(size);
            short& out = buffer[loopEnd - size + i];
            out = short(float(out) * (1.0f - g) + float(buffer[loopStart - size + i]) * g);
        }
    }
}

void OTSampleData::cutEnd(int n)
{
    if (n <= 0)
        return;
    length -= n < length ? n : length;
    lengthFloat = float(length);
    if (loopEnd > length)
        loopEnd = length;
}

void OTSampleData::cutStart(int n)
{
    if (n <= 0 || !left)
        return;
    const int rest = n < length ? length - n : 0;
    load(left + (rest > 0 ? n : 0), right ? right + (rest > 0 ? n : 0) : nullptr, rest, sampleRate);
}

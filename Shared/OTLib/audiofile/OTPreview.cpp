#include "OTLib/audiofile/OTPreview.h"

#include <new>

#include "OTLib/base/OTRegistry.h"

namespace {
const char kSyncedKey[] = "synced preview";
}

OTPreview::OTPreview()
{
    int value = 0;
    if (getkeyvalue(kSyncedKey, &value))
        synced = value == 1;
}

OTPreview::~OTPreview()
{
    freeBuffers();
    setkeyvalue(kSyncedKey, synced ? 1 : 0);
    previewFile.close();
}

void OTPreview::freeBuffers()
{
    delete[] bufferLeft;
    delete[] bufferRight;
    bufferLeft = bufferRight = nullptr;
}

void OTPreview::finish()
{
    playing = false;
    frames = 0;
}

void OTPreview::stop()
{
    freeBuffers();
    frames = 0;
    playing = false;
}

void OTPreview::setspeed(float s)
{
    speed = s;
    stretch = 2.0f * s + 0.0002f;
}

int OTPreview::fit(float quotient)
{
    const float t = float(int(float(int(quotient)) * (1.0f / kUnitFrames) + 0.499f));
    float units = t > 0.0f ? t : 0.5f;
    const float f = float(frames);
    for (;;) {
        const int n = int(kUnitFrames * units);
        const float ratio = f / float(n);
        const float s = 0.25f * ratio + 0.5f;
        if (s > 1.0f) {
            units += 1.0f;
            continue;
        }
        speed = s;
        stretch = 0.5f * ratio + 1.0002f;
        return n;
    }
}

int OTPreview::calcspeed()
{
    const float divisor = speed < 0.5f ? (0.5f - speed) * 4.0f : 2.0f * speed;
    return fit(float(frames) / divisor);
}

bool OTPreview::play(char* file)
{
    playing = false;
    if (previewFile.openafread(file) != OTAudiofile::kReadOpened)
        return false;
    frames = previewFile.getnumsamples();
    freeBuffers();
    if (frames > 0) {
        bufferLeft = new (std::nothrow) float[size_t(frames)];
        bufferRight = new (std::nothrow) float[size_t(frames)];
    }
    if (frames <= 0 || !bufferLeft || !bufferRight || previewFile.readfloat(bufferLeft, bufferRight) != 1) {
        stop();
        previewFile.close();
        return false;
    }
    previewFile.close();
    stretch = 1.0f;
    if (synced) {
        speed = 0.75f;
        fit(float(frames) * 0.6666667f);
    }
    readPosition = 0.0f;
    playing = true;
    return true;
}

void OTPreview::process(float* left, float* right, int n)
{
    if (!bufferLeft || !bufferRight || frames <= 0)
        return;
    if (synced) {
        processgrain(left, right, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int index = int(readPosition);
        left[i] = bufferLeft[index];
        right[i] = bufferRight[index];
        readPosition += 1.0f;
        if (readPosition >= float(frames)) {
            finish();
            return;
        }
    }
}

void OTPreview::processgrain(float* left, float* right, int n)
{
    if (!bufferLeft || !bufferRight || frames <= 0)
        return;
    const float g = grainSize;
    const float m = stretch;
    const float r = readRate;
    const float x = crossfadeLength;
    for (int i = 0; i < n; ++i) {
        const int index = int(r * grainPhase + readPosition);
        if (index >= frames || index < 0) {
            finish();
            return;
        }
        float outLeft = bufferLeft[index];
        float outRight = bufferRight[index];
        const float rem = phaseStep * g - grainPhase;
        if (rem < x) {
            int j = int((g * m - rem) * r + readPosition) % frames;
            if (j < 0)
                j += frames;
            const float w = (x - rem) / x;
            outLeft = ((1.0f - w) * outLeft + w * bufferLeft[j]) * gain;
            outRight = ((1.0f - w) * outRight + w * bufferRight[j]) * gain;
        }
        left[i] += outLeft;
        right[i] += outRight;
        grainPhase += phaseStep;
        grainFramesLeft -= 1.0f;
        if (!(grainFramesLeft > 0.0f)) {
            grainFramesLeft = g;
            readPosition += g * m * r;
            grainPhase = 0.0f;
        }
    }
}

// The plug-in object's audio road: sub-blocks through the slots, the global dry/wet ramp and
// DC removal. Runs on the host's audio thread: no allocation, no lock, no system call.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "OTLib/base/OTSampleLimits.h"
#include "OTLib/effects/OTEffect.h"
#include "UniClient/OTUniClient.h"
#include "editor/OTUniClientEditor.h"

namespace {

constexpr int kNoEvent = 1000000;

// Flush-to-zero for the whole call (denormal inputs are left as they are), restored after.
class FlushToZero {
public:
    FlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8000u);
#endif
    }
    ~FlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved);
#endif
    }

private:
    unsigned int saved = 0;
};

void copyIfDifferent(float* to, const float* from, int n)
{
    if (to != from && n > 0)
        std::memmove(to, from, sizeof(float) * static_cast<size_t>(n));
}

// Hosts do send NaN and infinite samples (a broken instrument before us, a glitching
// interface). They are taken as silence before any filter keeps them in its state. One pass
// finds them; only a block that holds one is rewritten.
bool zeroNonFinite(float* samples, int n)
{
    if (!otsample::anyNonFinite(samples, n))
        return false;
    otsample::silenceNonFinite(samples, n);
    return true;
}

// The input as the slots take it: NaN and infinities become silence (as zeroNonFinite), and so do
// finite samples beyond the input limit (a damaged file, a host's garbage). Held at the limit
// instead, such a burst would be kept by loopers and delays and rung by reverbs at thousands of
// times full scale; as silence it leaves a gap no louder than a NaN's. One pass screens the
// block; only a block with such a sample is rewritten.
void takeInput(float* samples, int n)
{
    if (otsample::anyBeyondInputLimit(samples, n))
        otsample::silenceBeyondInputLimit(samples, n);
}

}  // namespace

void OTUniClient::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (!outputs || !outputs[0] || sampleFrames < 0)
        return;
    const int n = sampleFrames;
    float* outLeft = outputs[0];
    float* outRight = outputs[1] ? outputs[1] : outLeft;
    const float* inLeft = inputs && inputs[0] ? inputs[0] : outLeft;
    const float* inRight = inputs && inputs[1] ? inputs[1] : inLeft;
    const bool mono = outRight == outLeft;

    // Hand-over: processing is announced before the block flag is tested; a blocker sets the
    // block flag before it tests processing.
    processing.store(true);
    if (audioBlock.load()) {
        copyIfDifferent(outLeft, inLeft, n);
        zeroNonFinite(outLeft, n);
        if (!mono) {
            copyIfDifferent(outRight, inRight, n);
            zeroNonFinite(outRight, n);
        }
        processing.store(false);
        return;
    }

    double beatsPerSample = 0.0;
    bool crossesLoopEnd = false;
    float loopEnd = 0.0f;
    double tempoCandidate = sysInfo.tempo;
    double cycleStart = 0.0;
    readHostTime(n, beatsPerSample, crossesLoopEnd, loopEnd, tempoCandidate, cycleStart);

    FlushToZero ftz;

    // A host's tempo arrives here already raised to the slowest tempo followed.
    if (tempoCandidate != sysInfo.tempo) {
        if (tempoCandidate < 500.0)
            sysInfo.setTempo(tempoCandidate);
        tellListenersBPM();
    }

    dispatchDueEvents();
    int nextStart = checkEngineActivation(0);

    // A buffer longer than the scratch buffers (sized outside the audio thread) is processed
    // in pieces; events and slot starts carry over from piece to piece.
    int done = 0;
    while (done < n && scratchCapacity > 0) {
        const int length = static_cast<int>(std::min<size_t>(static_cast<size_t>(n - done), scratchCapacity));
        float* left = outLeft + done;
        float* right = mono ? monoRight : outRight + done;
        if (mono) {
            // The private right channel takes its input before the shared buffer is written.
            std::memmove(right, inRight + done, sizeof(float) * static_cast<size_t>(length));
            copyIfDifferent(left, inLeft + done, length);
        } else {
            copyIfDifferent(left, inLeft + done, length);
            copyIfDifferent(right, inRight + done, length);
        }
        takeInput(left, length);
        takeInput(right, length);

        float* dryLeft = scratch[0];
        float* dryRight = scratch[1];
        if (options.globalwetmode.load()) {
            std::memset(dryLeft, 0, sizeof(float) * static_cast<size_t>(length));
            std::memset(dryRight, 0, sizeof(float) * static_cast<size_t>(length));
        } else {
            std::memcpy(dryLeft, left, sizeof(float) * static_cast<size_t>(length));
            std::memcpy(dryRight, right, sizeof(float) * static_cast<size_t>(length));
        }

        // Sub-blocks of at most 64 samples that also end at the next event and slot start.
        int rest = length;
        float* posLeft = left;
        float* posRight = right;
        int candidate = std::min({rest, midiQueue.empty() ? kNoEvent : midiQueue.front().time, nextStart});
        while (rest > 0) {
            const int len = std::clamp(candidate, 1, std::min(rest, kMaxSubBlock));
            const bool dynamic = options.dynamicsigflow.load();
            bool anyStillRunning = false;
            int lastEnd = -1;
            for (int i = 0; i < kNumSlots;) {
                const int s = dynamic ? dynamicOrder[i] : i;
                if (s < 0 || s >= kNumSlots || slots[s].runLevel.get() == 0.0f) {
                    ++i;
                    continue;
                }
                const int r = slots[s].blockprocess(posLeft, posRight, len);
                if (r < 0) {
                    anyStillRunning = true;
                    ++i;
                } else {
                    lastEnd = std::max(lastEnd, r);
                    // In the dynamic order the ended slot took itself out of the table, so the
                    // same position now holds the next slot.
                    if (!(dynamic && dynamicOrder[i] != s))
                        ++i;
                }
            }
            if (!anyStillRunning) {
                if (options.globalwetmode.load()) {
                    const int from = std::max(lastEnd, 0);
                    std::fill(posLeft + from, posLeft + len, 0.0f);
                    std::fill(posRight + from, posRight + len, 0.0f);
                }
                if (randomizePending.load() && uniEditor && !uniEditor->isRandomizeRequested())
                    uniEditor->requestRandomize();
            }

            sysInfo.songPosition += static_cast<float>(static_cast<double>(len) * beatsPerSample);
            if (crossesLoopEnd && sysInfo.songPosition >= loopEnd)
                sysInfo.songPosition = static_cast<float>(cycleStart);

            if (!midiQueue.empty()) {
                midiQueue.front().time -= len;
                dispatchDueEvents();
            }
            rest -= len;
            nextStart = checkEngineActivation(len);
            posLeft += len;
            posRight += len;
            candidate = std::min({rest, midiQueue.empty() ? kNoEvent : midiQueue.front().time, nextStart});
        }

        // Global dry/wet ramp towards parameter 9.
        const float target = getParameter(kDryWet);
        float g = globalDryWet;
        int m = 0;
        if (target != g) {
            const int steps = static_cast<int>(sysInfo.sampleRate / 44100.0f * 64.0f);
            m = std::min(steps, length);
            const float increment = steps > 0 ? (target - g) / static_cast<float>(steps) : 0.0f;
            for (int k = 0; k < m; ++k) {
                g += increment;
                left[k] = (left[k] - dryLeft[k]) * g + dryLeft[k];
                right[k] = (right[k] - dryRight[k]) * g + dryRight[k];
            }
            if (m == steps)
                g = target;
        }
        if (g != 1.0f) {
            for (int k = m; k < length; ++k) {
                left[k] = (left[k] - dryLeft[k]) * g + dryLeft[k];
                right[k] = (right[k] - dryRight[k]) * g + dryRight[k];
            }
        }
        globalDryWet = g;

        // An engine that overflows must not reach the host nor settle in the DC filter.
        zeroNonFinite(left, length);
        zeroNonFinite(right, length);
        removeDC(left, right, length);
        done += length;
    }

    if (options.midiOut.load())
        sendControllers();
    processing.store(false);
}

void OTUniClient::readHostTime(int n, double& beatsPerSample, bool& crossesLoopEnd, float& loopEnd,
                               double& tempoCandidate, double& cycleStart)
{
    const VstTimeInfo* time = getTimeInfo(0x1E02);
    if (!time)
        return;
    tempoCandidate = std::max(time->tempo, 45.0);
    const bool playing = (time->flags & kVstTransportPlaying) != 0;
    if (!playing || time->ppqPos < 0.0) {
        sysInfo.songPosition = 0.0f;
        if (sysInfo.transportRunning != 0.0f) {
            sysInfo.transportRunning = 0.0f;
            if (options.syncedhoststop.load()) {
                // The reset must not record key frames: the Vedorave lock is held meanwhile.
                const bool lock = options.vedoraveLock.load();
                options.vedoraveLock.store(true);
                for (int i = 0; i <= kVedorave; ++i)
                    setParameter(i, 0.0f);
                options.vedoraveLock.store(lock);
            }
        }
        return;
    }
    const bool cycleValid =
        (time->flags & kVstTransportCycleActive) != 0 && (time->flags & kVstCyclePosValid) != 0;
    const double ppq = time->ppqPos;
    const bool justWrapped = cycleValid && ppq > time->cycleEndPos && ppq - time->cycleEndPos < 0.15;
    if (!justWrapped && std::fabs(static_cast<double>(sysInfo.songPosition) - ppq) > 0.5)
        sysInfo.songPosition = static_cast<float>(ppq);
    beatsPerSample = 1.0 / sysInfo.samplesPerBeatD;
    const double expectedEnd = ppq + n * beatsPerSample;
    if (cycleValid && ppq < time->cycleEndPos && !justWrapped && time->cycleEndPos <= expectedEnd) {
        crossesLoopEnd = true;
        loopEnd = static_cast<float>(time->cycleEndPos);
        cycleStart = time->cycleStartPos;
    }
    if (!justWrapped && n > 0)
        beatsPerSample = (expectedEnd - static_cast<double>(sysInfo.songPosition)) / n;
    if (sysInfo.transportRunning == 0.0f)
        sysInfo.transportRunning = 1.0f;
}

void OTUniClient::removeDC(float* left, float* right, int n)
{
    // The state lives in registers for the loop: through the references, every sample written
    // could be the state itself, and the loop would wait on memory each time. Each sample waits
    // on its channel's last output; the two channels' chains run side by side.
    float inL = dcState[0], outL = dcState[1], inR = dcState[2], outR = dcState[3];
    for (int k = 0; k < n; ++k) {
        const float xL = left[k], xR = right[k];
        const float yL = xL - inL + 0.998f * outL;
        const float yR = xR - inR + 0.998f * outR;
        inL = xL;
        outL = yL;
        inR = xR;
        outR = yR;
        left[k] = yL;
        right[k] = yR;
    }
    const float state[4] = {inL, outL, inR, outR};
    float* const channels[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        // Samples near the float limit can still overflow the difference: the filter starts over.
        if (std::isfinite(state[2 * c + 1])) {
            dcState[2 * c] = state[2 * c];
            dcState[2 * c + 1] = state[2 * c + 1];
        } else {
            dcState[2 * c] = 0.0f;
            dcState[2 * c + 1] = 0.0f;
            zeroNonFinite(channels[c], n);
        }
    }
}

/*
 * Synthesises a stereo drum-and-chord loop and loads a matching set of effects into the plug-in's
 * slots. The signal depends only on its arguments, so equal calls give equal samples. The effect
 * setup works from the caller's engine menu and reports what it really loaded, which may be fewer
 * slots than it wished for.
 */
#include "HostDemo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "UniClient/OTUniClient.h"
#include "aax/AAXHostInstance.h"

namespace host {

namespace {

// The mix's gain: where a channel's voices all peak at once (left: kick 0.8, snare 0.35, hats
// 0.064, chord 0.18; right a little less) their sum of 1.394 stays below full scale, at any
// tempo and rate.
constexpr double kMix = 0.7;

}  // namespace

AudioData demoSignal(int sampleRate, double tempo, double seconds)
{
    AudioData audio;
    audio.sampleRate = sampleRate;
    const auto frames = static_cast<size_t>(seconds * sampleRate);
    audio.allocate(frames, 2);
    const double beat = 60.0 / tempo;
    const double pi = 3.14159265358979323846;
    // The fixed seed makes the noise repeat exactly from run to run.
    uint32_t noise = 22222u;
    const double chord[4] = {110.0, 130.81, 164.81, 220.0};  // A minor
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double inBeat = std::fmod(t, beat);
        const auto beatIndex = static_cast<long>(t / beat);
        const double inEighth = std::fmod(t, beat / 2.0);
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, map to -1.0 up to just below 1.0.
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;

        // The pitch factor restarts at 135 on each beat and decays towards 45.
        const double kickPitch = 45.0 + 90.0 * std::exp(-inBeat * 30.0);
        const double kick = 0.8 * std::sin(2.0 * pi * kickPitch * inBeat) * std::exp(-inBeat * 7.0);
        // Odd beats only: at tempo 120 the snare falls at 0.5 s, 1.5 s and so on.
        const double snare = beatIndex % 2 == 1 ? 0.35 * white * std::exp(-inBeat * 18.0) : 0.0;
        const double hat = 0.08 * white * std::exp(-inEighth * 60.0);
        double pad = 0.0;
        for (double f : chord) {
            const double phase = std::fmod(t * f, 1.0);
            pad += 0.05 * (2.0 * phase - 1.0);
        }
        // A four-second swell between 0.2 and 1.0 times the four saws' sum.
        pad *= 0.6 + 0.4 * std::sin(2.0 * pi * 0.25 * t);
        audio.samples[2 * i] = static_cast<float>(kMix * (kick + snare + 0.8 * hat + pad * 0.9));
        audio.samples[2 * i + 1] = static_cast<float>(kMix * (kick + 0.8 * snare + hat + pad * 1.1));
    }
    return audio;
}

std::vector<DemoSlot> applyDemoSetting(AAXHostInstance& instance, const std::vector<EngineEntry>& menu)
{
    // Wishes per slot, most wanted first; the first engine the plug-in builds is taken.
    const std::vector<std::vector<const char*>> wishes = {
        {"Slicearranger", "Stutter", "Looper", "Pan Looper"},
        {"Vowel Filter", "Phaser", "Ringmodulator", "Filter", "Flanger"},
        {"Reverb", "Reverse Delay", "Pitch Delay", "FreezeVerb", "Phaser"},
    };
    // One row per wish list, indexed by the same slot number; a further list needs a further row.
    const float knobs[3][2] = {{0.5f, 0.5f}, {0.3f, 0.9f}, {0.45f, 0.45f}};
    std::vector<DemoSlot> done;
    OTUniClient* plugin = HostSession::pluginOf(instance);
    if (!plugin)
        return done;
    std::vector<std::string> used;
    for (size_t s = 0; s < wishes.size(); ++s) {
        for (const char* wish : wishes[s]) {
            const EngineEntry* entry = findEngine(menu, wish);
            if (!entry || !entry->available)
                continue;
            // An engine serves one slot only: Phaser, if loaded in slot 1, is passed over in slot
            // 2.
            bool taken = false;
            for (const auto& name : used)
                taken = taken || name == entry->name;
            if (taken)
                continue;
            // A failed switch falls through to the next wish; a slot whose wishes all fail gets no
            // entry in the result.
            if (!switchEffect(plugin, static_cast<int>(s), *entry))
                continue;
            // The parameter id is the slot number in decimal, "0" to "2".
            char id[16];
            std::snprintf(id, sizeof(id), "%d", static_cast<int>(s));
            instance.setParameter(id, knobs[s][0]);
            used.push_back(entry->name);
            done.push_back(DemoSlot{static_cast<int>(s), entry->name, knobs[s][0], knobs[s][1]});
            break;
        }
    }
    return done;
}

}  // namespace host

#pragma once
// OTPreview: auditions a whole audio file, straight (one file frame per output frame) or
// synced: time-stretched by overlapping grains so that it fits whole 2-second units (a 4/4 bar
// at 120 BPM). The synced choice is remembered in the preferences under "synced preview".
// play and stop replace the buffers that process reads: call them where no rendering runs.

#include "OTLib/audiofile/OTAudiofile.h"

class OTPreview
{
public:
    static constexpr float kUnitFrames = 88200.0f;

    OTPreview();
    virtual ~OTPreview();
    OTPreview(const OTPreview&) = delete;
    OTPreview& operator=(const OTPreview&) = delete;

    // Loads the whole file and starts it from the beginning; false (and idle) on failure.
    bool play(char* file);
    void stop();
    // Speed setting s (0..1): the grain advance becomes 2 s + 0.0002.
    void setspeed(float s);
    // Fits the file to whole units at the current speed; the fitted length in frames.
    int calcspeed();
    // Renders n frames: straight playback overwrites the outputs, synced playback adds to
    // them. At the end of the file playback stops and the rest of the block is left alone.
    void process(float* left, float* right, int n);
    void processgrain(float* left, float* right, int n);
    void stream() {}

    OTAudiofile previewFile{44100};
    bool playing = false;
    bool synced = false;
    float* bufferLeft = nullptr;
    float* bufferRight = nullptr;
    int frames = 0;
    float speed = 0.75f;
    float stretch = 1.0f;
    float readPosition = 0.0f;
    float grainPhase = 0.0f;
    float phaseStep = 1.0f;
    float grainFramesLeft = 0.0f;
    float grainSize = 2662.0f;
    float readRate = 1.0f;
    float crossfadeLength = 2000.0f;
    float gain = 1.0f;

private:
    // The fit of calcspeed from the first quotient (frames / divisor).
    int fit(float quotient);
    void freeBuffers();
    // The end of the file on the audio thread: the buffers are only let go of here and freed
    // later by stop, play or the destructor.
    void finish();
};

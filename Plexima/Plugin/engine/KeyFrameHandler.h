#pragma once
// The Vedorave key frames of one slot: knob values on 17 steps along the Vedorave fader, the
// polyline through them, and the mappings the morph and the key recording use to turn a fader
// position into a segment or a step.

#include "engine/KeyFrameStep.h"
#include "engine/OTRelaxed.h"

class KeyFrameHandler
{
public:
    static constexpr int kNumSteps = 17;
    static constexpr int kNumSegments = 16;

    // Derived values and flags from the key steps; call after every change of a key. Each step
    // is stored once, so a concurrent reader (the morph) never sees a step cleared on the way.
    void calculateValues();
    // With exactly one key: clears every step's value and key flag and sets the no-keys flag.
    void deleteIfOnlyOneKey();
    // New random key frames from the library generator, with the lane computed through them.
    void randomizeAll();
    // Copies all 17 steps; the no-keys flag follows the copied key flags.
    void copyFrom(KeyFrameHandler& other);
    // Every step 0 with all flags clear, no-keys flag set.
    void clear();

    // Fader position D (clamped to 0..1, NaN as 0) to the morph segment 0..15 and the fraction
    // within it: x = D * 15.999.
    static int morphSegment(float position, float& fraction);
    // Knob value of the morph in segment i at fraction f; gate is 1 when the fader lies above
    // the knob threshold, else 0.
    float morphValue(int segment, float fraction, float gate) const;
    // Fader position D (clamped to 0..1, NaN as 0) to the step a knob move records: D * 16.999.
    static int recordingStep(float position);
    // Makes step a key with knob value v and recomputes the lane.
    void recordKey(int step, float value);

    bool hasKeys() const;

    KeyFrameStep steps[kNumSteps];
    // Redraw request of the editor's lane: set here whenever key frames are written, cleared by
    // the lane after it redrew.
    OTRelaxed<bool> changed;
    OTRelaxed<bool> noKeys{true};
};

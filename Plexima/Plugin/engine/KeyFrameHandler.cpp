/*
 * Keeps a lane of key frames joined by straight lines and reads values back from it at a fader
 * position. A recomputed lane is worked out in plain values by computeLane and written back by
 * settle, which also updates the no-keys and changed flags. copyFrom, clear and deleteIfOnlyOneKey
 * write the steps directly, with no recomputation. To read, morphSegment turns the position into a
 * segment and fraction for morphValue; to record, recordingStep picks the step that recordKey
 * makes a key.
 */
#include "engine/KeyFrameHandler.h"

#include "OTLib/base/OTLib.h"

namespace {

float clampPosition(float position)
{
    // Negated because a comparison with NaN is false; a NaN let through would reach the integer
    // casts of the callers.
    if (!(position > 0.0f))
        return 0.0f; // also NaN
    if (position > 1.0f)
        return 1.0f;
    return position;
}

} // namespace

namespace {

// A lane as plain values: recomputed here and then stored step by step, so a reader on
// another thread sees each step either as it was or as it ends up, never a cleared value in
// between.
struct PlainStep
{
    float value = 0.0f;
    bool key = false;
    bool hold = false;
    bool lastKey = false;
};

using PlainLane = PlainStep[KeyFrameHandler::kNumSteps];

void load(const KeyFrameStep (&from)[KeyFrameHandler::kNumSteps], PlainLane& to)
{
    for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k)
        to[k] = PlainStep{from[k].value.get(), from[k].key.get(), from[k].hold.get(), from[k].lastKey.get()};
}

void store(const PlainLane& from, KeyFrameStep (&to)[KeyFrameHandler::kNumSteps])
{
    for (int k = 0; k < KeyFrameHandler::kNumSteps; ++k)
    {
        to[k].value = from[k].value;
        to[k].key = from[k].key;
        to[k].hold = from[k].hold;
        to[k].lastKey = from[k].lastKey;
    }
}

bool anyKey(const PlainLane& steps)
{
    for (const PlainStep& s : steps)
        if (s.key)
            return true;
    return false;
}

void computeLane(PlainLane& steps)
{
    constexpr int kNumSteps = KeyFrameHandler::kNumSteps;
    int keys = 0;
    for (PlainStep& s : steps)
    {
        if (!s.key)
            s.value = 0.0f;
        // Hold is the default; the walk below clears it from each key up to the step before the
        // next key.
        s.hold = true;
        s.lastKey = false;
        if (s.key)
            ++keys;
    }

    // A single key gets a partner so that the lane still describes a line.
    if (keys == 1)
    {
        // A lone key at step 4 gets a key of value 0 at step 0; a lone key at step 0 gets one of
        // 0.5 at step 1.
        if (!steps[0].key)
        {
            steps[0].key = true;
            steps[0].value = 0.0f;
        }
        else
        {
            steps[1].key = true;
            steps[1].value = 0.5f;
        }
    }

    int i = 0;
    while (i < kNumSteps)
    {
        if (!steps[i].key)
        {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < kNumSteps && !steps[j].key)
            ++j;
        if (j >= kNumSteps)
        {
            // The last key keeps hold set, and this flag makes morphValue return 0 for the segment
            // starting here.
            steps[i].lastKey = true;
            break;
        }
        steps[i].hold = false;
        if (j > i + 1)
        {
            // With keys 0 at step 0 and 0.8 at step 4, d is 0.2 and steps 1 to 3 become 0.2, 0.4
            // and 0.6.
            const float d = (steps[j].value - steps[i].value) / static_cast<float>(j - i);
            float v = steps[i].value;
            for (int k = i + 1; k < j; ++k)
            {
                v = v + d;
                // Rounding in the running sum can carry a falling line slightly below 0.
                if (!(v > 0.0f))
                    v = 0.0f;
                steps[k].value = v;
                steps[k].key = false;
                steps[k].hold = false;
            }
        }
        i = j;
    }
}

// Computes the lane and stores it with its flags.
void settle(PlainLane& lane, KeyFrameHandler& handler)
{
    computeLane(lane);
    store(lane, handler.steps);
    handler.noKeys = !anyKey(lane);
    handler.changed = true;
}

} // namespace

void KeyFrameHandler::calculateValues()
{
    PlainLane lane;
    load(steps, lane);
    settle(lane, *this);
}

// Has to run before calculateValues, which would give the lone key a partner. The hold and lastKey
// flags stay as they were, which is harmless to morphValue because it yields 0 from zero values
// either way.
void KeyFrameHandler::deleteIfOnlyOneKey()
{
    int keys = 0;
    for (const KeyFrameStep& s : steps)
        if (s.key)
            ++keys;
    if (keys != 1)
        return;
    for (KeyFrameStep& s : steps)
    {
        s.value = 0.0f;
        s.key = false;
    }
    noKeys = true;
    changed = true;
}

void KeyFrameHandler::randomizeAll()
{
    // The whole new lane is drawn and computed before any step is stored.
    PlainLane lane;
    for (PlainStep& s : lane)
    {
        if (OTLIB::getRandValue(0) > 0.85f)
        {
            s.value = OTLIB::getRandValue(0);
            s.key = true;
        }
    }
    settle(lane, *this);
}

void KeyFrameHandler::copyFrom(KeyFrameHandler& other)
{
    // Interpolated values and flags come across as they are, so no recomputation follows.
    for (int k = 0; k < kNumSteps; ++k)
        steps[k] = other.steps[k];
    noKeys = !hasKeys();
    changed = true;
}

void KeyFrameHandler::clear()
{
    for (KeyFrameStep& s : steps)
        s = KeyFrameStep{};
    noKeys = true;
    changed = true;
}

int KeyFrameHandler::morphSegment(float position, float& fraction)
{
    // Just under 16, so position 1 still lands in segment 15, with a fraction near 0.999; position
    // 0.5 gives segment 7 and about 0.9995.
    const float x = clampPosition(position) * 15.999f;
    const int i = static_cast<int>(x);
    fraction = x - static_cast<float>(i);
    return i;
}

float KeyFrameHandler::morphValue(int segment, float fraction, float gate) const
{
    // The limits keep segment + 1 within the 17 steps.
    if (segment < 0)
        segment = 0;
    if (segment > kNumSegments - 1)
        segment = kNumSegments - 1;
    const KeyFrameStep& s = steps[segment];
    float a = s.value * gate;
    if (!s.hold)
        a = a + (steps[segment + 1].value - a) * fraction;
    if (s.lastKey)
        return 0.0f;
    // The next step's value entered the blend without the gate, so the gate is applied again to
    // bring the result to 0.
    return a * gate;
}

int KeyFrameHandler::recordingStep(float position)
{
    // Position 1 gives step 16 and 0.5 gives step 8.
    return static_cast<int>(clampPosition(position) * 16.999f);
}

void KeyFrameHandler::recordKey(int step, float value)
{
    if (step < 0 || step >= kNumSteps)
        return;
    PlainLane lane;
    load(steps, lane);
    lane[step].value = value;
    lane[step].key = true;
    settle(lane, *this);
}

bool KeyFrameHandler::hasKeys() const
{
    for (const KeyFrameStep& s : steps)
        if (s.key)
            return true;
    return false;
}

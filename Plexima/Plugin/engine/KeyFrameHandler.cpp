#include "engine/KeyFrameHandler.h"

#include "OTLib/base/OTLib.h"

namespace {

float clampPosition(float position)
{
    if (!(position > 0.0f))
        return 0.0f; // also NaN
    if (position > 1.0f)
        return 1.0f;
    return position;
}

} // namespace

void KeyFrameHandler::calculateValues()
{
    int keys = 0;
    for (KeyFrameStep& s : steps)
    {
        if (!s.key)
            s.value = 0.0f;
        s.hold = true;
        s.lastKey = false;
        if (s.key)
            ++keys;
    }

    // A single key gets a partner so that the lane still describes a line.
    if (keys == 1)
    {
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
            steps[i].lastKey = true;
            break;
        }
        steps[i].hold = false;
        if (j > i + 1)
        {
            const float d = (steps[j].value - steps[i].value) / static_cast<float>(j - i);
            float v = steps[i].value;
            for (int k = i + 1; k < j; ++k)
            {
                v = v + d;
                if (!(v > 0.0f))
                    v = 0.0f;
                steps[k].value = v;
                steps[k].key = false;
                steps[k].hold = false;
            }
        }
        i = j;
    }

    noKeys = !hasKeys();
    changed = true;
}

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
    for (KeyFrameStep& s : steps)
    {
        s.value = 0.0f;
        s.key = false;
    }
    noKeys = true;
    for (KeyFrameStep& s : steps)
    {
        if (OTLIB::getRandValue(0) > 0.85f)
        {
            s.value = OTLIB::getRandValue(0);
            s.key = true;
        }
    }
    changed = true;
}

void KeyFrameHandler::copyFrom(KeyFrameHandler& other)
{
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
    const float x = clampPosition(position) * 15.999f;
    const int i = static_cast<int>(x);
    fraction = x - static_cast<float>(i);
    return i;
}

float KeyFrameHandler::morphValue(int segment, float fraction, float gate) const
{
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
    return a * gate;
}

int KeyFrameHandler::recordingStep(float position)
{
    return static_cast<int>(clampPosition(position) * 16.999f);
}

void KeyFrameHandler::recordKey(int step, float value)
{
    if (step < 0 || step >= kNumSteps)
        return;
    steps[step].value = value;
    steps[step].key = true;
    calculateValues();
}

bool KeyFrameHandler::hasKeys() const
{
    for (const KeyFrameStep& s : steps)
        if (s.key)
            return true;
    return false;
}

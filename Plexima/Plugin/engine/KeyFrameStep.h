#pragma once
// One of the 17 steps of a Vedorave lane: a key frame's knob value, or the value interpolated
// between two keys, with the flags that tell the morph how to use it.

struct KeyFrameStep
{
    float value = 0.0f;    // the key's knob value, the interpolated value between keys, else 0
    bool key = false;      // this step is a key frame
    bool hold = false;     // set when no interpolated segment starts at this step
    bool lastKey = false;  // this step is the last key of the lane
};

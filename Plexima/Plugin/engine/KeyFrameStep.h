#pragma once
// One of the 17 steps of a Vedorave lane: a key frame's knob value, or the value interpolated
// between two keys, with the flags that tell the morph how to use it. A morph on a parameter
// thread reads the steps while another thread may recompute the lane, so each field is a
// relaxed atomic that the lane stores once per recomputation.

#include "engine/OTRelaxed.h"

struct KeyFrameStep
{
    OTRelaxed<float> value{0.0f};    // the key's knob value, the interpolated value between keys, else 0
    OTRelaxed<bool> key{false};      // this step is a key frame
    OTRelaxed<bool> hold{false};     // set when no interpolated segment starts at this step
    OTRelaxed<bool> lastKey{false};  // this step is the last key of the lane
};

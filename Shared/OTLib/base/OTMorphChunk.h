#pragma once
// OTMorphChunk: the float vector a table model fills with its values so that another state
// can be morphed towards them.

#include <vector>

class OTMorphChunk : public std::vector<float>
{
};

#pragma once
// Command-line helpers of plexima-host: strict number parsing and "A=B" splitting.

#include <string>

namespace host {

// A number within [lo, hi]; false when the text is not one.
bool parseNumber(const char* text, double lo, double hi, double& out);
bool parseInteger(const char* text, long lo, long hi, long& out);
// "left=right": false without '=' or with an empty side.
bool splitPair(const std::string& text, std::string& left, std::string& right);

}  // namespace host

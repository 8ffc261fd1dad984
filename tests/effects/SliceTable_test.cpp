// The slice pattern table: every one of its records against the patterns written out by hand,
// the shape of every pattern, the grid the slices start on and a few records checked by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "OTLib/engines/FXDefines.h"

namespace {

// Per pattern 1..50: slices, slices on the Fill 1 settings, backwards slices, slices with a gain.
const int kSlices[50] = {16, 16, 11, 14, 16, 14, 10, 14, 8,  12, 8,  8,  11, 14, 11, 8,  9,
                         16, 12, 8,  12, 8,  11, 11, 13, 16, 16, 6,  13, 15, 16, 12, 7,  10,
                         10, 7,  6,  9,  9,  11, 11, 12, 12, 9,  13, 16, 12, 12, 10, 13};
// Index 0 is pattern 1. Its entry 11 means that eleven of its sixteen slices carry F1.
const int kFill1[50] = {11, 9, 7, 8, 8, 3, 3, 4, 3, 2, 3, 6, 4, 6, 2, 4, 4, 3, 4, 4, 4, 6, 3, 4, 6,
                        5,  5, 4, 5, 5, 4, 3, 4, 7, 5, 3, 4, 2, 2, 2, 7, 4, 8, 7, 7, 6, 5, 5, 4, 5};
// Counts slices with a negative speed, whatever its size: pattern 29 reaches 5 with x-1 twice, x-2
// twice and x-3 once.
const int kBackwards[50] = {0, 0, 0, 0, 0, 0, 1, 0, 3, 2, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// A gain of 0 counts as well, since it differs from 1: pattern 41 has its 3 from three silent
// slices.
const int kGains[50] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 7, 4, 6, 11, 8, 7, 7, 10};

// Finds the length of a pattern from the first record marked as last, so later marks in the row do
// not matter. Without a mark it returns -1, which matches no entry of kSlices; p counts from 0.
int sliceCount(unsigned p) {
  for (unsigned j = 0; j < kSlicesPerPattern; ++j)
    if (sliceinfo[p][j].lastSlice) return static_cast<int>(j) + 1;
  return -1;
}

// The 50 patterns written out slice by slice in playing order: start + length as fractions of
// the loop, then x and the speed where it is not 1, g and the gain where it is not 1, and F1
// where the slice takes the Fill 1 settings. The last slice ends the pattern.
const char* const kPatternTexts[50] = {
    /*  1 */ "0+1/16; 1/16+1/16 F1; 1/8+1/16 F1; 0+1/16; 1/4+1/16; 5/16+1/16 F1; 3/8+1/16 F1; 1/4+1/16 g0.6; "
             "0+1/16; 1/16+1/16 F1; 1/8+1/16 F1; 0+1/16 F1; 1/4+1/16 F1; 5/16+1/16 F1; 3/8+1/16 F1; "
             "1/4+1/16 F1",
    /*  2 */ "0+1/16; 1/16+1/16 F1; 1/8+1/16 F1; 0+1/16; 1/4+1/16; 5/16+1/16 F1; 3/8+1/16 F1; 0+1/16; 0+1/16; "
             "1/16+1/16 F1; 1/8+1/16 F1; 0+1/16; 1/4+1/16; 5/16+1/16 F1; 3/8+1/16 F1; 1/4+1/16 F1",
    /*  3 */ "0+1/8; 1/16+1/16 F1; 1/16+1/16 F1; 1/4+1/16; 5/16+1/16 F1; 0+1/8; 3/16+1/16; 3/16+1/16 F1; "
             "0+1/16 F1; 3/16+1/16 F1; 1/4+1/4 F1",
    /*  4 */ "0+1/8; 1/16+1/16 F1; 0+1/16 F1; 1/4+1/16; 5/16+1/16 F1; 0+1/8; 3/16+1/16; 3/16+1/16 F1; 0+1/16; "
             "3/16+1/16 F1; 1/4+1/16; 5/16+1/16 F1; 3/8+1/16 F1; 1/4+1/16 F1",
    /*  5 */ "0+1/8; 0+1/16; 0+1/16; 1/4+1/16; 5/16+1/16 F1; 0+1/8; 1/8+1/16; 3/16+1/16 F1; 0+1/16; "
             "3/16+1/16 F1; 1/4+1/16; 5/16+1/16 F1; 0+1/32 F1; 0+1/32 F1; 0+1/32 F1; 0+1/32 F1",
    /*  6 */ "0+1/8; 0+1/16; 0+1/16; 1/4+1/16; 0+1/16; 0+1/8; 0+1/16; 3/16+1/16 F1; 0+1/16; 3/16+1/16 F1; "
             "1/4+1/16; 5/16+1/16 F1; 0+1/16; 0+1/16",
    /*  7 */ "0+1/8; 0+1/8 F1; 1/4+1/8 F1; 1/4+1/8; 0+1/8 F1; 1/8+1/8 x-1; 1/4+1/16; 1/4+1/16; 1/4+1/16; "
             "5/16+1/16",
    /*  8 */ "0+1/16; 0+1/16; 0+1/16; 0+1/16 F1; 1/4+1/16; 1/4+1/16; 1/4+1/16; 1/4+1/16 F1; 0+1/8; 0+1/8 F1; "
             "1/4+1/16; 5/16+1/16 F1; 0+1/16; 1/4+1/16",
    /*  9 */ "0+1/8; 1/8+1/8 x-1; 1/4+1/8; 1/4+1/8 F1; 0+1/8; 3/8+1/8 x-1; 1/4+1/8 F1; 3/8+1/8 x-1 F1",
    /* 10 */ "0+1/12; 0+1/12; 0+1/12; 1/4+1/12; 1/4+1/12; 1/4+1/12 F1; 0+1/12; 1/12+1/12 x-0.5; 0+1/12; "
             "1/4+1/12; 1/3+1/12 x-0.5; 1/4+1/12 F1",
    /* 11 */ "0+1/8; 0+1/8 F1; 1/4+1/8; 3/8+1/8 F1; 1/4+1/8; 0+1/8; 1/4+1/8; 1/4+1/8 F1",
    /* 12 */ "0+1/8; 1/8+1/8 F1; 1/4+1/8; 0+1/8 F1; 1/8+1/8 F1; 1/4+1/8 F1; 3/8+1/8 F1; 1/2+1/8 F1",
    /* 13 */ "0+1/8; 0+1/8 x2 F1; 0+1/8; 1/4+1/8 F1; 1/8+1/8 x-1 F1; 0+1/16 F1; 5/16+1/16 x-1; 1/4+1/16; "
             "5/16+1/16 x-1; 1/4+1/16; 5/16+1/16 x-1",
    /* 14 */ "0+1/16; 0+1/16 x1.2 F1; 0+1/16 x1.4; 0+1/16 x1.6 F1; 1/4+1/16; 1/4+1/16 x0.9 F1; "
             "1/4+1/16 x0.75; 1/4+1/16 x0.5 F1; 0+1/8; 0+1/8 x0.5 F1; 1/4+1/16; 0+1/16; 1/4+1/16 F1; 1/4+1/16",
    /* 15 */ "0+1/16; 0+1/16; 0+1/8 F1; 1/4+1/16; 5/16+1/8 F1; 1/4+1/16; 1/2+1/16; 9/16+1/8; 1/2+1/16; "
             "3/4+1/8; 1/4+1/8",
    /* 16 */ "0+1/8; 1/8+1/8 x-1 F1; 1/4+1/8; 3/8+1/8 x-1 F1; 1/2+1/8; 5/8+1/8 x-1 F1; 3/4+1/8; 3/8+1/8 x-1 F1",
    /* 17 */ "0+1/16; 0+1/16; 1/8+1/8 x-1 F1; 1/4+1/8; 1/8+1/8 x-1 F1; 1/2+1/8; 3/8+1/8 x-1 F1; 1/4+1/8; "
             "5/8+1/8 x-1 F1",
    /* 18 */ "0+1/32; 0+1/32; 0+1/32; 0+1/32; 1/16+1/32; 1/16+1/32; 1/16+1/32; 1/16+1/32; 1/4+1/8 F1; "
             "1/4+1/32; 5/16+1/32; 5/16+1/32; 5/16+1/32; 0+1/8 F1; 0+1/8 F1; 1/4+1/4",
    /* 19 */ "0+1/16; 0+1/16; 1/8+1/8 F1; 0+1/16; 0+1/16; 1/8+1/8 F1; 0+1/16; 0+1/16; 1/8+1/8 F1; 0+1/16; "
             "0+1/16; 1/8+1/8 F1",
    /* 20 */ "0+3/16 F1; 0+1/16; 0+3/16 F1; 0+1/16; 0+3/16 F1; 0+1/16; 0+3/16 F1; 0+1/16",
    /* 21 */ "0+1/16; 0+1/16; 1/8+1/8 F1; 0+1/16; 0+1/16; 1/8+1/8 F1; 1/4+1/16; 1/4+1/16; 3/8+1/8 F1; "
             "1/2+1/16; 1/2+1/16; 5/8+1/8 F1",
    /* 22 */ "0+1/8; 1/8+1/8 F1; 1/4+1/8; 0+1/8 x0.75 F1; 1/8+1/8 F1; 1/4+1/8 x0.75 F1; 3/8+1/8 x0.5 F1; "
             "1/2+1/8 x0.5 F1",
    /* 23 */ "0+1/8 F1; 1/16+1/16 x0.75; 1/16+1/16 x0.5; 1/4+1/16; 5/16+1/16 x0.75; 5/16+1/16 x0.5; "
             "5/16+1/16 x0.25; 1/2+1/8 F1; 9/16+1/16 x0.5; 9/16+1/16 x0.7; 1/4+1/4 F1",
    /* 24 */ "0+1/8 F1; 1/16+1/16 x0.5; 0+1/16; 1/4+1/16 F1; 5/16+1/16 x0.5; 5/16+1/16 x0.5; 5/16+1/16 x0.5; "
             "1/2+1/8 F1; 5/8+1/16 x0.5; 11/16+1/16 x0.5; 3/4+1/4 x0.75 F1",
    /* 25 */ "0+1/16 F1; 0+1/16 x2; 1/16+1/16 x2; 3/16+1/16; 1/4+1/16 F1; 1/16+1/16 x2; 1/8+1/16 x2 F1; "
             "3/16+1/16 x2; 1/2+1/8 F1; 3/8+1/16 x2; 7/16+1/16 x2; 3/4+1/8 F1; 1/4+1/8 x2 F1",
    /* 26 */ "0+1/16 F1; 0+1/16 x2; 0+1/16 x2; 0+1/16 x2; 1/4+1/16 F1; 1/4+1/16 x1.97; 1/4+1/16 x1.97; "
             "1/4+1/16 x1.97; 0+1/16 F1; 0+1/16 x2; 0+1/16 x2; 0+1/16 x2; 1/4+1/16 F1; 0+1/16 x2; 0+1/16 x2; "
             "0+1/16 x2 F1",
    /* 27 */ "0+1/16 F1; 0+1/16 x2; 0+1/16; 0+1/16 x0.5; 1/4+1/16 F1; 1/4+1/16 x1.98; 1/4+1/16; "
             "1/4+1/16 x0.5; 0+1/16 F1; 0+1/16 x0.5; 0+1/16; 0+1/16 x2; 1/4+1/16 F1; 0+1/16 x2; 0+1/16; "
             "0+1/16 x0.5 F1",
    /* 28 */ "0+1/8 F1; 1/8+1/8 x-1; 1/4+1/16; 3/16+3/16 x-1 F1; 1/2+1/4 x-1 F1; 3/4+1/4 x-1 F1",
    /* 29 */ "0+1/8 F1; 1/8+1/16 x-1; 1/8+1/16 x-1; 1/4+1/16 F1; 5/16+1/8 x-2; 0+1/16; 0+1/8 F1; "
             "7/16+1/16 x-3; 1/4+1/16; 1/4+1/16 F1; 3/8+1/16 x-2; 1/4+1/16 x0.9; 1/4+1/16 x0.8 F1",
    /* 30 */ "0+1/16; 1/16+1/16; 1/16+1/16 F1; 1/16+1/16; 1/4+1/16; 1/16+1/16; 1/16+1/16 F1; 1/4+1/16; "
             "0+1/16; 1/8+1/8 x-1 F1; 0+1/16; 1/4+1/16; 5/16+1/16 F1; 5/16+1/16; 5/16+1/16 F1",
    /* 31 */ "0+1/16; 1/16+1/16 F1; 1/16+1/32; 1/16+1/32; 1/16+1/32; 1/16+1/32; 1/4+1/16; 5/16+1/16; "
             "5/16+1/32; 5/16+1/32; 1/4+1/16; 1/2+3/16; 1/2+1/16; 1/4+1/8 F1; 5/16+1/16 F1; 5/16+1/16 F1",
    /* 32 */ "0+1/8; 0+1/8 F1; 1/8+1/8; 1/4+1/8 F1; 0+1/16; 1/4+1/16; 5/16+1/32; 5/16+1/32; 0+1/16; "
             "1/4+1/8 F1; 5/16+1/16; 5/16+1/16",
    /* 33 */ "0+0.1666665; 0+0.1666665 F1; 1/4+0.08333325 F1; 1/4+0.08333325 F1; 0+0.1666665; 0+0.1666665; "
             "1/4+0.1666665 F1",
    /* 34 */ "0+0.08333325; 0+0.08333325 F1; 0+0.08333325 F1; 1/4+3/16 F1; 1/4+1/16; 0+0.08333325; "
             "0+0.08333325 F1; 0+0.08333325 F1; 1/4+1/8 F1; 1/4+0.08333325 F1",
    /* 35 */ "0+1/8; 0+1/8 F1; 1/4+1/16; 1/4+1/16 x0.9; 1/4+1/16 x0.8; 1/4+1/16 x0.7; 1/2+3/16 F1; "
             "1/2+1/16 F1; 3/4+3/16 x0.5 F1; 3/4+1/16 x0.75 F1",
    /* 36 */ "0+3/16; 0+3/16; 1/4+3/16 F1; 0+3/16; 1/4+3/16; 0+1/16 F1; 0+1/4 F1",
    /* 37 */ "0+1/4; 1/4+3/16 F1; 1/4+3/16 F1; 1/4+3/16 F1; 0+1/16; 1/4+1/8 F1",
    /* 38 */ "0+1/4; 1/4+1/8 F1; 0+1/8; 1/4+1/8 F1; 0+1/8; 1/4+1/16; 0+1/16; 0+1/16; 1/4+1/16",
    /* 39 */ "0+3/16; 0+1/16; 1/4+3/16 F1; 1/4+3/16 F1; 0+1/8; 0+1/16; 0+1/16; 1/4+1/16; 1/4+1/16",
    /* 40 */ "0+1/8; 0+1/8; 1/4+1/16; 0+1/8 F1; 0+1/16 F1; 0+1/8; 1/4+1/8; 1/4+1/16; 1/4+1/16; 0+1/16; 0+1/16",
    /* 41 */ "0+1/8; 0+1/8 g0 F1; 1/4+1/16 F1; 0+1/8 g0 F1; 1/8+1/16 F1; 1/8+1/16; 0+1/8 F1; 1/8+1/16; "
             "1/4+1/16 F1; 1/8+1/8 g0 F1; 1/8+1/16",
    /* 42 */ "0+1/16; 1/16+1/8 g0 F1; 0+1/16 x0.5; 1/4+1/16; 0+1/8 g0 F1; 1/4+1/8 F1; 0+1/8 x0.5; 0+1/16; "
             "1/4+1/16; 7/16+1/16; 1/2+1/16 F1; 3/8+1/16",
    /* 43 */ "0+1/16; 1/16+1/8 g0 F1; 0+1/16 g0.5 F1; 1/4+1/16 F1; 1/4+1/16 g0.8 F1; 1/4+1/16 g0.65 F1; "
             "1/4+1/16 g0.4 F1; 0+1/16 g0.3 F1; 1/4+1/8; 1/8+1/16 g0.5 F1; 1/4+1/8; 1/8+1/8",
    /* 44 */ "0+1/8; 1/16+1/8 g0 F1; 1/4+1/16 F1; 1/16+1/8 g0 F1; 1/4+1/8; 0+1/8 F1; 1/8+1/16 g0 F1; "
             "1/4+1/8 F1; 1/8+1/8 g0 F1",
    /* 45 */ "0+1/16; 0+1/16 g0.75; 0+1/16 g0.5; 0+1/16 g0.25; 1/4+1/16 F1; 1/4+1/16 g0.75 F1; "
             "1/4+1/16 g0.5 F1; 1/4+1/16 g0.25 F1; 0+1/16; 1/4+1/8 F1; 1/4+1/8 F1; 1/4+1/8; 1/4+1/16 F1",
    /* 46 */ "0+1/8; 0+1/16 g0.1; 0+1/16 g0.4 F1; 1/4+1/16 F1; 1/4+1/16 g0.75 F1; 1/4+1/16 g0.5 F1; "
             "1/4+1/16 g0.25 F1; 1/4+1/16 g0.15; 1/4+1/16 g0.35; 1/4+1/32 g0.4; 1/4+1/32 g0.5; 1/4+1/32 g0.6; "
             "1/4+1/32 g0.7; 1/4+1/8; 1/4+1/16 F1; 1/4+1/16",
    /* 47 */ "0+1/8; 0+1/16 g0; 0+1/16 g0.1 F1; 1/4+1/16 F1; 0+1/16 g0.1 F1; 1/4+1/8 g0 F1; 0+0.08325; "
             "0+0.08325 g0.666; 0+0.08325 g0.333; 1/4+1/8; 1/4+1/16 g0.5 F1; 1/4+1/16 g0.1",
    /* 48 */ "0+1/16; 0+1/16 g0.1; 0+1/16 g0.3; 0+1/16 g0.7; 1/4+3/32 F1; 0+3/32 g0.8; 1/4+3/32 F1; "
             "1/4+3/32 g0.8 F1; 0+3/32; 0+3/32 g0.666; 1/4+3/32 F1; 1/4+3/32 g0.5 F1",
    /* 49 */ "0+1/8; 0+1/8 g0; 1/4+1/8 F1; 1/16+1/16 g0.4; 1/16+1/32 g0; 0+3/32 g0.8 F1; 0+3/16 g0; "
             "1/4+1/8 F1; 0+1/16 g0; 1/8+1/16 g0.2 F1",
    /* 50 */ "0+3/16; 0+1/16 g0.3; 1/4+1/8 F1; 1/16+1/16 g0.4; 0+1/16 g0.2; 0+1/16 g0.3; 0+1/16 g0.4; "
             "0+1/16 g0.6; 0+1/16 g0.8; 1/4+1/16 F1; 1/4+1/16 g0.5 F1; 1/4+1/16 g0.25 F1; 1/4+1/16 g0.125 F1",
};

// A fraction of the loop as written: "0", "5/16" or a decimal such as "0.1666665".
double fractionOf(const std::string& text) {
  const size_t slash = text.find('/');
  // Text without a slash, such as "0" or "0.08325", is read as a plain decimal.
  if (slash == std::string::npos) return std::strtod(text.c_str(), nullptr);
  // "5/16" becomes 5.0 / 16.0 = 0.3125. Dividing in double also gives 1/12 the same bits as the
  // expression 1.0 / 12.0, which the exact comparisons rely on.
  return std::strtod(text.substr(0, slash).c_str(), nullptr) / std::strtod(text.substr(slash + 1).c_str(), nullptr);
}

// One written slice, "start+length[ xspeed][ ggain][ F1]", as the record it stands for.
SliceInfo sliceOf(const std::string& text) {
  // Field order is start, length, speed, gain, Fill 1, last slice. Words that are left out keep
  // these neutral values: "1/4+1/16 g0.6" changes start to 0.25, length to 0.0625 and gain to 0.6,
  // and leaves the speed at 1.
  SliceInfo s{0.0, 0.0, 1.0, 1.0f, 0, 0};
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string::npos ? text.size() : space;
    // Two spaces in a row, or one at the front, give an empty piece, which is dropped; otherwise
    // it would be taken for a word and shift the others.
    if (end > at) words.push_back(text.substr(at, end - at));
    // Steps over the space. After the last word this lands one past the size, which ends the loop.
    at = end + 1;
  }
  // at() throws on a text without words, where plain indexing would read outside the vector.
  const size_t plus = words.at(0).find('+');
  s.start = fractionOf(words[0].substr(0, plus));
  s.length = fractionOf(words[0].substr(plus + 1));
  // Word 0 is the position, so the options start at 1. They are told apart by their first letter,
  // or by the whole word for F1, and may come in any order.
  for (size_t w = 1; w < words.size(); ++w) {
    if (words[w] == "F1")
      s.useFill1 = 1;
    else if (words[w][0] == 'x')
      s.speed = std::strtod(words[w].c_str() + 1, nullptr);
    else if (words[w][0] == 'g')
      s.gain = std::strtof(words[w].c_str() + 1, nullptr);
    else
      ADD_FAILURE() << "unread word " << words[w];
  }
  return s;
}

// The written pattern as its records; the last one ends the pattern.
std::vector<SliceInfo> patternOf(const char* text) {
  std::vector<SliceInfo> slices;
  const std::string all(text);
  // The string literals of a pattern are joined by the compiler into one text, so the line breaks
  // in the table have no meaning; the semicolons alone separate the slices.
  for (size_t at = 0; at < all.size();) {
    const size_t semicolon = all.find(';', at);
    const size_t end = semicolon == std::string::npos ? all.size() : semicolon;
    slices.push_back(sliceOf(all.substr(at, end - at)));
    // Goes past the semicolon; the spaces after it are skipped next, so that each piece begins
    // with its position.
    at = end + 1;
    while (at < all.size() && all[at] == ' ') ++at;
  }
  // sliceOf leaves the end mark at 0 because it cannot know its place in the pattern. The test for
  // empty is needed since back() on an empty vector is undefined.
  if (!slices.empty()) slices.back().lastSlice = 1;
  return slices;
}

// start, length, speed, gain, Fill 1, last slice
std::tuple<double, double, double, float, int, int> fieldsOf(const SliceInfo& s) {
  // A tuple compares all six fields at once. The gain stays a float: "0.6" read by strtof equals
  // 0.6f exactly, while as a double it would not.
  return {s.start, s.length, s.speed, s.gain, s.useFill1, s.lastSlice};
}

// Compares the whole table, used and unused records, without tolerance. That works because a
// decimal text and the same literal in code round to the same number.
TEST(SliceTable, EveryRecordHoldsTheWrittenPatternsAndTheDefaultBehindThem) {
  for (unsigned p = 0; p < kNumSlicePatterns; ++p) {
    const std::vector<SliceInfo> written = patternOf(kPatternTexts[p]);
    // Stops here if a written pattern is longer than its row, since the loop below would leave the
    // extra slices uncompared. Messages add 1 because patterns are numbered from 1 and the table
    // from 0.
    ASSERT_LE(written.size(), kSlicesPerPattern) << "pattern " << p + 1;
    for (unsigned j = 0; j < kSlicesPerPattern; ++j) {
      // Behind its last slice every pattern keeps the default record: 0+1/4, speed 1, gain 1, F1, last.
      const SliceInfo want = j < written.size() ? written[j] : SliceInfo{0.0, 0.25, 1.0, 1.0f, 1, 1};
      EXPECT_EQ(fieldsOf(sliceinfo[p][j]), fieldsOf(want)) << "pattern " << p + 1 << " slice " << j + 1;
    }
  }
}

// Checks the table without the written texts, through separately kept counts, so a mistake made in
// both a text and its record can still show up here.
TEST(SliceTable, EveryPatternEndsWithinSixteenSlices) {
  for (unsigned p = 0; p < kNumSlicePatterns; ++p) {
    SCOPED_TRACE(p + 1);
    // With no end mark n is -1: the comparison fails, the loop over the slices does not run, and
    // as an unsigned number n is too large for the loop over the rest.
    const int n = sliceCount(p);
    EXPECT_EQ(n, kSlices[p]);
    int f1 = 0, back = 0, gains = 0;
    for (int j = 0; j < n; ++j) {
      const SliceInfo& s = sliceinfo[p][j];
      // sliceCount accepts any nonzero mark; this also requires it to be exactly 1 on the final
      // slice.
      EXPECT_EQ(s.lastSlice, j + 1 == n ? 1 : 0);
      EXPECT_TRUE(s.useFill1 == 0 || s.useFill1 == 1);
      EXPECT_GE(s.start, 0.0);
      // The latest start in use is 3/4, as in pattern 28, where a slice of 1/4 then reaches
      // exactly to the end of the loop.
      EXPECT_LE(s.start, 0.75);
      // Length stays positive for backwards slices too, because the direction is carried by the
      // sign of the speed.
      EXPECT_GT(s.length, 0.0);
      // Adding the flag counts it correctly only while it is 0 or 1, which is checked above.
      f1 += s.useFill1;
      back += s.speed < 0.0;
      gains += s.gain != 1.0f;
    }
    EXPECT_EQ(f1, kFill1[p]);
    EXPECT_EQ(back, kBackwards[p]);
    EXPECT_EQ(gains, kGains[p]);
    // Records behind the end hold the default record.
    for (unsigned j = static_cast<unsigned>(n); j < kSlicesPerPattern; ++j) {
      EXPECT_EQ(sliceinfo[p][j].start, 0.0);
      EXPECT_EQ(sliceinfo[p][j].length, 0.25);
      EXPECT_EQ(sliceinfo[p][j].lastSlice, 1);
    }
  }
}

TEST(SliceTable, EverySliceStartsOnTheSixteenthOrTheTwelfthGrid) {
  // Scales the position to grid steps and measures the distance to the nearest whole step. 5/16 on
  // 16 steps gives 5; 1/12 gives 1.33 there but 1 on 12 steps. The small tolerance absorbs
  // rounding in the product.
  auto onGrid = [](double x, double steps) { return std::fabs(x * steps - std::round(x * steps)) < 1e-9; };
  for (unsigned p = 0; p < kNumSlicePatterns; ++p)
    for (int j = 0; j < sliceCount(p); ++j) {
      const double start = sliceinfo[p][j].start;
      // One of the two grids is enough. Lengths are left out on purpose of the check's name:
      // pattern 5 has slices of 1/32 that all start at 0.
      EXPECT_TRUE(onGrid(start, 16.0) || onGrid(start, 12.0)) << "pattern " << p + 1 << " slice " << j + 1 << ": " << start;
    }
}

TEST(SliceTable, SliceLengthsAddUpToOneLoop) {
  for (unsigned p = 0; p < kNumSlicePatterns; ++p) {
    double sum = 0.0;
    // Adds the playing times in order; where a slice starts in the loop plays no part, so repeats
    // of the same spot count in full.
    for (int j = 0; j < sliceCount(p); ++j) sum += sliceinfo[p][j].length;
    double want = 1.0;
    // Index 32 is pattern 33: five lengths of 0.1666665 and two of 0.08333325. These decimals lie
    // just below 1/6 and 1/12, so the sum misses 1 by a millionth.
    if (p == 32) want = 0.999999;
    // Pattern 34 has seven lengths of 0.08333325, together 0.58333275, plus 3/16, 1/16 and 1/8,
    // which make 0.375.
    if (p == 33) want = 0.95833275;
    // Pattern 36 runs over one loop: five times 3/16 is 0.9375, and 1/16 and 1/4 bring it to 1.25.
    if (p == 35) want = 1.25;
    // In pattern 47 three lengths of 0.08325 give 0.24975 where a full quarter would be 0.25; the
    // other slices add 0.75.
    if (p == 46) want = 0.99975;
    // The tolerance covers rounding in the additions alone. Even the smallest gap among the
    // exceptions, one millionth, is far larger, so each needs its own expected sum.
    EXPECT_NEAR(sum, want, 1e-12) << "pattern " << p + 1;
  }
}

// Reads single records without the text parser, so an error in the parser cannot hide one here.
// Both indexes count from 0: [0][7] is pattern 1, slice 8.
TEST(SliceTable, RecordsCheckedByHand) {
  // Pattern 1, slice 8: 1/4+1/16 g0.6.
  EXPECT_EQ(sliceinfo[0][7].start, 0.25);
  EXPECT_EQ(sliceinfo[0][7].length, 0.0625);
  // The f suffix matters: the stored gain is a float, and 0.6 as a double is a different number.
  EXPECT_EQ(sliceinfo[0][7].gain, 0.6f);
  EXPECT_EQ(sliceinfo[0][7].useFill1, 0);
  // Pattern 10, slice 8: 1/12+1/12 x-0.5.
  EXPECT_EQ(sliceinfo[9][7].start, 1.0 / 12.0);
  // The sign means backwards and the size half speed, so both must survive in one field.
  EXPECT_EQ(sliceinfo[9][7].speed, -0.5);
  // Pattern 26, slice 6: 1/4+1/16 x1.97; pattern 29, slice 8: 7/16+1/16 x-3.
  EXPECT_EQ(sliceinfo[25][5].speed, 1.97);
  EXPECT_EQ(sliceinfo[28][7].start, 7.0 / 16.0);
  EXPECT_EQ(sliceinfo[28][7].speed, -3.0);
  // Pattern 33 works in sixths, pattern 47 holds 0.08325 and gains 0.666 / 0.333.
  EXPECT_EQ(sliceinfo[32][0].length, 0.1666665);
  EXPECT_EQ(sliceinfo[46][7].length, 0.08325);
  EXPECT_EQ(sliceinfo[46][7].gain, 0.666f);
  EXPECT_EQ(sliceinfo[46][8].gain, 0.333f);
  // Pattern 36 ends with the default record itself (0+1/4 F1).
  const SliceInfo& last = sliceinfo[35][6];
  // Seven slices make up this pattern, so [6] is its own final slice and not the first record
  // behind it, although the two hold the same values.
  EXPECT_EQ(last.start, 0.0);
  EXPECT_EQ(last.length, 0.25);
  EXPECT_EQ(last.speed, 1.0);
  EXPECT_EQ(last.gain, 1.0f);
  EXPECT_EQ(last.useFill1, 1);
  EXPECT_EQ(last.lastSlice, 1);
  // Pattern 50 ends on 1/4+1/16 g0.125 F1.
  EXPECT_EQ(sliceinfo[49][12].gain, 0.125f);
  // The thirteenth record closes the pattern, in line with the 13 that kSlices gives for it.
  EXPECT_EQ(sliceinfo[49][12].lastSlice, 1);
}

}  // namespace

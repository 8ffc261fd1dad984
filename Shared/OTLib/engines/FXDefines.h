#pragma once
// Pattern tables shared by the pattern engines, built once before any engine exists and only
// read afterwards: the slice patterns of the Slicearranger (sliceinfo) and the filter-sweep
// patterns of the Filter Pattern engine (filterinfo, filterinfo2).

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// One slice of a slice pattern; positions and lengths are fractions of the loop length.
struct SliceInfo {
  double start;             // where the slice begins in the recorded loop
  double length;            // slice length
  double speed;             // read increment per output sample (negative plays backwards)
  float gain;               // slice level
  unsigned char useFill1;   // 1: Fill 1 settings, 0: Fill 2 settings
  unsigned char lastSlice;  // 1: the pattern ends with this slice
};

constexpr unsigned int kNumSlicePatterns = 50;
constexpr unsigned int kSlicesPerPattern = 16;

// The default record: on its own a one-slice pattern of a quarter loop.
constexpr SliceInfo kDefaultSliceInfo = {0.0, 0.25, 1.0, 1.0f, 1, 1};

// 50 patterns of 16 records, indexed [pattern][slice]. A pattern runs from slice 0 up to and
// including its first record with lastSlice set.
struct SliceTable {
  SliceInfo slices[kNumSlicePatterns][kSlicesPerPattern];
  constexpr const SliceInfo (&operator[](size_t pattern) const)[kSlicesPerPattern] {
    return slices[pattern];
  }
  constexpr SliceInfo (&operator[](size_t pattern))[kSlicesPerPattern] { return slices[pattern]; }
};

// Writes the 50 patterns into a table that holds default records. Usable at compile time, so
// the global table is complete before any code of the program runs.
class SliceCreater {
 public:
  explicit constexpr SliceCreater(SliceTable& t);

 private:
  struct Slice {
    double start, length, speed;
    float gain;
    unsigned char useFill1;
  };
  // Writes the slices of one pattern from slice 0 on; the last one given ends the pattern.
  static constexpr void pattern(SliceTable& t, unsigned int p, std::initializer_list<Slice> slices) {
    unsigned int j = 0;
    for (const Slice& s : slices) {
      if (j >= kSlicesPerPattern) break;
      t[p][j] = SliceInfo{s.start, s.length, s.speed, s.gain, s.useFill1,
                          static_cast<unsigned char>(j + 1 == slices.size() ? 1 : 0)};
      ++j;
    }
  }
};

extern const SliceTable sliceinfo;

// One step of a filter-sweep pattern.
struct FilterStep {
  double duration;          // step length in bars of four beats, before the Length multiplier
  int32_t filterType;       // step type 0 .. 32 (sweep or vowel morph, defined by the engine)
  unsigned char lastStep;   // 1: the pattern ends with this step
};

constexpr unsigned int kNumFilterPatterns = 26;
constexpr unsigned int kStepsPerFilterPattern = 16;

// The default record: on its own a one-step pattern of a quarter bar without filtering.
constexpr FilterStep kDefaultFilterStep = {0.25, 0, 1};

// 26 patterns of 16 records, indexed [pattern][step]. A pattern runs from step 0 up to and
// including its first record with lastStep set.
struct FilterSweepTable {
  FilterStep steps[kNumFilterPatterns][kStepsPerFilterPattern];
  constexpr const FilterStep (&operator[](size_t pattern) const)[kStepsPerFilterPattern] {
    return steps[pattern];
  }
  constexpr FilterStep (&operator[](size_t pattern))[kStepsPerFilterPattern] { return steps[pattern]; }
};

// Writes the patterns of both sweep tables into tables that hold default records. Usable at
// compile time, so both tables are complete before any code of the program runs.
class FilterSweepCreater {
 public:
  constexpr FilterSweepCreater(FilterSweepTable& sets, FilterSweepTable& quorrin);

 private:
  struct Step {
    double duration;
    int32_t filterType;
  };
  // Writes the steps of one pattern from step 0 on; the last one given ends the pattern.
  static constexpr void pattern(FilterSweepTable& t, unsigned int p, std::initializer_list<Step> steps) {
    unsigned int j = 0;
    for (const Step& s : steps) {
      if (j >= kStepsPerFilterPattern) break;
      t[p][j] = FilterStep{s.duration, s.filterType, static_cast<unsigned char>(j + 1 == steps.size() ? 1 : 0)};
      ++j;
    }
  }
};

// Patterns of the sets "Var1" .. "Var10".
extern const FilterSweepTable filterinfo;
// Patterns of the set "Quorrin".
extern const FilterSweepTable filterinfo2;

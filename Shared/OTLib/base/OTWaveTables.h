#pragma once
// The nine single-cycle wave tables shared by the LFOs and several effects, each 1025 floats
// (entry 1024 repeats entry 0, so interpolating between entries i and i + 1 never leaves the
// table), with their slope tables (the value to add per unit of fractional position).
// The tables are constant data, complete before any code runs. The pure square is filled by
// OTLIB::init.

enum eTableEnumeration : int {
  eTableSaw = 0,          // band-limited falling saw
  eTableSine = 1,         // sin(2 pi i / 1024)
  eTableSquare = 2,       // square with sagging plateaus
  eTableTri = 3,          // triangle with blunted peaks
  eTableSquareAlias = 4,  // band-limited square ringing at its edges
  eTableSawAlias = 5,     // band-limited falling saw, second form
  eTableSawRM = 6,        // exact falling ramp 1 - i / 512
  eTableSquareRM = 7,     // exact square
  eTableTriRM = 8,        // exact triangle starting at 0
  eNumTables = 9
};

constexpr int kWaveTableLength = 1024;  // entries per cycle; each table holds one more

extern const float (&audiotable)[eNumTables][kWaveTableLength + 1];
extern const float (&audiotablestep)[eNumTables][kWaveTableLength + 1];
extern const char audiotablenames[4][16];   // "saw", "sine", "square", "tri"
extern const float waveintegrals[4];        // about the mean absolute value of tables 0 .. 3

extern float pureSquare[kWaveTableLength + 1];      // zero until OTLIB::init
extern float pureSquareStep[kWaveTableLength + 1];

// Table n (0 .. 8) and its slopes; table 0 for any other number.
const float* getTable(unsigned int n);
const float* getTableStep(unsigned int n);
// "saw", "sine", "square", "tri" for tables 0 .. 3, "empty" for any other number.
const char* getTableName(unsigned int n);
// waveintegrals of tables 0 .. 3; 0 for any other table.
float getWaveIntegral(eTableEnumeration t);

const float* getSawTable();
const float* getSineTable();
const float* getSineTableRM();
const float* getSquareTable();
const float* getTriTable();
const float* getSquareAliasTable();
const float* getSawAliasTable();
const float* getSawTableRM();
const float* getSquareTableRM();
const float* getTriTableRM();

const float* getSawStep();
const float* getSineStep();
const float* getSquareStep();
const float* getTriStep();
const float* getSquareAliasStep();
const float* getSawAliasStep();
const float* getSawStepRM();
const float* getSineStepRM();
const float* getSquareStepRM();
const float* getTriStepRM();

float* getPureSquare();
float* getPureSquareStep();

#pragma once
// The library's table of curve shapes: 128 rows of 129 floats, row r bending a straight ramp
// 0..1 by a sine bulge (rows 64..127 mirror rows 63..0). OTSlopeTableInit owns it: one static
// owner builds it at load and frees it at unload; getStandartSlopeTable builds it on first use
// if nothing has yet.

constexpr int kSlopeTableRows = 128;
constexpr int kSlopeTableRowLength = 129;

// Row list of the table (row r, entry i), null when not built.
extern float** slopeTable;

// Builds the table when it does not exist yet; false when memory runs out (nothing is kept).
bool initSlopeTable();
// Frees the rows and the row list and clears slopeTable.
void deInitSlopeTable();
// The row list, built first if needed; null only when memory ran out.
float** getStandartSlopeTable();

class OTSlopeTableInit {
 public:
  OTSlopeTableInit() { initSlopeTable(); }
  ~OTSlopeTableInit() { deInitSlopeTable(); }
  OTSlopeTableInit(const OTSlopeTableInit&) = delete;
  OTSlopeTableInit& operator=(const OTSlopeTableInit&) = delete;
};

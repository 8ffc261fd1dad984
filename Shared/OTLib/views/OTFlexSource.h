#pragma once
// A row of values that a display can read at fractional positions, 0..1 each, and the adapter
// that offers a table's relative values that way.

#include <cstdint>

class OTTable;

class OTFlexSource {
public:
    virtual ~OTFlexSource() = default;
    virtual std::uint32_t getCount() = 0;
    virtual float getValueAt(float position) = 0;
};

// The table's relative values, interpolated between entries when the table interpolates.
class OTTableFlexSource : public OTFlexSource {
public:
    explicit OTTableFlexSource(OTTable* t) : table(t) {}
    std::uint32_t getCount() override;
    float getValueAt(float position) override;

    OTTable* table;
};
